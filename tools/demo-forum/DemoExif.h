#pragma once
// EXIF blocks written by hand for the demo forum's pictures and for tests:
// a small TIFF structure (IFD0 and its Exif sub-IFD) in an APP1 segment.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qfb::demo {

// TIFF field types.
inline constexpr std::uint16_t kExifAscii = 2;
inline constexpr std::uint16_t kExifShort = 3;
inline constexpr std::uint16_t kExifLong = 4;
inline constexpr std::uint16_t kExifRational = 5;

// One field: ASCII takes Text (a NUL is added), the others Numbers (two per
// RATIONAL). SubIfd: in the Exif sub-IFD rather than IFD0.
struct TExifField {
  bool SubIfd = false;
  std::uint16_t Tag = 0;
  std::uint16_t Type = kExifAscii;
  std::string Text;
  std::vector<std::uint32_t> Numbers;
};

TExifField ExifText(bool subIfd, std::uint16_t tag, std::string_view text);
TExifField ExifShort(bool subIfd, std::uint16_t tag, std::uint16_t value);
TExifField ExifRational(bool subIfd, std::uint16_t tag, std::uint32_t num, std::uint32_t den);

// "Exif\0\0" and the TIFF structure holding the fields, little- or big-endian.
std::string ExifBlock(const std::vector<TExifField>& fields, bool bigEndian = false);
// The JPEG with block in an APP1 segment right after its SOI marker; the
// JPEG as it is when it does not start with SOI or block is too long.
std::string WithExif(const std::string& jpeg, const std::string& block);

// The settings of a camera of the demo forum: a few bodies and lenses,
// some fields left out; the same hash gives the same block. Empty for about
// a third of the hashes: those pictures carry no EXIF but an orientation
// other than 1, given as the only field then.
std::string DemoExifBlock(std::uint64_t hash, int orientation = 1);

}  // namespace qfb::demo
