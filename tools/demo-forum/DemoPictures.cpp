/*
 * Turns a request path and a seed into JPEG bytes with no picture files behind them, and makes
 * damaged or misleading JPEGs on purpose. The path is hashed with a differently altered seed for
 * size, storage form, drawing and camera data, so each has its own sequence of numbers.
 * DemoPicture picks the storage form; DemoPictureStored then draws upright sRGB pixels, converts
 * their colours, turns them, encodes them and adds the metadata, in that order. The damaging
 * functions find their place with JpegScanStart and JpegFrameMarker, which walk the marker
 * segments. Calls share nothing but the colour profile, built on first use.
 */
#include "demo-forum/DemoPictures.h"

#include <jpeglib.h>
#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "demo-forum/DemoExif.h"
#include "image/JpegCodec.h"
#include "image/Orientation.h"

namespace qfb::demo {

namespace {

// SplitMix64: a good spread from consecutive states, and fixed output.
std::uint64_t Mix(std::uint64_t& state) {
  // Each call moves the state on by an odd constant, so it takes 2^64 calls to come round again;
  // the unsigned overflow is meant to wrap.
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Both ends are included: 0 to 99 takes the remainder by 100. hi must not be below lo, as hi == lo
// - 1 would divide by zero. Each call advances state, so adding or moving a draw changes every
// value drawn after it.
int Between(std::uint64_t& state, int lo, int hi) {
  return lo + static_cast<int>(Mix(state) % static_cast<std::uint64_t>(hi - lo + 1));
}

// Clamping keeps a shaded value from spilling into the neighbouring channel: a blue of 10 darkened
// by 50 becomes 0, not a negative number with its high bits set.
std::uint32_t Rgb(int r, int g, int b) {
  auto c = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
  return (c(r) << 16) | (c(g) << 8) | c(b);
}

// Multiplies before dividing to keep precision in integers: from 20 to 180 at 50 of 200 gives 20 +
// 160 * 50 / 200 = 60.
int Lerp(int a, int b, int num, int den) { return a + (b - a) * num / std::max(1, den); }

// The casts matter where char is signed: a byte of 0xFF would become -1 and spoil the other half.
// The caller must know that at + 1 lies inside the string.
std::uint16_t Be16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>((static_cast<unsigned char>(s[at]) << 8) |
                                    static_cast<unsigned char>(s[at + 1]));
}

}  // namespace

// The seed alters the starting value only, and seed 0 leaves plain FNV-1a. Bytes go in as
// unsigned, so accented names hash alike whether char is signed or not.
std::uint64_t NameHash(std::string_view text, std::uint32_t seed) {
  std::uint64_t h = 0xCBF29CE484222325ull ^ (static_cast<std::uint64_t>(seed) * 0x100000001B3ull);
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001B3ull;
  }
  return h;
}

// Callers that need the size ask again instead of passing it on, which works because the same path
// and seed repeat the same draws. Avatars return before any draw; a "/grand/" path spends one draw
// on its long side, the others two.
TPictureSize PictureSizeFor(std::string_view path, std::uint32_t seed) {
  std::uint64_t state = NameHash(path, seed);
  TPictureSize s;
  if (path.find("/avatars/") != std::string_view::npos) {
    s.Width = s.Height = 80;
    return s;
  }
  int longSide;
  if (path.find("/grand/") != std::string_view::npos) {
    longSide = Between(state, 900, 1600);
  } else if (Between(state, 0, 99) < 40) {
    longSide = Between(state, 90, 200);  // fits the reader's thumbnails as it is
  } else {
    longSide = Between(state, 201, 800);
  }
  const int shape = Between(state, 0, 9);
  // Of the ten shapes, 0 and 1 are square, 2 to 6 landscape and 7 to 9 portrait. A long side of
  // 900 gives a short one of 600.
  const int shortSide = shape < 2 ? longSide : longSide * 2 / 3;  // some square
  if (shape >= 7) {
    s.Width = shortSide;
    s.Height = longSide;
  } else {
    s.Width = longSide;
    s.Height = shortSide;
  }
  return s;
}

// The static is initialised once, even when several threads ask at the same time, and the
// reference stays valid until the program ends.
const std::string& AdobeRgbProfile() {
  static const std::string profile = [] {
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
    // 563/256 is 2.19921875, the gamma that Adobe RGB (1998) defines. One curve serves all three
    // channels and is freed once, after the profile has taken its copies.
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 563.0 / 256);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", "Adobe RGB (1998)");
    cmsWriteTag(p, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
    cmsUInt32Number size = 0;
    // With a null buffer the call reports only the size needed; the second call then fills a
    // string of just that length.
    cmsSaveProfileToMem(p, nullptr, &size);
    std::string bytes(size, '\0');
    cmsSaveProfileToMem(p, bytes.data(), &size);
    cmsCloseProfile(p);
    return bytes;
  }();
  return profile;
}

