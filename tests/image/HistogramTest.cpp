/*
 * Fills small buffers with known pixels, runs ComputeHistogram over them and checks the bins, the
 * peak and the clipped shares, down to null and empty input.
 */
#include "image/Histogram.h"

#include <gtest/gtest.h>

#include <vector>

namespace qfb {
namespace {

TEST(Histogram, LevelsLuminanceAndClipping) {
  struct Case {
    std::uint32_t Pixel;
    int Luma;
    bool Shadow, Highlight;
  };
  // Clipping is judged per channel: pure red has one channel at 255 and two at 0, so it counts as
  // highlight and as shadow.
  const Case cases[] = {
      {0x000000, 0, true, false},      {0xFFFFFF, 255, false, true}, {0xFF0000, 54, true, true},
      {0x00FF00, 182, true, true},     {0x0000FF, 19, true, true},   {0x808080, 128, false, false},
      {0xFF808080, 128, false, false},  // the top byte is not a channel
  };
  for (const Case& c : cases) {
    const std::vector<std::uint32_t> px(10, c.Pixel);
    const THistogram h = ComputeHistogram(px.data(), px.size());
    EXPECT_EQ(h.Pixels, 10u);
    EXPECT_EQ(h.Luma[c.Luma], 10u) << std::hex << c.Pixel;
    EXPECT_EQ(h.Red[(c.Pixel >> 16) & 0xFF], 10u);
    EXPECT_EQ(h.Green[(c.Pixel >> 8) & 0xFF], 10u);
    EXPECT_EQ(h.Blue[c.Pixel & 0xFF], 10u);
    EXPECT_EQ(h.ClippedShadows, c.Shadow ? 1.0 : 0.0);
    EXPECT_EQ(h.ClippedHighlights, c.Highlight ? 1.0 : 0.0);
    // Ten equal pixels share one bin in each table, so the peak equals the pixel count.
    EXPECT_EQ(h.Peak(), 10u);
  }
  // Shares of a mixed picture; none at all for no pixels.
  const std::vector<std::uint32_t> mixed = {0x000000, 0x101010, 0x202020, 0xFFFFFF};
  const THistogram h = ComputeHistogram(mixed.data(), mixed.size());
  // One black pixel of four gives 0.25; 0x101010 is dark but not clipped.
  EXPECT_DOUBLE_EQ(h.ClippedShadows, 0.25);
  EXPECT_DOUBLE_EQ(h.ClippedHighlights, 0.25);
  EXPECT_EQ(ComputeHistogram(nullptr, 5).Pixels, 0u);
  EXPECT_EQ(ComputeHistogram(mixed.data(), 0).ClippedShadows, 0.0);
}

}  // namespace
}  // namespace qfb
