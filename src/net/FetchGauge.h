#pragma once
#include <algorithm>
#include <cstdint>

#include "net/FetchPage.h"

namespace qfb {

// The gauge of one fetch: its scale widens when the bytes outgrow it, so a
// page longer than foreseen never sits at full while it still comes.
class TFetchGauge final {
 public:
  TFetchGauge(IProgressSink* gauge, TColour colour) : gauge_(gauge), colour_(colour) {}
  ~TFetchGauge() { Hide(); }
  void Start(std::int64_t maximum, bool reset) {
    if (!gauge_) return;
    maximum_ = maximum;
    gauge_->StartProgress(colour_, maximum, reset);
    shown_ = true;
  }
  void Step(std::int64_t position) {
    if (!gauge_) return;
    if (position > maximum_) {
      maximum_ = std::max<std::int64_t>(2 * position, 1);
      gauge_->StartProgress(colour_, maximum_, false);
    }
    gauge_->StepProgress(position);
  }
  void Hide() {
    if (shown_) gauge_->HideProgress();
    shown_ = false;
  }

 private:
  IProgressSink* gauge_;
  TColour colour_;
  std::int64_t maximum_ = 0;
  bool shown_ = false;
};

}  // namespace qfb
