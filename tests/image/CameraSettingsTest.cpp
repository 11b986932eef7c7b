/*
 * Checks how camera settings are read from a JPEG's EXIF data and written as one line of French
 * text. The tests build a block from single fields, put it into a small JPEG, read the settings
 * back and compare the line made from them. The same path is then run with damaged blocks, with
 * truncated input and from a file on disk. A last group reads the pictures of the demo forum,
 * where some carry a camera and avatars carry none.
 */
#include "image/CameraSettings.h"

#include <gtest/gtest.h>

#include <functional>

#include "demo-forum/DemoExif.h"
#include "demo-forum/DemoPictures.h"
#include "image/JpegCodec.h"
#include "support/TempDir.h"

namespace qfb {
namespace {

using demo::ExifRational;
using demo::ExifShort;
using demo::ExifText;
using demo::TExifField;

// EXIF tag numbers. Make and model belong to the first directory and the others to the Exif
// sub-directory; the field builders are told which by their first argument, false or true.
constexpr std::uint16_t kMake = 0x010F, kModel = 0x0110, kExposure = 0x829A, kFNumber = 0x829D,
                        kIso = 0x8827, kTaken = 0x9003, kFocal = 0x920A, kFocal35 = 0xA405,
                        kLens = 0xA434;

// The smallest useful carrier: one flat grey picture of 16 x 8, without EXIF data of its own.
std::string SmallJpeg() {
  std::vector<std::uint32_t> px(16 * 8, 0x808080);
  std::string out;
  EXPECT_TRUE(EncodeJpegData(16, 8, px.data(), 80, out));
  return out;
}

// One field for each part of the line. Fractions are given as numerator and denominator, so 56
// over 10 is f/5.6. The make is also the first word of the model, so the line must not repeat it.
std::vector<TExifField> FullFields() {
  return {ExifText(false, kMake, "Canon"),
          ExifText(false, kModel, "Canon EOS 40D"),
          ExifRational(true, kExposure, 1, 250),
          ExifRational(true, kFNumber, 56, 10),
          ExifShort(true, kIso, 400),
          ExifText(true, kTaken, "2007:12:13 10:24:31"),
          ExifRational(true, kFocal, 50, 1),
          ExifShort(true, kFocal35, 80),
          ExifText(true, kLens, "EF-S 17-85mm f/4-5.6 IS USM")};
}

// Single-byte text: B7 is the middle dot between the parts and E9 an accented e. Decimals take a
// comma, and the date is turned from year first to day first.
const char* const kFullLine =
    "Canon EOS 40D \xB7 EF-S 17-85mm f/4-5.6 IS USM \xB7 50 mm (\xE9q. 24x36 : 80 mm) \xB7 f/5,6 "
    "\xB7 1/250 s \xB7 ISO 400 \xB7 13/12/2007 10:24:31";

// Offsets inside a block: 6 bytes of "Exif\0\0", then the TIFF structure
// whose IFD0 starts at 8; entry e of IFD0 at 10 + 12 e.
constexpr std::size_t kIfd0 = 6 + 8;
// A directory starts with a two-byte count, followed by entries of 12 bytes: tag, type, count at
// +4, value or offset at +8. Entry 1 is therefore at 14 + 2 + 12 = 28, its count at 32 and its
// value at 36.
std::size_t Entry(int e) { return kIfd0 + 2 + 12 * static_cast<std::size_t>(e); }
// Writes the low byte first, which fits only blocks built in the default byte order, not those
// built with the big-endian argument.
void Put32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int n = 0; n < 4; ++n) b[at + n] = static_cast<char>((v >> (8 * n)) & 0xFF);
}
void Put16(std::string& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

TEST(CameraSettings, TheLineShowsWhatThePictureCarries) {
  struct Case {
    const char* name;
    std::string file;
    std::string line;
  };
  const std::string jpeg = SmallJpeg();
  // Parts that can't be used are left out without spoiling the rest: 28 over 0 gives no aperture,
  // and a field of the wrong type is ignored. An equivalent focal length is shown only if it
  // differs from the real one. UTF-8 text becomes single-byte text, a lone E9 is kept as it is,
  // and runs of blanks and control characters shrink to one space.
  const Case cases[] = {
      {"no EXIF", jpeg, ""},
      {"full", demo::WithExif(jpeg, demo::ExifBlock(FullFields())), kFullLine},
      {"full, big-endian", demo::WithExif(jpeg, demo::ExifBlock(FullFields(), true)), kFullLine},
      {"bare block", demo::ExifBlock(FullFields()), kFullLine},
      {"model only", demo::WithExif(jpeg, demo::ExifBlock({ExifText(false, kModel, "E-3")})),
       "E-3"},
      {"make not in the model, long exposure",
       demo::WithExif(jpeg, demo::ExifBlock({ExifText(false, kMake, "SONY"),
                                             ExifText(false, kModel, "DSLR-A700"),
                                             ExifRational(true, kExposure, 5, 2)})),
       "SONY DSLR-A700 \xB7 2,5 s"},
      {"settings without a camera",
       demo::WithExif(
           jpeg, demo::ExifBlock({ExifRational(true, kFNumber, 8, 1), ExifShort(true, kIso, 100),
                                  ExifRational(true, kFocal, 43, 10)})),
       "4,3 mm \xB7 f/8 \xB7 ISO 100"},
      {"equivalent equal to the focal length",
       demo::WithExif(jpeg, demo::ExifBlock({ExifRational(true, kFocal, 35, 1),
                                             ExifShort(true, kFocal35, 35)})),
       "35 mm"},
      {"zero denominator, bad date, empty texts",
       demo::WithExif(
           jpeg, demo::ExifBlock({ExifText(false, kMake, ""), ExifRational(true, kFNumber, 28, 0),
                                  ExifText(true, kTaken, "0000:00:00 00:00:00"),
                                  ExifShort(true, kIso, 200)})),
       "ISO 200"},
      {"wrong types",
       demo::WithExif(
           jpeg,
           demo::ExifBlock({ExifShort(false, kMake, 7), ExifText(true, kIso, "400"),
                            ExifShort(true, kFNumber, 4), ExifText(false, kModel, "NIKON D700")})),
       "NIKON D700"},
      {"control characters and UTF-8",
       demo::WithExif(jpeg, demo::ExifBlock({ExifText(false, kModel, "Bo\xC3\xAEtier\n\x01  X  "),
                                             ExifText(true, kLens, "Objectif \xE9t\xE9")})),
       "Bo\xEEtier X \xB7 Objectif \xE9t\xE9"},
  };
  for (const Case& c : cases) {
    const TCameraSettings s = ReadCameraSettings(c.file.data(), c.file.size());
    EXPECT_EQ(CameraSettingsLine(s), c.line) << c.name;
    // The settings must count as empty exactly when the line has nothing to show, so either can be
    // used to decide whether to display it.
    EXPECT_EQ(s.Empty(), c.line.empty()) << c.name;
  }
}

// Bytes from the network: lengths past the end, loops, huge counts. Nothing
// crashes, and what is sound is still read.
TEST(CameraSettings, HostileBlocksReadWhatIsSound) {
  const std::string jpeg = SmallJpeg();
  // IFD0: make (entry 0), model (1), the Exif pointer (2); the sub-IFD
  // holds the ISO.
  const std::string block =
      demo::ExifBlock({ExifText(false, kMake, "PENTAX Corporation"),
                       ExifText(false, kModel, "PENTAX K-7"), ExifShort(true, kIso, 800)});
  struct Case {
    const char* name;
    std::function<void(std::string&)> patch;
    std::string line;
  };
  // Offsets count from the TIFF header, so 8 means the first directory itself. Entry(3), just
  // behind the three entries, is where the offset of the next directory stands. When the model is
  // unreadable, the make appears in its place. In the last case even the make is lost, because its
  // text lies behind the directory and is cut off with it.
  const Case cases[] = {
      {"sound", [](std::string&) {}, "PENTAX K-7 \xB7 ISO 800"},
      {"model's text past the end", [](std::string& b) { Put32(b, Entry(1) + 8, 0x7FFFFFF0); },
       "PENTAX Corporation \xB7 ISO 800"},
      {"model's count huge", [](std::string& b) { Put32(b, Entry(1) + 4, 0x40000000); },
       "PENTAX Corporation \xB7 ISO 800"},
      {"next IFD is IFD0 itself", [](std::string& b) { Put32(b, Entry(3), 8); },
       "PENTAX K-7 \xB7 ISO 800"},
      {"sub-IFD is IFD0", [](std::string& b) { Put32(b, Entry(2) + 8, 8); }, "PENTAX K-7"},
      {"sub-IFD past the end", [](std::string& b) { Put32(b, Entry(2) + 8, 0xFFFFFF00); },
       "PENTAX K-7"},
      {"IFD0 with 65535 entries", [](std::string& b) { Put16(b, kIfd0, 0xFFFF); },
       "PENTAX K-7 \xB7 ISO 800"},
      {"IFD0 past the end", [](std::string& b) { Put32(b, 6 + 4, 0xFFFFFFF0); }, ""},
      {"cut in IFD0", [](std::string& b) { b.resize(Entry(1) + 5); }, ""},
  };
  for (const Case& c : cases) {
    // The patch works on a copy, so the cases don't add up.
    std::string b = block;
    c.patch(b);
    const std::string file = demo::WithExif(jpeg, b);
    const TCameraSettings s = ReadCameraSettings(file.data(), file.size());
    EXPECT_EQ(CameraSettingsLine(s), c.line) << c.name;
  }
  // An APP1 segment announcing more than the file holds; a file of the
  // segment's head alone.
  std::string file = demo::WithExif(jpeg, block);
  // The EXIF segment comes right after the two-byte start marker; its own marker fills bytes 2 and
  // 3 and its length bytes 4 and 5, high byte first. It now announces 0xFFF0, or 65520 bytes.
  file[4] = '\xFF';
  file[5] = '\xF0';
  ReadCameraSettings(file.data(), file.size());
  // Each shorter prefix ends the data at another point of the headers. No result is compared: the
  // calls only have to return, also for a null pointer with a size.
  for (std::size_t n = 0; n < 40; ++n) ReadCameraSettings(file.data(), n);
  ReadCameraSettings(nullptr, 100);
}

TEST(CameraSettings, AFileIsReadFromItsHeadAndStillDecodes) {
  test::TempDir dir;
  const std::string file = demo::WithExif(SmallJpeg(), demo::ExifBlock(FullFields()));
  test::WriteAll(dir.file("p.jpg"), file);
  EXPECT_EQ(CameraSettingsLine(ReadCameraSettingsFile(dir.file("p.jpg"))), kFullLine);
  // A file that can't be opened gives empty settings, the same answer as a picture without EXIF
  // data.
  EXPECT_TRUE(ReadCameraSettingsFile(dir.file("missing.jpg")).Empty());
  TDecodedImage d;
  // Inserting the block must leave the picture itself decodable.
  ASSERT_TRUE(DecodeJpegData(file.data(), file.size(), d));
  EXPECT_EQ(d.Width, 16);
}

TEST(CameraSettings, ExposureAsPhotographersWriteIt) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{1.0 / 250, "1/250 s"},
               {1.0 / 8000, "1/8000 s"},
               {1.0 / 3, "0,3 s"},
               {0.25, "0,3 s"},
               {1, "1 s"},
               {2.5, "2,5 s"},
               {30, "30 s"},
               {0, ""}};
  for (const auto& c : cases) EXPECT_EQ(ExposureText(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace qfb

namespace qfb {
namespace {

// The demo forum's pictures: a camera for some, none for others, avatars
// never; the settings read back whole.
TEST(CameraSettings, DemoPicturesCarryACameraOrNone) {
  // The bounds below are loose on purpose of the check: out of 30 pictures, more than 10 must have
  // settings and more than 3 must have none, so both kinds are sure to occur.
  int with = 0, without = 0;
  for (int n = 0; n < 30; ++n) {
    const std::string path = "/forum/pics/attach/" + std::to_string(n) + ".jpg";
    const std::string jpeg = demo::DemoPicture(path, 7);
    const TCameraSettings s = ReadCameraSettings(jpeg.data(), jpeg.size());
    (s.Empty() ? without : with)++;
    // Settings without a model would show numbers with no camera, which the demo pictures must not
    // do.
    if (!s.Empty()) EXPECT_FALSE(s.Model.empty()) << path;
    TDecodedImage d;
    EXPECT_TRUE(DecodeJpegData(jpeg.data(), jpeg.size(), d)) << path;
  }
  EXPECT_GT(with, 10);
  EXPECT_GT(without, 3);
  const std::string avatar = demo::DemoPicture("/forum/pics/avatars/1.jpg", 7);
  EXPECT_TRUE(ReadCameraSettings(avatar.data(), avatar.size()).Empty());
}

}  // namespace
}  // namespace qfb
