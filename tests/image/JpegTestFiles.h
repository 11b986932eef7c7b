#pragma once
// JPEG streams written straight with libjpeg, in forms our own encoder does
// not produce, and a header walker to patch them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qfb::test {

enum class TJpegKind { Grey, Rgb, ProgressiveRgb, AdobeCmyk, AdobeYcck };

// w x h pixels of 0x00RRGGBB, written in the given kind (grey keeps the
// green channel). CMYK kinds are written as Adobe's tools do: inverted, with
// an Adobe marker. icc, when given, is embedded as the picture's profile;
// fullChroma keeps every pixel's colour (no 4:2:0 subsampling).
std::string WriteJpeg(TJpegKind kind, int w, int h, const std::vector<std::uint32_t>& rgb,
                      int quality = 90, const std::string& icc = {}, bool fullChroma = false);

// Offset of the first byte after the marker 0xFF `code` among the header
// segments, or npos when the header holds no such segment.
std::size_t FindSegment(const std::string& jpeg, unsigned char code);

// Offset of the entropy-coded data that follows the last SOS segment (a
// progressive stream has several scans, each after its own tables).
std::size_t LastScanDataOffset(const std::string& jpeg);

// Writes height and width into the SOF0 (baseline) segment.
void PatchFrameSize(std::string& jpeg, unsigned height, unsigned width);

}  // namespace qfb::test
