#pragma once
// Where a window of a fixed width goes on the screen, its frame included.
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace qfb {

struct TWindowPlace {
  QPoint FramePos;   // top left of the frame (the title bar's corner)
  QSize ClientSize;  // the inside
};

// At the top of the free area of the screen, centred across, as tall as the
// area allows (at least minHeight), the frame included. A screen that tells
// of no panel (free area = whole screen) keeps the 32 pixels of a task bar
// free at the bottom.
TWindowPlace PlaceOnScreen(const QRect& screen, const QRect& available, const QMargins& frame,
                           int clientWidth, int minHeight);

}  // namespace qfb
