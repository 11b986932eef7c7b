#pragma once
#include <cstdint>

#include "text/TextTools.h"

namespace qfb {

// The progress gauge of a download, drawn by the window that owns it.
class IProgressSink {
 public:
  virtual ~IProgressSink() = default;
  // Bar colour and maximum; the position goes back to 0 when reset; shown.
  virtual void StartProgress(TColour colour, std::int64_t maximum, bool reset) = 0;
  virtual void StepProgress(std::int64_t position) = 0;
  virtual void HideProgress() = 0;
};

}  // namespace qfb
