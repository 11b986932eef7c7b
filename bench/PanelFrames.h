#pragma once
// The message panel scrolled from where it stands to its end with Page Down,
// as a user reads: each key's handling and paint is one frame.
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>
#include <chrono>

namespace qfb::bench {

struct TFrames {
  int Count = 0;
  int Slow = 0;  // over 16 ms
  double LongestMs = 0;
};

inline TFrames PageDownToEnd(QAbstractScrollArea* panel) {
  using Clock = std::chrono::steady_clock;
  TFrames f;
  QScrollBar* bar = panel->verticalScrollBar();
  for (int guard = 0; bar->value() < bar->maximum() && guard < 100000; ++guard) {
    const auto f0 = Clock::now();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &down);
    QCoreApplication::processEvents();
    panel->viewport()->repaint();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - f0).count();
    f.LongestMs = std::max(f.LongestMs, ms);
    f.Slow += ms > 16;
    ++f.Count;
  }
  return f;
}

}  // namespace qfb::bench
