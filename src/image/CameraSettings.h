#pragma once
// The camera settings a picture carries in its EXIF block, read with
// libexif, and the one line the viewer shows of them.
//
// Whatever the bytes, reading never crashes and never trusts a value: a
// field of the wrong type, too short, with a zero denominator or out of any
// camera's range counts as missing. Texts are Windows-1252, stripped of
// control characters and cut to a sensible length.
#include <cstddef>
#include <string>

namespace qfb {

// Only the first bytes of a file are read: the EXIF block sits in the APP1
// segment at the start of a JPEG, and a segment holds at most 64 KiB.
inline constexpr std::size_t kExifReadBytes = 128 * 1024;

struct TCameraSettings {
  std::string Make;
  std::string Model;
  std::string Lens;
  double FocalLength = 0;  // mm; 0 when not given
  int Focal35 = 0;         // mm, the 35 mm equivalent; 0 when not given
  double FNumber = 0;
  double ExposureTime = 0;  // seconds
  int Iso = 0;
  std::string DateTaken;  // "dd/MM/yyyy HH:mm:ss", empty when not given

  bool Empty() const;
};

// The settings of a JPEG (or of a bare "Exif\0\0" block) held in memory; all
// empty when it carries none.
TCameraSettings ReadCameraSettings(const void* data, std::size_t size);
// The same from the first kExifReadBytes of a file; empty when the file
// cannot be read.
TCameraSettings ReadCameraSettingsFile(const std::string& path);

// "Canon EOS 40D \xB7 EF-S 17-85mm \xB7 50 mm (\xE9q. 24x36 : 80 mm) \xB7 f/5,6 \xB7
// 1/250 s \xB7 ISO 400 \xB7 13/12/2007 10:24:31": what is given, in that order;
// empty when nothing is.
std::string CameraSettingsLine(const TCameraSettings& s);

// Exposure time as photographers write it: "1/250 s" below a quarter of a
// second, "0,3 s", "2 s", "2,5 s" above.
std::string ExposureText(double seconds);

}  // namespace qfb
