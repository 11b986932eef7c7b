/*
 * Shrinks by a box average: each new pixel takes the mean of a rectangle of source pixels. The
 * rectangles tile the source without gap or overlap, so every source pixel weighs in exactly once.
 */
#include "image/ImageShrink.h"

#include <algorithm>
#include <vector>

namespace qfb {

TDecodedImage ShrinkImage(const TDecodedImage& image, int w, int h) {
  // This must come before the clamps: an empty image may have sides of 0, and std::clamp needs its
  // upper bound to be no less than 1.
  if (image.Empty()) return image;
  w = std::clamp(w, 1, image.Width);
  h = std::clamp(h, 1, image.Height);
  if (w == image.Width && h == image.Height) return image;
  TDecodedImage out;
  out.Width = w;
  out.Height = h;
  // The pixels are already turned, so this value only travels along; nothing is rotated here.
  out.Orientation = image.Orientation;
  out.ProfileName = image.ProfileName;
  out.ProfileProblem = image.ProfileProblem;
  out.Pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  // Source columns [x0, x1) of each new column, the same for every row.
  std::vector<int> cols(static_cast<std::size_t>(w) + 1);
  // Width 10 to 3 gives the bounds 0, 3, 6, 10, so columns of 3, 3 and 4. As w never exceeds the
  // source width, no range is empty.
  for (int x = 0; x <= w; ++x)
    cols[x] = static_cast<int>(static_cast<std::int64_t>(x) * image.Width / w);
  std::vector<std::uint64_t> sum(static_cast<std::size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    const int y0 = static_cast<int>(static_cast<std::int64_t>(y) * image.Height / h);
    const int y1 = static_cast<int>(static_cast<std::int64_t>(y + 1) * image.Height / h);
    std::fill(sum.begin(), sum.end(), 0);
    for (int sy = y0; sy < y1; ++sy)
      for (int x = 0; x < w; ++x)
        for (int sx = cols[x]; sx < cols[x + 1]; ++sx) {
          const std::uint32_t p = image.At(sx, sy);
          sum[3 * x] += (p >> 16) & 0xFF;
          sum[3 * x + 1] += (p >> 8) & 0xFF;
          sum[3 * x + 2] += p & 0xFF;
        }
    for (int x = 0; x < w; ++x) {
      // At least 1, since both ranges hold a pixel; adding n / 2 rounds the mean to nearest.
      const std::uint64_t n = static_cast<std::uint64_t>(y1 - y0) * (cols[x + 1] - cols[x]);
      const auto avg = [n](std::uint64_t s) { return static_cast<std::uint32_t>((s + n / 2) / n); };
      out.Pixels[static_cast<std::size_t>(y) * w + x] =
          0xFF000000u | (avg(sum[3 * x]) << 16) | (avg(sum[3 * x + 1]) << 8) | avg(sum[3 * x + 2]);
    }
  }
  return out;
}

}  // namespace qfb
