#pragma once
// Where the pictures of a message go: thumbnail sizes, their place in the
// square cells of a picture box, the size of that box, and the size of the
// viewer window. M is the largest side of a thumbnail (setting nMaxLHImg);
// a cell is M + 20 pixels square.
#include <cstdint>

namespace qfb {

struct TSize {
  int Width = 0;
  int Height = 0;
  bool operator==(const TSize&) const = default;
};

struct TPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TPoint&) const = default;
};

// The integer nearest to num / den (den > 0), a half going to the even
// neighbour. Exact, where a floating-point quotient could miss a half.
std::int64_t RoundHalfEven(std::int64_t num, std::int64_t den);

// Side of one picture cell. M below 0 (a hand-edited settings file) counts
// as 0, so that a cell is never empty and nothing divides by zero.
int ImageCellSize(int maxLH);

// A w x h picture larger than M on either side shrinks, keeping its
// proportions, until its larger side is M; a smaller one stays as it is.
TSize ThumbnailSize(int w, int h, int maxLH);

// Top-left corner, inside a picture box boxWidth wide, of a w x h thumbnail
// that is picture k: centred in cell (k div c, k mod c), c being the number
// of whole cells across the box (at least one).
TPoint PlaceInCell(int w, int h, int k, int boxWidth, int maxLH);

// Size of the picture box holding `count` cells in `availableWidth` pixels:
// one row when they all fit, else as many whole cells across as fit (at
// least one) and as many rows as needed.
TSize ImageBoxSize(int count, int availableWidth, int maxLH);

// Where a placeholder M x M draws its label of textWidth x textHeight.
TPoint PlaceholderLabelPos(int textWidth, int textHeight, int maxLH);

// The viewer of a w x h picture on a screen of screenW x screenH, with a bar
// barH high under the picture and a caption minW wide: the picture fitted
// within the rest of the screen unless fullSize, the window exactly around
// it (at least minW wide, never past the screen; a full-size picture larger
// than the screen scrolls inside it).
struct TViewerLayout {
  TSize Window;
  TSize Shown;  // the picture as drawn
  bool operator==(const TViewerLayout&) const = default;
};
TViewerLayout ViewerLayout(int w, int h, int screenW, int screenH, int barH, int minW,
                           bool fullSize);

// r of the author label, whose left edge is W - 140 - r for an author name
// w pixels wide: the integer nearest to 1.23 * w, halves to even.
int AuthorLabelOffset(int w);

}  // namespace qfb
