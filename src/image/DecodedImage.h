#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qfb {

// One decoded picture: Width x Height pixels, rows top to bottom, each pixel
// a 32-bit 0xFFRRGGBB in host order, a row being Width * 4 bytes. This is
// QImage::Format_RGB32, so the UI can wrap Pixels without a copy.
struct TDecodedImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;
  int Orientation = 1;         // the EXIF orientation, already applied
  std::string ProfileName;     // the embedded profile the colours went through
  std::string ProfileProblem;  // why an embedded profile was not used (French)

  bool Empty() const { return Pixels.empty(); }
  std::uint32_t At(int x, int y) const {
    return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                  static_cast<std::size_t>(x)];
  }
  int BytesPerLine() const { return Width * 4; }
};

}  // namespace qfb
