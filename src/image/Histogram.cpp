/*
 * Fills the four level counts and two clipping tallies in a single pass over the pixels, then
 * turns the tallies into shares; Peak later reads only the counts.
 */
#include "image/Histogram.h"

#include <algorithm>

namespace qfb {

std::uint32_t THistogram::Peak() const {
  std::uint32_t peak = 0;
  for (const auto* h : {&Luma, &Red, &Green, &Blue})
    peak = std::max(peak, *std::max_element(h->begin(), h->end()));
  return peak;
}

THistogram ComputeHistogram(const std::uint32_t* pixels, std::size_t count) {
  THistogram h;
  if (!pixels) return h;
  std::uint64_t shadows = 0, highlights = 0;
  for (std::size_t n = 0; n < count; ++n) {
    const std::uint32_t p = pixels[n];
    const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    ++h.Red[r];
    ++h.Green[g];
    ++h.Blue[b];
    // 0.2126, 0.7152, 0.0722 in 256ths, summing to 256.
    ++h.Luma[(54 * r + 183 * g + 19 * b + 128) >> 8];
    // A pixel counts once however many of its channels are at the limit; pure red, 0xFF0000, adds
    // one to both tallies.
    shadows += r == 0 || g == 0 || b == 0;
    highlights += r == 255 || g == 255 || b == 255;
  }
  h.Pixels = count;
  // With no pixels the shares keep their 0 instead of becoming 0 / 0.
  if (count > 0) {
    h.ClippedShadows = static_cast<double>(shadows) / static_cast<double>(count);
    h.ClippedHighlights = static_cast<double>(highlights) / static_cast<double>(count);
  }
  return h;
}

}  // namespace qfb
