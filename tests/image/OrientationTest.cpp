/*
 * Checks that a JPEG's Exif orientation is read, and that pictures and thumbnails decode upright.
 * Quadrants paints a four-colour picture, compresses it and embeds the orientation; the tests
 * decode that stream and sample its colours with Near, which allows for lossy compression.
 * Missing, out-of-range or malformed orientations must read as 1, the upright value.
 */
#include "image/Orientation.h"

#include <gtest/gtest.h>

#include "JpegTestFiles.h"
#include "demo-forum/DemoExif.h"
#include "image/JpegCodec.h"
#include "support/TempDir.h"

namespace qfb {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF;

// 64 x 32: red, green over blue, white; every way of turning it differs.
std::string Quadrants(int orientation, bool bigEndian = false) {
  std::vector<std::uint32_t> px(64 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) px[y * 64 + x] = y < 16 ? (x < 32 ? R : G) : (x < 32 ? B : W);
  // The colour borders at x = 32 and y = 16 fall on the 16 x 16 blocks of 4:2:0 subsampling, so no
  // block mixes two colours.
  const std::string jpeg = test::WriteJpeg(test::TJpegKind::Rgb, 64, 32, px, 95);
  // 0 yields a JPEG with no orientation field at all, not one that stores 0.
  if (orientation == 0) return jpeg;
  return demo::WithExif(
      jpeg, demo::ExifBlock(
                {demo::ExifShort(false, kOrientationTag, static_cast<std::uint16_t>(orientation))},
                bigEndian));
}

bool Near(std::uint32_t got, std::uint32_t want) {
  // Each 8-bit channel may be off by up to 24; the casts to int keep a negative difference from
  // wrapping as unsigned.
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((got >> shift) & 0xFF) -
                 static_cast<int>((want >> shift) & 0xFF)) > 24)
      return false;
  return true;
}

TEST(Orientation, EachOfTheEightTurnsThePictureUpright) {
  struct Case {
    int Orientation;
    int Width, Height;
    std::uint32_t TopLeft, TopRight, BottomLeft, BottomRight;
  };
  // Orientation 6 needs a quarter turn clockwise: stored R G over B W becomes B R over W G. Values
  // 5 to 8 swap width and height.
  const Case cases[] = {
      {1, 64, 32, R, G, B, W}, {2, 64, 32, G, R, W, B}, {3, 64, 32, W, B, G, R},
      {4, 64, 32, B, W, R, G}, {5, 32, 64, R, B, G, W}, {6, 32, 64, B, R, W, G},
      {7, 32, 64, W, G, B, R}, {8, 32, 64, G, W, R, B},
  };
  for (const Case& c : cases) {
    for (bool bigEndian : {false, true}) {
      SCOPED_TRACE("orientation " + std::to_string(c.Orientation) + (bigEndian ? " MM" : " II"));
      const std::string jpeg = Quadrants(c.Orientation, bigEndian);
      EXPECT_EQ(ReadExifOrientation(jpeg.data(), jpeg.size()), c.Orientation);
      TDecodedImage img;
      ASSERT_TRUE(DecodeJpegData(jpeg.data(), jpeg.size(), img));
      EXPECT_EQ(img.Orientation, c.Orientation);
      ASSERT_EQ(img.Width, c.Width);
      ASSERT_EQ(img.Height, c.Height);
      // Quadrant centres, far from any blurred border: a 64 x 32 picture is sampled at x 16 and
      // 48, y 8 and 24.
      const int qx = c.Width / 4, qy = c.Height / 4;
      EXPECT_TRUE(Near(img.At(qx, qy), c.TopLeft)) << std::hex << img.At(qx, qy);
      EXPECT_TRUE(Near(img.At(3 * qx, qy), c.TopRight)) << std::hex << img.At(3 * qx, qy);
      EXPECT_TRUE(Near(img.At(qx, 3 * qy), c.BottomLeft)) << std::hex << img.At(qx, 3 * qy);
      EXPECT_TRUE(Near(img.At(3 * qx, 3 * qy), c.BottomRight))
          << std::hex << img.At(3 * qx, 3 * qy);
    }
  }
}

TEST(Orientation, ValuesOutsideTheEightAndOddFieldsLeaveThePictureAsStored) {
  for (int v : {0, 9, 255, 65535}) {
    const std::string jpeg = Quadrants(v);
    EXPECT_EQ(ReadExifOrientation(jpeg.data(), jpeg.size()), 1) << v;
    TDecodedImage img;
    ASSERT_TRUE(DecodeJpegData(jpeg.data(), jpeg.size(), img));
    EXPECT_EQ(img.Width, 64);
    // With width 64, red at the top left rules out the seven other orientations.
    EXPECT_TRUE(Near(img.At(16, 8), R));
  }
  // An orientation written as text, or as two numbers, is not one.
  demo::TExifField text = demo::ExifText(false, kOrientationTag, "6");
  demo::TExifField two = demo::ExifShort(false, kOrientationTag, 6);
  two.Numbers.push_back(6);
  for (const auto& field : {text, two}) {
    // The bare block goes in with no JPEG around it, a form the reader also takes.
    const std::string block = demo::ExifBlock({field});
    EXPECT_EQ(ReadExifOrientation(block.data(), block.size()), 1);
  }
  EXPECT_EQ(ReadExifOrientation(nullptr, 10), 1);
}

TEST(Orientation, ThumbnailsAndSizesFollowTheTurnedPicture) {
  // A portrait the camera stored lying: 64 x 32 with orientation 6.
  test::TempDir dir;
  const std::string jpeg = Quadrants(6);
  test::WriteAll(dir.file("p.jpg"), jpeg);
  TDecodedImage thumb;
  TSize full;
  ASSERT_TRUE(DecodeJpegThumbnail(dir.file("p.jpg"), 16, thumb, &full));
  EXPECT_EQ(full, (TSize{32, 64}));
  EXPECT_LT(thumb.Width, thumb.Height);
  // Blue was stored at the bottom left; the quarter turn brings it to the top left.
  EXPECT_TRUE(Near(thumb.At(thumb.Width / 4, thumb.Height / 4), B));
  EXPECT_EQ(OrientedSize({64, 32}, 8), (TSize{32, 64}));
  EXPECT_EQ(OrientedSize({64, 32}, 3), (TSize{64, 32}));
}

}  // namespace
}  // namespace qfb
