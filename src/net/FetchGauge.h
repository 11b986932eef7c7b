#pragma once
#include <algorithm>
#include <cstdint>

#include "net/ProgressSink.h"

namespace qfb {

// The gauge of one fetch: its scale widens when the bytes outgrow it, so a
// page longer than foreseen never sits at full while it still comes.
class TFetchGauge final {
 public:
  TFetchGauge(IProgressSink* gauge, TColour colour) : Gauge_(gauge), Colour_(colour) {}
  ~TFetchGauge() { Hide(); }
  void Start(std::int64_t maximum, bool reset) {
    if (!Gauge_) return;
    Maximum_ = maximum;
    Gauge_->StartProgress(Colour_, maximum, reset);
    Shown_ = true;
  }
  void Step(std::int64_t position) {
    if (!Gauge_) return;
    if (position > Maximum_) {
      Maximum_ = std::max<std::int64_t>(2 * position, 1);
      Gauge_->StartProgress(Colour_, Maximum_, false);
    }
    Gauge_->StepProgress(position);
  }
  void Hide() {
    if (Shown_) Gauge_->HideProgress();
    Shown_ = false;
  }

 private:
  IProgressSink* Gauge_;
  TColour Colour_;
  std::int64_t Maximum_ = 0;
  bool Shown_ = false;
};

}  // namespace qfb
