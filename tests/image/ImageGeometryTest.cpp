#include "image/ImageGeometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

namespace qfb {

void PrintTo(const TSize& s, std::ostream* os) { *os << s.Width << " x " << s.Height; }
void PrintTo(const TPoint& p, std::ostream* os) { *os << "(" << p.X << ", " << p.Y << ")"; }

namespace {

TEST(ImageGeometry, RoundHalfEven) {
  struct {
    std::int64_t Num, Den, Want;
  } const cases[] = {{1, 2, 0},   {3, 2, 2},         {5, 2, 2},  {7, 2, 4},   {299, 2, 150},
                     {10, 3, 3},  {11, 3, 4},        {-1, 2, 0}, {-3, 2, -2}, {-7, 3, -2},
                     {-8, 3, -3}, {20000, 201, 100}, {0, 7, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(RoundHalfEven(c.Num, c.Den), c.Want) << c.Num << " / " << c.Den;
}

TEST(ImageGeometry, ThumbnailSize) {
  struct {
    int W, H, M;
    TSize Want;
  } const cases[] = {
      {400, 300, 200, {200, 150}}, {300, 400, 200, {150, 200}},
      {400, 400, 200, {200, 200}}, {120, 80, 200, {120, 80}},
      {200, 200, 200, {200, 200}},  // at the limit: unchanged
      {201, 100, 200, {200, 100}},  // 99.5 rounds to the even 100
      {400, 1, 200, {200, 1}},      // 0.5 would be 0: a strip keeps one pixel
      {100000, 10, 120, {120, 1}}, {400, 3, 200, {200, 2}},  // 1.5 -> 2
      {400, 5, 200, {200, 2}},                               // 2.5 -> 2
      {5, 400, 200, {2, 200}},     {480, 360, 60, {60, 45}},
      {120, 300, 360, {120, 300}}, {100, 250, 200, {80, 200}},
      {0, 0, 200, {0, 0}},         {10, 10, -40, {0, 0}},  // a negative limit counts as 0
  };
  for (const auto& c : cases)
    EXPECT_EQ(ThumbnailSize(c.W, c.H, c.M), c.Want) << c.W << " x " << c.H << " M " << c.M;
}

TEST(ImageGeometry, PlaceInCell) {
  struct {
    int W, H, K, BoxWidth;
    TPoint Want;
  } const cases[] = {
      {200, 150, 0, 880, {10, 35}},  {150, 200, 0, 880, {35, 10}},
      {120, 80, 0, 880, {50, 70}},   {200, 200, 5, 660, {450, 230}},  // 3 across: row 1, column 2
      {200, 200, 3, 880, {670, 10}},                               // 4 across: still the first row
      {200, 200, 4, 880, {10, 230}}, {121, 81, 0, 220, {49, 69}},  // halves truncated
      {200, 200, 2, 100, {10, 450}},  // narrower than a cell: one across
      {200, 200, 1, 0, {10, 230}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PlaceInCell(c.W, c.H, c.K, c.BoxWidth, 200), c.Want)
        << c.W << " x " << c.H << " k " << c.K << " box " << c.BoxWidth;
}

TEST(ImageGeometry, ImageBoxSize) {
  struct {
    int Count, Available, M;
    TSize Want;
  } const cases[] = {
      {12, 1000, 200, {880, 660}}, {9, 500, 200, {440, 1100}},
      {3, 1000, 200, {660, 220}},                              // all in one row
      {4, 880, 200, {880, 220}},                               // exactly fits
      {5, 880, 200, {880, 440}},   {1, 100, 200, {220, 220}},  // never fewer than one cell across
      {3, 100, 200, {220, 660}},   {3, -50, 200, {220, 660}},
      {7, 300, 60, {240, 240}},                               // cells of 80: 3 across, 3 rows
      {6, 300, 60, {240, 160}},    {2, 100, -100, {40, 20}},  // a negative limit: cells of 20
  };
  for (const auto& c : cases)
    EXPECT_EQ(ImageBoxSize(c.Count, c.Available, c.M), c.Want)
        << c.Count << " in " << c.Available << " M " << c.M;
  EXPECT_EQ(ImageCellSize(200), 220);
}

TEST(ImageGeometry, PlaceholderLabelPos) {
  EXPECT_EQ(PlaceholderLabelPos(61, 13, 200), (TPoint{69, 93}));
  EXPECT_EQ(PlaceholderLabelPos(240, 13, 200), (TPoint{-20, 93}));  // wider than the cell
  EXPECT_EQ(PlaceholderLabelPos(241, 13, 200), (TPoint{-20, 93}));  // truncated toward zero
}

// The window sits exactly around its picture: no strip beside it, the
// caption's width kept, the bar under it counted.
TEST(ImageGeometry, ViewerLayout) {
  struct {
    int w, h, minW;
    bool full;
    TViewerLayout layout;
  } cases[] = {
      {300, 200, 0, false, {{300, 228}, {300, 200}}},        // smaller than the screen
      {300, 200, 500, false, {{500, 228}, {300, 200}}},      // the caption is wider
      {300, 200, 5000, false, {{1920, 228}, {300, 200}}},    // never past the screen
      {1920, 1052, 0, false, {{1920, 1080}, {1920, 1052}}},  // just fits
      {3000, 2000, 0, false, {{1578, 1080}, {1578, 1052}}},  // fitted by its height
      {4000, 1000, 0, false, {{1920, 508}, {1920, 480}}},    // fitted by its width
      {3000, 2000, 0, true, {{1920, 1080}, {3000, 2000}}},   // full size scrolls
      {300, 200, 0, true, {{300, 228}, {300, 200}}},         // full size of a small one
      {100000, 1, 0, false, {{1920, 29}, {1920, 1}}},        // a line stays one pixel high
      {0, 0, 0, false, {{1, 29}, {1, 1}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ViewerLayout(c.w, c.h, 1920, 1080, 28, c.minW, c.full), c.layout)
        << c.w << "x" << c.h << " " << c.minW << " " << c.full;
}

TEST(ImageGeometry, AuthorLabelOffset) {
  struct {
    int W, Want;
  } const cases[] = {{0, 0}, {10, 12}, {50, 62}, {100, 123}, {150, 184}, {250, 308}, {37, 46}};
  for (const auto& c : cases) EXPECT_EQ(AuthorLabelOffset(c.W), c.Want) << c.W;
}

}  // namespace
}  // namespace qfb
