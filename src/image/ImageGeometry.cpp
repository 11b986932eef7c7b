/*
 * Integer arithmetic for thumbnails, their cells and the viewer window, with no state kept between
 * calls. A negative M becomes 0 in one helper that the thumbnail and cell functions share, so they
 * agree on the cell side. Scaled sides go through RoundHalfEven, with products taken in 64 bits
 * before the division.
 */
#include "image/ImageGeometry.h"

#include <algorithm>

namespace qfb {

namespace {

constexpr int kCellMargin = 20;  // a cell is M + 20 square

int Thumbnail(int maxLH) { return std::max(maxLH, 0); }

}  // namespace

// Division truncates toward zero, so a negative remainder is first moved to the floor: -5 / 2
// gives q = -2, r = -1, then q = -3, r = 1, a tie on an odd q, hence -2.
std::int64_t RoundHalfEven(std::int64_t num, std::int64_t den) {
  std::int64_t q = num / den;
  std::int64_t r = num % den;
  if (r < 0) {  // floor, so that r is the distance above q
    --q;
    r += den;
  }
  if (2 * r > den || (2 * r == den && q % 2 != 0)) ++q;
  return q;
}

int ImageCellSize(int maxLH) { return Thumbnail(maxLH) + kCellMargin; }

TSize ThumbnailSize(int w, int h, int maxLH) {
  const int m = Thumbnail(maxLH);
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (w <= m && h <= m) return {w, h};
  // A very long strip would round its short side to nothing: one pixel stays.
  const auto side = [m](int a, int b) {
    return static_cast<int>(std::max<std::int64_t>(RoundHalfEven(std::int64_t{m} * a, b), m > 0));
  };
  if (w > h) return {m, side(h, w)};
  return {side(w, h), m};
}

// With M = 100 and a box 300 wide, two cells of 120 fit across; picture 3, 80 x 60, lands at
// column 1, row 1, corner (140, 150). The 10 is half of kCellMargin and must follow it.
TPoint PlaceInCell(int w, int h, int k, int boxWidth, int maxLH) {
  const int m = Thumbnail(maxLH);
  const int cell = ImageCellSize(maxLH);
  const int across = std::max(boxWidth / cell, 1);
  return {(k % across) * cell + 10 + (m - w) / 2, (k / across) * cell + 10 + (m - h) / 2};
}

// Five pictures with M = 100 in 300 pixels give 2 across and 3 rows, so 240 x 360. A count of 0
// gives width 0 but still one cell of height.
TSize ImageBoxSize(int count, int availableWidth, int maxLH) {
  const int cell = ImageCellSize(maxLH);
  if (std::int64_t{count} * cell <= availableWidth) return {count * cell, cell};
  const int across = std::max(availableWidth / cell, 1);
  const int rows = (count + across - 1) / across;
  return {across * cell, rows * cell};
}

TPoint PlaceholderLabelPos(int textWidth, int textHeight, int maxLH) {
  const int m = Thumbnail(maxLH);
  return {(m - textWidth) / 2, (m - textHeight) / 2};
}

// Cross products compare w / availW with h / availH without rounding. For 4000 x 3000 in 1920 x
// 1000, 4000000 < 5760000, so height sets the scale and the picture is shown at 1333 x 1000.
TViewerLayout ViewerLayout(int w, int h, int screenW, int screenH, int barH, int minW,
                           bool fullSize) {
  w = std::max(w, 1);
  h = std::max(h, 1);
  const int availW = std::max(screenW, 1), availH = std::max(screenH - std::max(barH, 0), 1);
  TSize shown{w, h};
  if (!fullSize && (w > availW || h > availH)) {
    // The side that meets its limit first sets the scale.
    if (std::int64_t{w} * availH >= std::int64_t{h} * availW)
      shown = {availW, static_cast<int>(
                           std::max<std::int64_t>(RoundHalfEven(std::int64_t{h} * availW, w), 1))};
    else
      shown = {
          static_cast<int>(std::max<std::int64_t>(RoundHalfEven(std::int64_t{w} * availH, h), 1)),
          availH};
  }
  // The cap at availW comes after minW, so a narrow screen wins over the caption.
  const TSize window{std::min(std::max(shown.Width, minW), availW),
                     std::min(shown.Height, availH) + std::max(barH, 0)};
  return {window, shown};
}

int AuthorLabelOffset(int w) { return static_cast<int>(RoundHalfEven(std::int64_t{w} * 123, 100)); }

}  // namespace qfb
