/*
 * Checks JPEG decoding and encoding, in memory and through files: sizes, colours, reduced
 * decoding, and the refusal of broken or oversized input. Apart from the sample pictures and plain
 * garbage, streams are built in place, by the encoder under test or by test::WriteJpeg, and some
 * are then cut, damaged or given a false frame size. Flat colours allow a few pixels to be
 * compared within a tolerance, since JPEG is lossy. Blocks draws the common picture and
 * ExpectBlocks checks a decoded one against the same colour table.
 */
#include "image/JpegCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "JpegTestFiles.h"
#include "support/TempDir.h"

namespace qfb {
namespace {

using test::TJpegKind;

// Shift 16 gives red, 8 green and 0 blue. The result is signed so that two channels can be
// subtracted.
int Channel(std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

// Largest difference of one colour channel between two pixels.
int ColourDistance(std::uint32_t a, std::uint32_t b) {
  int d = 0;
  // Shift 24 is left out, so an opaque decoded 0xFF3060C0 is at distance 0 from a source colour
  // written 0x3060C0.
  for (int shift : {0, 8, 16}) d = std::max(d, std::abs(Channel(a, shift) - Channel(b, shift)));
  return d;
}

// 48 x 32 pixels: six flat 16 x 16 blocks of strong colours, aligned with
// the encoder's blocks so that the decoded colours stay close.
constexpr int kW = 48;
constexpr int kH = 32;
// Row by row, three blocks to a row: pixel (40, 20) lies in block 1 * 3 + 2 = 5, which is
// 0xFFC040.
const std::uint32_t kBlockColours[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0xFFC040};

std::vector<std::uint32_t> Blocks() {
  std::vector<std::uint32_t> px(kW * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) px[y * kW + x] = kBlockColours[(y / 16) * 3 + x / 16];
  return px;
}

// Every pixel opaque, and the centre of each block near its colour.
void ExpectBlocks(const TDecodedImage& img, int tolerance, bool grey = false) {
  // The size checks come first because the At calls below rely on them. A failed ASSERT leaves
  // only this helper; the calling test goes on.
  ASSERT_EQ(img.Width, kW);
  ASSERT_EQ(img.Height, kH);
  ASSERT_EQ(img.Pixels.size(), static_cast<std::size_t>(kW * kH));
  for (std::uint32_t p : img.Pixels) ASSERT_EQ(p >> 24, 0xFFu);
  for (int b = 0; b < 6; ++b) {
    // The centre lies farthest from the neighbouring colours, which can bleed over a block's edge.
    // Block 4 is sampled at (24, 24).
    const int cx = (b % 3) * 16 + 8, cy = (b / 3) * 16 + 8;
    std::uint32_t want = kBlockColours[b];
    // WriteJpeg stores the green channel as the grey value, so 0xFFC040 is expected back as
    // 0xC0C0C0.
    if (grey) want = static_cast<std::uint32_t>(Channel(want, 8)) * 0x010101u;
    EXPECT_LE(ColourDistance(img.At(cx, cy), want), tolerance)
        << "block " << b << std::hex << " got " << img.At(cx, cy) << " want " << want;
  }
}

TDecodedImage Decode(const std::string& bytes) {
  TDecodedImage img;
  std::string error;
  // EXPECT rather than ASSERT: the fatal form returns without a value and so cannot be used in a
  // function that returns one.
  EXPECT_TRUE(DecodeJpegData(bytes.data(), bytes.size(), img, &error)) << error;
  return img;
}

TEST(JpegCodec, SamplePicturesDecodeAtTheirSizes) {
  struct {
    int Width, Height;
  } const sizes[] = {{480, 360}, {150, 100}, {260, 180}, {120, 300}};
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    // The samples are found two levels above QFB_TEST_DATA, in the folder Local.
    const std::string path = (std::filesystem::path(QFB_TEST_DATA).parent_path().parent_path() /
                              "Local" / ("Loc_Img" + std::to_string(n) + ".jpg"))
                                 .string();
    EXPECT_LT(std::filesystem::file_size(path), 100u * 1024);
    TDecodedImage img;
    std::string error;
    ASSERT_TRUE(DecodeJpegFile(path, img, &error)) << error;
    EXPECT_EQ(img.Width, sizes[n].Width);
    EXPECT_EQ(img.Height, sizes[n].Height);
    EXPECT_EQ(img.Pixels.size(), static_cast<std::size_t>(img.Width) * img.Height);
  }
}

TEST(JpegCodec, EncodedPictureDecodesToTheSameColours) {
  const auto px = Blocks();
  std::string bytes;
  ASSERT_TRUE(EncodeJpegData(kW, kH, px.data(), 90, bytes));
  ExpectBlocks(Decode(bytes), 8);

  // The same picture again through a file, so that the file functions are held to the same
  // tolerance as the memory ones.
  test::TempDir dir;
  const std::string path = dir.file("blocks.jpg");
  ASSERT_TRUE(EncodeJpegFile(path, kW, kH, px.data(), 90));
  TDecodedImage img;
  ASSERT_TRUE(DecodeJpegFile(path, img));
  ExpectBlocks(img, 8);
}

// A thumbnail is decoded at the smallest reduced scale that still covers it:
// a picture announcing 7000 x 7000 costs an eighth of each side, not 49
// megapixels.
TEST(JpegCodec, ThumbnailDecodeUsesTheLargestReductionThatCoversTheThumbnail) {
  // M is the thumbnail's limit, Want the size of the decoded buffer, which may be larger than the
  // thumbnail. For 960 x 640 and M 360 the thumbnail is 360 x 240: a quarter gives only 240
  // across, so a half is used. For 1601 x 9 an eighth is 200.125 x 1.125, rounded up to 201 x 2.
  struct {
    int W, H, M;
    int WantW, WantH;
  } const cases[] = {
      {960, 640, 120, 120, 80},   // 1/8 exactly covers 120 x 80
      {960, 640, 121, 240, 160},  // 1/8 would be one pixel short: 1/4
      {960, 640, 360, 480, 320},  // 1/2
      {960, 640, 600, 960, 640},  // no reduction covers 600 x 400
      {100, 60, 360, 100, 60},    // already smaller than a thumbnail
      {1601, 9, 200, 201, 2},     // sides rounded up by the reduction
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(c.W) * c.H, 0x3060C0);
    const std::string path = dir.file("t.jpg");
    ASSERT_TRUE(EncodeJpegFile(path, c.W, c.H, px.data(), 80));
    TDecodedImage img;
    std::string error;
    TSize full;
    ASSERT_TRUE(DecodeJpegThumbnail(path, c.M, img, &full, &error)) << error;
    // The full size is that of the file, even when the buffer holds a reduced picture.
    EXPECT_EQ(full, (TSize{c.W, c.H}));
    EXPECT_EQ(img.Width, c.WantW) << c.W << " x " << c.H << " M " << c.M;
    EXPECT_EQ(img.Height, c.WantH) << c.W << " x " << c.H << " M " << c.M;
    ASSERT_EQ(img.Pixels.size(), static_cast<std::size_t>(img.Width) * img.Height);
    EXPECT_LE(ColourDistance(img.At(img.Width / 2, img.Height / 2), 0x3060C0), 8);
  }

