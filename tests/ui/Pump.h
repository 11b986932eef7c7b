#pragma once
// Waiting in UI tests: the event loop runs until a condition holds.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace qfb::test {

// False when the condition still does not hold after ms milliseconds.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 20000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace qfb::test
