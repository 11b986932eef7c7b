#pragma once

#include <QObject>
#include <QTimer>

namespace qfb {

// Gives back to the system the heap the workers freed. Every page, parse,
// picture batch and check round runs on a thread of its own, and glibc
// gives threads arenas of their own: what they free stays in those arenas,
// scattered between live blocks, and the resident memory of a long session
// climbs although the live heap does not. The arenas are capped once, and
// the free pages of all of them are handed back every little while.
class THeapTrim final : public QObject {
  Q_OBJECT
 public:
  static constexpr int kArenas = 2;
  static constexpr int kEveryMs = 20000;

  explicit THeapTrim(QObject* parent = nullptr);

  // Free pages of every arena back to the system now.
  static void Trim();

 private:
  QTimer Timer_;
};

}  // namespace qfb