  // A tiny file announcing a huge picture: only the reduced buffer is made.
  std::vector<std::uint32_t> px(16 * 16, 0x808080);
  std::string bytes;
  ASSERT_TRUE(EncodeJpegData(16, 16, px.data(), 80, bytes));
  // Only the header changes; the scan data still covers 16 x 16. The patch needs a baseline frame
  // header and throws if the encoder writes another kind.
  test::PatchFrameSize(bytes, 7000, 7000);
  const std::string huge = dir.file("huge.jpg");
  {
    // Binary mode keeps line-end translation from altering the stream, and the file is closed
    // before decoding so that buffered bytes reach it.
    std::FILE* f = std::fopen(huge.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  TDecodedImage img;
  ASSERT_TRUE(DecodeJpegThumbnail(huge, 120, img));
  // 7000 / 8 = 875, so the buffer holds 765,625 pixels.
  EXPECT_EQ(img.Width, 875);
  EXPECT_EQ(img.Height, 875);
}

TEST(JpegCodec, EncoderRefusesWhatCannotBeWritten) {
  const auto px = Blocks();
  std::string bytes;
  EXPECT_FALSE(EncodeJpegData(0, kH, px.data(), 80, bytes));
  EXPECT_FALSE(EncodeJpegData(kW, -1, px.data(), 80, bytes));
  EXPECT_FALSE(EncodeJpegData(kW, kH, nullptr, 80, bytes));
  test::TempDir dir;
  // The folder does not exist, so the file cannot be opened for writing.
  EXPECT_FALSE(EncodeJpegFile(dir.file("missing/folder/x.jpg"), kW, kH, px.data(), 80));
}

TEST(JpegCodec, EveryColourSpaceDecodesToRgb32) {
  const auto px = Blocks();
  struct {
    TJpegKind Kind;
    bool Grey;
    const char* Name;
  } const cases[] = {{TJpegKind::Grey, true, "grey"},
                     {TJpegKind::Rgb, false, "rgb"},
                     {TJpegKind::ProgressiveRgb, false, "progressive"},
                     {TJpegKind::AdobeCmyk, false, "cmyk"},
                     {TJpegKind::AdobeYcck, false, "ycck"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The tolerance is 10 here. The CMYK kinds also pass through an integer ink conversion, which
    // adds rounding of its own to the JPEG loss.
    ExpectBlocks(Decode(test::WriteJpeg(c.Kind, kW, kH, px)), 10, c.Grey);
  }
}

TEST(JpegCodec, ProgressiveStreamIsReallyProgressive) {
  const std::string bytes = test::WriteJpeg(TJpegKind::ProgressiveRgb, kW, kH, Blocks());
  // 0xC2 marks a progressive frame and 0xC0 a baseline one. Without this check the progressive
  // cases could silently repeat the baseline ones.
  EXPECT_NE(test::FindSegment(bytes, 0xC2), std::string::npos);
  EXPECT_EQ(test::FindSegment(bytes, 0xC0), std::string::npos);
}

TEST(JpegCodec, UndecodableDataFailsAndLeavesTheTargetAlone) {
  const std::string good = test::WriteJpeg(TJpegKind::Rgb, kW, kH, Blocks());
  std::string garbage(4096, '\0');
  // The fixed seed gives the same garbage on each run.
  std::mt19937 rng(1234);
  for (char& c : garbage) c = static_cast<char>(rng());
  std::string garbageAfterSoi = "\xFF\xD8" + garbage;
  // Offset of the frame header's length field. Keeping four bytes from there leaves the length,
  // the precision and half of the height.
  const std::size_t sof = test::FindSegment(good, 0xC0);
  std::string zeroHeight = good;
  test::PatchFrameSize(zeroHeight, 0, kW);

  struct {
    const char* Name;
    std::string Bytes;
  } const cases[] = {
      {"one byte", std::string(1, '\xFF')},
      {"start marker only", good.substr(0, 2)},
      {"random bytes", garbage},
      {"random bytes after a start marker", garbageAfterSoi},
      {"not a JPEG", "\x89PNG\r\n\x1A\n" + garbage},
      {"cut in the frame header", good.substr(0, sof + 4)},
      {"cut in the tables", good.substr(0, sof / 2)},
      {"cut in the scan header", good.substr(0, test::FindSegment(good, 0xDA) + 3)},
      {"zero height", zeroHeight},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDecodedImage img;
    // A recognisable 7 x 1 picture, so that a decoder which clears or partly fills its target
    // before failing is noticed.
    img.Width = 7;
    img.Height = 1;
    img.Pixels.assign(7, 0x12345678);
    std::string error;
    EXPECT_FALSE(DecodeJpegData(c.Bytes.data(), c.Bytes.size(), img, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(img.Width, 7);
    EXPECT_EQ(img.Pixels, std::vector<std::uint32_t>(7, 0x12345678));
  }
}

// Damaged bytes anywhere: a result either way, never a crash or a hang, and
// a success always carries a whole picture.
TEST(JpegCodec, DamagedStreamsGiveWholePicturesOrFail) {
  // One generator serves all kinds in turn, so changing the rounds or the order of kinds changes
  // the damage done to later ones.
  std::mt19937 rng(99);
  for (TJpegKind kind : {TJpegKind::Rgb, TJpegKind::ProgressiveRgb, TJpegKind::AdobeYcck}) {
    const std::string good = test::WriteJpeg(kind, kW, kH, Blocks());
    int failures = 0;
    for (int round = 0; round < 300; ++round) {
      std::string bytes = good;
      // One to four bytes are overwritten. A new value may equal the old one, so a round can leave
      // the stream intact and decode normally.
      const int flips = 1 + static_cast<int>(rng() % 4);
      for (int f = 0; f < flips; ++f) bytes[rng() % bytes.size()] = static_cast<char>(rng());
      TDecodedImage img;
      if (DecodeJpegData(bytes.data(), bytes.size(), img)) {
        ASSERT_GT(img.Width, 0);
        ASSERT_GT(img.Height, 0);
        ASSERT_EQ(img.Pixels.size(), static_cast<std::size_t>(img.Width) * img.Height);
      } else {
        ++failures;
      }
    }
    EXPECT_GT(failures, 0);  // the damage did reach the decoder's checks
  }
}

TEST(JpegCodec, MissingOrEmptyFileFails) {
  test::TempDir dir;
  test::WriteAll(dir.file("empty.jpg"), "");
  TDecodedImage img;
  std::string error;
  EXPECT_FALSE(DecodeJpegFile(dir.file("empty.jpg"), img, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(DecodeJpegFile(dir.file("absent.jpg"), img, &error));
  // A folder's path must fail as a missing file does. The same image goes through all four calls
  // and must still be empty at the end.
  EXPECT_FALSE(DecodeJpegFile(dir.path(), img, &error));
  EXPECT_FALSE(DecodeJpegData(nullptr, 0, img, &error));
  EXPECT_TRUE(img.Empty());
}

// A picture cut off in its scan data shows what arrived, the rest grey.
TEST(JpegCodec, TruncatedScanDataKeepsWhatArrived) {
  for (TJpegKind kind : {TJpegKind::Rgb, TJpegKind::ProgressiveRgb}) {
    // Tall, so that the first blocks arrive whole well before the cut.
    const int w = 32, h = 256;
    std::vector<std::uint32_t> px(w * h, 0x2060C0);
    const std::string good = test::WriteJpeg(kind, w, h, px);
    const std::size_t scan = test::LastScanDataOffset(good);
    // Keeps all headers and half of the last scan's data: with data from 600 to 1000, the first
    // 800 bytes. In the progressive file the earlier scans stay whole.
    const std::string cut = good.substr(0, scan + (good.size() - scan) / 2);
    test::TempDir dir;
    test::WriteAll(dir.file("cut.jpg"), cut);
    TDecodedImage img;
    std::string error;
    ASSERT_TRUE(DecodeJpegFile(dir.file("cut.jpg"), img, &error)) << error;
    EXPECT_EQ(img.Width, w);
    EXPECT_EQ(img.Height, h);
    EXPECT_LE(ColourDistance(img.At(5, 5), 0x2060C0), 10);
  }
}

TEST(JpegCodec, HeaderAnnouncingTooManyPixelsFails) {
  const std::string good = test::WriteJpeg(TJpegKind::Rgb, kW, kH, Blocks());
  struct {
    unsigned Height, Width;
  } const sizes[] = {{20000, 20000}, {5001, 10000}, {65500, 65500}, {65535, 65535}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(std::to_string(s.Width) + " x " + std::to_string(s.Height));
    std::string bytes = good;
    test::PatchFrameSize(bytes, s.Height, s.Width);
    TDecodedImage img;
    std::string error;
    EXPECT_FALSE(DecodeJpegData(bytes.data(), bytes.size(), img, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(img.Empty());
  }
}

TEST(JpegCodec, HeaderAtThePixelLimitIsDecoded) {
  std::string bytes = test::WriteJpeg(TJpegKind::Grey, kW, kH, Blocks());
  // The scan data still covers only 48 x 32, yet decoding must succeed. At four bytes a pixel the
  // result takes 200 MB.
  test::PatchFrameSize(bytes, 5000, 10000);  // exactly 50 million pixels
  TDecodedImage img;
  std::string error;
  ASSERT_TRUE(DecodeJpegData(bytes.data(), bytes.size(), img, &error)) << error;
  EXPECT_EQ(img.Width, 10000);
  EXPECT_EQ(img.Height, 5000);
  EXPECT_EQ(img.Pixels.size(), kMaxDecodedPixels);
}

}  // namespace
}  // namespace qfb