namespace {

// sRGB values made Adobe RGB values showing the same colours.
void ToAdobeRgb(std::vector<std::uint32_t>& pixels) {
  const std::string& icc = AdobeRgbProfile();
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE adobe = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
  cmsHTRANSFORM t =
      cmsCreateTransform(srgb, TYPE_RGB_8, adobe, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
  // The pixels are 0xRRGGBB integers while TYPE_RGB_8 wants packed R, G, B bytes, hence the copy
  // out and back. Both sides of the transform have the same layout, so it can work in place.
  std::vector<std::uint8_t> rgb(pixels.size() * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    rgb[3 * i] = static_cast<std::uint8_t>(pixels[i] >> 16);
    rgb[3 * i + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
    rgb[3 * i + 2] = static_cast<std::uint8_t>(pixels[i]);
  }
  cmsDoTransform(t, rgb.data(), rgb.data(), static_cast<cmsUInt32Number>(pixels.size()));
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] =
        (std::uint32_t{rgb[3 * i]} << 16) | (std::uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
  cmsDeleteTransform(t);
  cmsCloseProfile(adobe);
  cmsCloseProfile(srgb);
}

// The profile in an APP2 segment right after SOI, as one chunk.
std::string WithIcc(const std::string& jpeg, const std::string& icc) {
  // The length counts itself (2), the 12 bytes of the identifier with its zero, the chunk number
  // and chunk count, and the profile, but not the marker: 560 bytes of profile give 576, or
  // 0x0240. Beyond 0xFFFF one segment cannot hold it, and the picture comes back unchanged.
  const std::size_t length = 2 + 14 + icc.size();
  if (jpeg.size() < 2 || length > 0xFFFF) return jpeg;
  std::string out = jpeg.substr(0, 2);
  out += "\xFF\xE2";
  out += char(length >> 8);
  out += char(length & 0xFF);
  // The explicit 14 keeps the zero inside the text; without it the string would end after 11
  // characters.
  out += std::string("ICC_PROFILE\0\x01\x01", 14);
  out += icc;
  out += jpeg.substr(2);
  return out;
}

}  // namespace

// Separate bits of one hash decide each matter: bit 0 whether a portrait lies on its side, bit 8
// which way, and the bits from 16 up whether the colours are Adobe RGB, about one picture in five.
// Landscapes and squares keep orientation 1.
TDemoStorage DemoStorageFor(std::string_view path, std::uint32_t seed) {
  TDemoStorage s;
  if (path.find("/avatars/") != std::string_view::npos) return s;
  const TPictureSize size = PictureSizeFor(path, seed);
  const std::uint64_t h = NameHash(path, seed ^ 0x0C0Cu);
  if (size.Height > size.Width && h % 2 == 0) s.Orientation = (h >> 8) % 2 ? 6 : 8;
  s.AdobeRgb = (h >> 16) % 5 == 0;
  return s;
}

std::string DemoPicture(std::string_view path, std::uint32_t seed) {
  return DemoPictureStored(path, seed, DemoStorageFor(path, seed));
}

std::string DemoPictureStored(std::string_view path, std::uint32_t seed, TDemoStorage storage) {
  const TPictureSize size = PictureSizeFor(path, seed);
  std::uint64_t state = NameHash(path, seed ^ 0x5A5A5A5Au);
  const int w = size.Width, h = size.Height;
  // Values in braces are evaluated from left to right, so the three draws have a fixed order. As
  // plain function arguments they would not, and the colours could differ between compilers.
  const int skyTop[3] = {Between(state, 20, 120), Between(state, 60, 160),
                         Between(state, 150, 255)};
  const int skyLow[3] = {Between(state, 180, 255), Between(state, 150, 230),
                         Between(state, 100, 220)};
  const int ground[3] = {Between(state, 30, 120), Between(state, 60, 150), Between(state, 10, 80)};
  const int horizon = h * Between(state, 45, 75) / 100;
  const int sunX = w * Between(state, 10, 90) / 100;
  // Taken as a share of the horizon's height, not of the picture's, so the sun's centre stays in
  // the sky.
  const int sunY = horizon * Between(state, 20, 80) / 100;
  const int sunR = std::max(3, std::min(w, h) * Between(state, 5, 12) / 100);
  const int stripes = Between(state, 8, 40);

  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // A rolling horizon (a triangle wave, integer only: the same bytes on
      // every machine) so that the picture is not just two bands.
      const int period = std::max(2, w / 2);
      // The wave goes from 0 to half a period and back. With w 300 and h 200 the period is 150:
      // phase 0 puts the edge at horizon - 3, phase 75 at horizon + 6 - 3, so the wave swings
      // evenly about the horizon.
      const int phase = x % period;
      const int tri = phase < period / 2 ? phase : period - phase;
      const int edge = horizon + tri * h / 15 / period - h / 60;
      std::uint32_t px;
      const int dx = x - sunX, dy = y - sunY;
      // Tested before sky and ground, so the sun lies over both; comparing squares avoids a root
      // and keeps the arithmetic in integers.
      if (dx * dx + dy * dy <= sunR * sunR) {
        px = Rgb(255, 236, 170);
      } else if (y < edge) {
        px = Rgb(Lerp(skyTop[0], skyLow[0], y, edge), Lerp(skyTop[1], skyLow[1], y, edge),
                 Lerp(skyTop[2], skyLow[2], y, edge));
      } else {
        // Bands w / stripes wide, slanted because y counts double; every other band is 18 brighter
        // in red and green.
        const int furrow = ((x + y * 2) / std::max(1, w / stripes)) % 2 ? 18 : 0;
        // Grows from 0 at the edge to just under 60 at the bottom row.
        const int dark = (y - edge) * 60 / std::max(1, h - edge);
        px = Rgb(ground[0] - dark + furrow, ground[1] - dark + furrow, ground[2] - dark);
      }
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
             static_cast<std::size_t>(x)] = px;
    }
  }
  // Has to come before the pixels are moved into stored, which leaves this vector without them.
  if (storage.AdobeRgb) ToAdobeRgb(pixels);
  TDecodedImage stored;
  stored.Width = w;
  stored.Height = h;
  stored.Pixels = std::move(pixels);
  // Lying as the camera stored it: turned the other way round.
  if (storage.Orientation == 6 || storage.Orientation == 8)
    ApplyOrientation(stored, storage.Orientation == 6 ? 8 : 6);
  std::string out;
  // Width and height come from stored, not from w and h, because a quarter turn swaps them.
  EncodeJpegData(stored.Width, stored.Height, stored.Pixels.data(), 85, out);
  // Converted values and profile go together: without the profile a reader would take the numbers
  // for sRGB and show the wrong colours.
  if (storage.AdobeRgb) out = WithIcc(out, AdobeRgbProfile());
  // Avatars are drawn, not photographed; other pictures may carry a camera.
  if (path.find("/avatars/") != std::string_view::npos) return out;
  return WithExif(out, DemoExifBlock(NameHash(path, seed ^ 0xE81Fu), storage.Orientation));
}

