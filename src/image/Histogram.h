#pragma once
// The histogram of a picture as photographers read it: luminance and each
// of red, green and blue, 256 levels, with the share of pixels clipped at
// either end.
#include <array>
#include <cstddef>
#include <cstdint>

namespace qfb {

struct THistogram {
  std::array<std::uint32_t, 256> Luma{}, Red{}, Green{}, Blue{};
  std::uint64_t Pixels = 0;

  // Pixels with a channel at 0 (shadows) or at 255 (highlights), as a
  // share of all of them.
  double ClippedShadows = 0;
  double ClippedHighlights = 0;
  // The largest count of any level of any channel: the scale of a drawing.
  std::uint32_t Peak() const;
};

// Of count pixels of 0xXXRRGGBB. Luminance weighs the channels as sRGB
// does (Rec. 709).
THistogram ComputeHistogram(const std::uint32_t* pixels, std::size_t count);

// Past this share, clipping is worth a mark: a few specular highlights or a
// black frame line are not.
inline constexpr double kClippedMark = 0.005;

}  // namespace qfb
