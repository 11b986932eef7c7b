/*
 * Runs qfbtool's picture command as a process of its own on JPEG files made by the demo forum, and
 * checks the exit code, the JSON on standard output and the PPM file it writes. One test stores
 * the same picture with several orientations and colour profiles and compares each result with a
 * direct decode of the plain one, then asks for a thumbnail. The other goes through unreadable
 * input, an output that cannot be written and wrong arguments, where an error message must appear
 * and standard output must stay empty. Files pass through a temporary folder made for each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "RunQfbtool.h"
#include "demo-forum/DemoPictures.h"
#include "image/ImageGeometry.h"
#include "image/JpegCodec.h"
#include "support/TempDir.h"

namespace qfb {
namespace {

using test::RunQfbtool;

// Pixels are three bytes each, red first, row after row. Width and height stay 0 when the header
// could not be read, which the callers' size checks then catch.
struct TPpm {
  int Width = 0, Height = 0;
  std::string Rgb;
};

TPpm ReadPpm(const std::string& bytes) {
  TPpm p;
  int maxValue = 0, used = 0;
  // %n stores how many characters were read and is not counted in the result, hence 3 and not 4.
  // For "P6 4 5 255" and a newline, used is 10.
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &p.Width, &p.Height, &maxValue, &used) != 3 ||
      maxValue != 255)
    return {};
  // One whitespace byte parts the header from the pixels, so with used at 10 they start at 11. It
  // must be skipped by count: a pixel byte may itself look like whitespace.
  p.Rgb = bytes.substr(static_cast<std::size_t>(used) + 1);
  return p;
}

// Mean difference of the channels of a PPM and a decoded picture.
double MeanDifference(const TPpm& ppm, const TDecodedImage& img) {
  // The PPM must hold at least as many pixels as the decoded picture, since its bytes are indexed
  // without a check; the test asserts the sizes first.
  double sum = 0;
  for (int y = 0; y < img.Height; ++y)
    for (int x = 0; x < img.Width; ++x) {
      const std::uint32_t p = img.At(x, y);
      const std::size_t at = (static_cast<std::size_t>(y) * img.Width + x) * 3;
      // The shift is 16, 8 then 0, which takes red, green and blue from the packed pixel. The
      // PPM's byte goes through unsigned char, as a plain char may be signed and would turn 0xE9
      // into -23.
      for (int c = 0; c < 3; ++c)
        sum += std::abs(static_cast<int>(static_cast<unsigned char>(ppm.Rgb[at + c])) -
                        static_cast<int>((p >> (16 - 8 * c)) & 0xFF));
    }
  return sum / (3.0 * img.Width * img.Height);
}

TEST(PictureTool, GivesThePictureUprightAndInSrgbAsTheReaderShowsIt) {
  // A portrait: the demo forum's own sizes make it taller than wide.
  const char* path = "/forum/pics/grand/portrait.jpg";
  std::string portrait = path;
  // The size depends on the path, so names are tried until one gives a picture strictly taller
  // than wide; a square is passed over too. A quarter turn left undone would then show in the
  // width and height.
  for (int n = 0;
       demo::PictureSizeFor(portrait, 7).Height <= demo::PictureSizeFor(portrait, 7).Width; ++n)
    portrait = "/forum/pics/grand/portrait" + std::to_string(n) + ".jpg";
  const demo::TPictureSize size = demo::PictureSizeFor(portrait, 7);
  test::TempDir dir;
  const std::string upright = demo::DemoPictureStored(portrait, 7, {1, false});
  TDecodedImage reference;
  ASSERT_TRUE(DecodeJpegData(upright.data(), upright.size(), reference));
  struct Case {
    demo::TDemoStorage Storage;
    const char* Profile;
  };
  // Orientations 6 and 8 are the two quarter turns of EXIF, 1 is upright. The profile's name is
  // expected only where the picture is stored in Adobe RGB.
  const Case cases[] = {{{1, false}, ""},
                        {{6, false}, ""},
                        {{8, false}, ""},
                        {{1, true}, "Adobe RGB (1998)"},
                        {{6, true}, "Adobe RGB (1998)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Storage.Orientation) + (c.Storage.AdobeRgb ? " Adobe" : ""));
    // The same names serve on each turn, so after the loop in.jpg is the last case, orientation 6
    // in Adobe RGB, and the thumbnail is made from that one.
    test::WriteAll(dir.file("in.jpg"), demo::DemoPictureStored(portrait, 7, c.Storage));
    const auto r = RunQfbtool({"picture", dir.file("in.jpg"), "--out", dir.file("out.ppm")});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["width"], size.Width);
    EXPECT_EQ(j["height"], size.Height);
    EXPECT_EQ(j["orientation"], c.Storage.Orientation);
    EXPECT_EQ(j["profile"], c.Profile);
    const TPpm ppm = ReadPpm(test::ReadAll(dir.file("out.ppm")));
    ASSERT_EQ(ppm.Width, size.Width);
    ASSERT_EQ(ppm.Height, size.Height);
    // Must hold before MeanDifference indexes the pixels.
    ASSERT_EQ(ppm.Rgb.size(), static_cast<std::size_t>(size.Width) * size.Height * 3);
    // Stored otherwise, compressed otherwise: the same picture all the same.
    EXPECT_LT(MeanDifference(ppm, reference), 2.5);
  }
  const auto thumb =
      RunQfbtool({"picture", dir.file("in.jpg"), "--out", dir.file("t.ppm"), "--max", "100"});
  ASSERT_EQ(thumb.code, 0) << thumb.err;
  // Worked out from the upright size, so a limit applied to the picture as stored, still lying on
  // its side, would give width and height the wrong way round.
  const TSize t = ThumbnailSize(size.Width, size.Height, 100);
  const TPpm small = ReadPpm(test::ReadAll(dir.file("t.ppm")));
  EXPECT_EQ(small.Width, t.Width);
  EXPECT_EQ(small.Height, t.Height);
  EXPECT_EQ(nlohmann::json::parse(thumb.out)["width"], t.Width);
}

TEST(PictureTool, RefusesWhatItCannotDecodeAndBadUsage) {
  test::TempDir dir;
  test::WriteAll(dir.file("text.jpg"), "pas une image");
  test::WriteAll(dir.file("ok.jpg"), demo::DemoPicture("/forum/pics/a.jpg", 7));
  // Code 1 is for a file that cannot be read, decoded or written, 2 for a wrong command line. Said
  // is a part of the message, not the whole of it.
  struct Case {
    std::vector<std::string> Args;
    int Code;
    const char* Said;
  };
  const std::string out = dir.file("o.ppm");
  const Case cases[] = {
      {{"picture", dir.file("text.jpg"), "--out", out}, 1, "n'est pas une image JPEG lisible"},
      {{"picture", dir.file("absent.jpg"), "--out", out}, 1, "introuvable"},
      {{"picture", dir.path(), "--out", out}, 1, "n'est pas un fichier ordinaire"},
      {{"picture", dir.file("ok.jpg"), "--out", dir.file("no/such/dir.ppm")},
       1,
       "impossible d'\u00e9crire"},
      {{"picture", dir.file("ok.jpg")}, 2, "--out"},
      {{"picture", dir.file("ok.jpg"), "--out", out, "--max", "0"}, 2, "--max"},
      {{"picture", dir.file("ok.jpg"), "--out", out, "--max", "12x"}, 2, "--max"},
      {{"picture", dir.file("ok.jpg"), dir.file("ok.jpg"), "--out", out}, 2, "one picture"},
      {{"picture", dir.file("ok.jpg"), "--out", out, "--fast"}, 2, "--fast"},
  };
  for (const Case& c : cases) {
    // Each case has at least two arguments, so Args[1] exists.
    SCOPED_TRACE(c.Args[1] + " " + std::to_string(c.Args.size()));
    const auto r = RunQfbtool(c.Args);
    EXPECT_EQ(r.code, c.Code) << r.err;
    EXPECT_NE(r.err.find(c.Said), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace qfb