// Each segment is a two-byte marker and a length that counts its own two bytes but not the marker:
// a segment at 2 of length 16 puts the next one at 20. The result may equal the size of the string
// when nothing follows the SOS segment.
std::size_t JpegScanStart(const std::string& jpeg) {
  if (jpeg.size() < 4 || static_cast<unsigned char>(jpeg[0]) != 0xFF ||
      static_cast<unsigned char>(jpeg[1]) != 0xD8)
    return 0;
  std::size_t at = 2;
  while (at + 4 <= jpeg.size()) {
    if (static_cast<unsigned char>(jpeg[at]) != 0xFF) return 0;
    const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
    const std::size_t length = Be16(jpeg, at + 2);
    if (length < 2) return 0;
    const std::size_t next = at + 2 + length;
    if (next > jpeg.size()) return 0;
    if (marker == 0xDA) return next;
    at = next;
  }
  return 0;
}

// JpegScanStart has already checked each segment up to scan, so this walk needs no bounds checks
// of its own. 0 can mean "none" because SOI stands there.
std::size_t JpegFrameMarker(const std::string& jpeg) {
  const std::size_t scan = JpegScanStart(jpeg);
  if (scan == 0) return 0;
  std::size_t at = 2;
  while (at < scan) {
    const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
    if (marker >= 0xC0 && marker <= 0xC2) return at;
    at += 2 + Be16(jpeg, at + 2);
  }
  return 0;
}

// With a scan starting at 600 in 10600 bytes the cut falls at 5600. Without a readable scan start,
// half of all the bytes are kept.
std::string TruncatedJpeg(const std::string& jpeg) {
  const std::size_t scan = JpegScanStart(jpeg);
  if (scan == 0) return jpeg.substr(0, jpeg.size() / 2);
  return jpeg.substr(0, scan + (jpeg.size() - scan) / 2);
}

