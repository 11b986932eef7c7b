/*
 * Computes a window's frame position and client size from plain rectangles, without touching a
 * window.
 */
#include "ui/common/WindowPlace.h"

#include <algorithm>

namespace qfb {

TWindowPlace PlaceOnScreen(const QRect& screen, const QRect& available, const QMargins& frame,
                           int clientWidth, int minHeight) {
  const QRect area = available.isValid() ? available : screen;
  // With an area 1080 high that equals the screen and a frame of 30 above and 5 below, the client
  // height is 1080 - 32 - 35 = 1013.
  const int keepFree = area == screen ? 32 : 0;
  const int frameWidth = clientWidth + frame.left() + frame.right();
  TWindowPlace p;
  // Wider than the screen: the left edge stays on it.
  p.FramePos = QPoint(area.x() + std::max(0, (area.width() - frameWidth) / 2), area.y());
  p.ClientSize = QSize(
      clientWidth, std::max(minHeight, area.height() - keepFree - frame.top() - frame.bottom()));
  return p;
}

}  // namespace qfb
