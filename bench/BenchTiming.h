#pragma once
// What every UI benchmark times with: the clock, milliseconds between two of
// its points, and the event loop run until a condition holds.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <functional>

namespace qfb::bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// False when the condition still does not hold after ms milliseconds.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 120000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  return true;
}

}  // namespace qfb::bench
