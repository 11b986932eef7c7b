#pragma once
// The pictures of the demo forum, made from their names, and the broken
// forms of a picture that the fault modes serve.
#include <cstdint>
#include <string>
#include <string_view>

namespace qfb::demo {

// FNV-1a of the text, mixed with the seed.
std::uint64_t NameHash(std::string_view text, std::uint32_t seed);

// Side lengths of the picture behind a path: "grand/" pictures are large,
// avatars small and square, the others from thumbnail size to a few hundred
// pixels, landscape or portrait.
struct TPictureSize {
  int Width = 0;
  int Height = 0;
};
TPictureSize PictureSizeFor(std::string_view path, std::uint32_t seed);

// A JPEG of that size: a sky, a horizon and a sun whose colours and places
// come from the path, and for two pictures in three the EXIF block of a
// camera. As cameras and editors do, some portraits are stored lying with an
// EXIF orientation of 6 or 8, and some pictures are saved in Adobe RGB with
// its profile: all show the same picture, upright, in the same colours.
// The same path and seed give the same bytes.
std::string DemoPicture(std::string_view path, std::uint32_t seed);

// How DemoPicture stores the picture of a path.
struct TDemoStorage {
  int Orientation = 1;  // 1, 6 or 8
  bool AdobeRgb = false;
};
TDemoStorage DemoStorageFor(std::string_view path, std::uint32_t seed);
// The picture of path stored as said.
std::string DemoPictureStored(std::string_view path, std::uint32_t seed, TDemoStorage storage);

// The Adobe RGB (1998) profile of the demo pictures, made with littleCMS.
const std::string& AdobeRgbProfile();

// Offset of the first byte of entropy-coded data (just past the first SOS
// segment), or 0 when the markers before it do not hold together.
std::size_t JpegScanStart(const std::string& jpeg);
// Offset of the 0xFF of the first SOF0..SOF2 marker, or 0.
std::size_t JpegFrameMarker(const std::string& jpeg);

// The headers and half the scan data: a picture cut off in transfer.
std::string TruncatedJpeg(const std::string& jpeg);
// The same length and headers, the middle third of the scan data replaced by
// noise (never 0xFF, so no marker appears inside the scan).
std::string CorruptedJpeg(const std::string& jpeg, std::uint64_t noiseSeed);
// A valid small picture whose frame header announces width x height.
std::string GiantJpeg(int width, int height);
// A grey progressive picture announcing width x height in `scans` scans: its
// last scan over and over, a few dozen bytes each, every one of which makes
// a decoder walk the whole picture again.
std::string ScanBombJpeg(int width, int height, int scans);

}  // namespace qfb::demo