std::string CorruptedJpeg(const std::string& jpeg, std::uint64_t noiseSeed) {
  std::string out = jpeg;
  std::size_t scan = JpegScanStart(jpeg);
  if (scan == 0) scan = std::min<std::size_t>(2, jpeg.size());
  // For a scan start of 600 and a size of 3602, data is 3000 and the noise covers 1600 up to, not
  // including, 2600. When data is 0 the loop does not run and the copy stays as it was.
  const std::size_t data = jpeg.size() > scan + 2 ? jpeg.size() - scan - 2 : 0;  // not the EOI
  std::uint64_t state = noiseSeed;
  for (std::size_t i = scan + data / 3; i < scan + data * 2 / 3; ++i) {
    auto b = static_cast<unsigned char>(Mix(state));
    if (b == 0xFF) b = 0x7F;
    out[i] = static_cast<char>(b);
  }
  return out;
}

// Only the announced size changes; the scan data still describes 16 x 16 pixels. Each side has two
// bytes, high one first: 4000 is 0x0FA0, stored as 0F A0. Sides above 65535 would lose their upper
// bits.
std::string GiantJpeg(int width, int height) {
  std::vector<std::uint32_t> pixels(16 * 16, 0x808080u);
  std::string jpeg;
  EncodeJpegData(16, 16, pixels.data(), 75, jpeg);
  const std::size_t frame = JpegFrameMarker(jpeg);
  if (frame == 0) return jpeg;
  // FF Cn, length (2), precision (1), height (2), width (2).
  jpeg[frame + 5] = static_cast<char>((height >> 8) & 0xFF);
  jpeg[frame + 6] = static_cast<char>(height & 0xFF);
  jpeg[frame + 7] = static_cast<char>((width >> 8) & 0xFF);
  jpeg[frame + 8] = static_cast<char>(width & 0xFF);
  return jpeg;
}

// scans is the total wanted, including those libjpeg writes itself; a smaller number leaves them
// all in place.
std::string ScanBombJpeg(int width, int height, int scans) {
  // A small grey picture in libjpeg's own progression.
  constexpr int kSide = 16;
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);  // a fixed valid picture: no error to expect
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Given a null buffer, libjpeg allocates one and may replace it as it grows, so buffer and size
  // are final only after jpeg_finish_compress, and the buffer is ours to free.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = kSide;
  cinfo.image_height = kSide;
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  // Must follow jpeg_set_defaults, which would reset the scan script.
  jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(kSide, 128);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string jpeg(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);

  // Walk the segments: where each scan's tables start, where its data ends.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(jpeg[i]); };
  std::size_t pos = 2, lastScanStart = 0, previousScanEnd = 0, eoi = 0;
  int found = 0;
  while (pos + 2 <= jpeg.size() && byte(pos) == 0xFF) {
    const unsigned char marker = byte(pos + 1);
    if (marker == 0xD9) {
      eoi = pos;
      break;
    }
    if (pos + 4 > jpeg.size()) break;
    const std::size_t length = (static_cast<std::size_t>(byte(pos + 2)) << 8) | byte(pos + 3);
    if (marker != 0xDA) {
      pos += 2 + length;
      continue;
    }
    ++found;
    // A scan's tables stand between the end of the scan before it and its SOS, so a copy starting
    // there brings its own tables along.
    lastScanStart = previousScanEnd;
    std::size_t q = pos + 2 + length;
    // Inside scan data FF 00 is a stuffed byte and FF D0 to FF D7 are restart markers; an FF
    // followed by anything else ends the scan.
    while (q + 1 < jpeg.size() &&
           !(byte(q) == 0xFF && byte(q + 1) != 0 && (byte(q + 1) < 0xD0 || byte(q + 1) > 0xD7)))
      ++q;
    previousScanEnd = pos = q;
  }
  // With a single scan there is no earlier scan end to mark where the tables start, so the picture
  // is returned as encoded.
  if (eoi == 0 || found < 2 || lastScanStart == 0) return jpeg;
  const std::string lastScan = jpeg.substr(lastScanStart, eoi - lastScanStart);
  std::string bomb = jpeg.substr(0, eoi);
  // If 6 scans were found and 100 are wanted, 94 copies go in before the EOI.
  const auto copies = static_cast<std::size_t>(std::max(scans - found, 0));
  bomb.reserve(bomb.size() + lastScan.size() * copies + 2);
  for (int n = found; n < scans; ++n) bomb += lastScan;
  bomb += jpeg.substr(eoi);

  const std::size_t frame = JpegFrameMarker(bomb);
  if (frame == 0) return bomb;
  bomb[frame + 5] = static_cast<char>((height >> 8) & 0xFF);
  bomb[frame + 6] = static_cast<char>(height & 0xFF);
  bomb[frame + 7] = static_cast<char>((width >> 8) & 0xFF);
  bomb[frame + 8] = static_cast<char>(width & 0xFF);
  return bomb;
}

}  // namespace qfb::demo
