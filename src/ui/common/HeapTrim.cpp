#include "ui/common/HeapTrim.h"

#include <malloc.h>

namespace qfb {

THeapTrim::THeapTrim(QObject* parent) : QObject(parent) {
#ifdef M_ARENA_MAX
  // Set before the window starts its workers: later threads share these.
  static const bool capped = mallopt(M_ARENA_MAX, kArenas) == 1;
  (void)capped;
#endif
  Timer_.setInterval(kEveryMs);
  Timer_.setTimerType(Qt::VeryCoarseTimer);
  connect(&Timer_, &QTimer::timeout, this, &THeapTrim::Trim);
  Timer_.start();
}

void THeapTrim::Trim() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace qfb
