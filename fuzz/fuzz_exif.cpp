// Camera settings of downloaded pictures: any bytes read through libexif
// without fault, from memory and from a file's head alike; the line shown
// stays one short line of printable Windows-1252.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "FuzzCheck.h"
#include "image/CameraSettings.h"

namespace {

using namespace qfb;
using fuzz::ScratchPath;
using fuzz::WriteScratch;

void CheckText(const std::string& s, std::size_t most) {
  QFB_FUZZ_CHECK(s.size() <= most);
  for (char c : s) QFB_FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TCameraSettings s = ReadCameraSettings(data, size);
  for (const std::string* t : {&s.Make, &s.Model, &s.Lens}) CheckText(*t, 64);
  CheckText(s.DateTaken, 19);
  QFB_FUZZ_CHECK(s.FocalLength >= 0 && s.FNumber >= 0 && s.ExposureTime >= 0);
  QFB_FUZZ_CHECK(s.Focal35 >= 0 && s.Iso >= 0);
  const std::string line = CameraSettingsLine(s);
  CheckText(line, 400);
  QFB_FUZZ_CHECK(line.empty() == s.Empty());

  if (!WriteScratch(data, size)) return 0;
  QFB_FUZZ_CHECK(CameraSettingsLine(ReadCameraSettingsFile(ScratchPath())) == line);
  return 0;
}
