#pragma once
// What a download needs from the window: the gauge, the Escape key, the
// busy pointer.
#include <QObject>
#include <QPointer>
#include <functional>

#include "net/FetchPage.h"

class QProgressBar;
class QWidget;

namespace qfb {

// The vertical gauge of a long operation, coloured per call.
class TGaugeSink final : public IProgressSink {
 public:
  explicit TGaugeSink(QProgressBar* gauge) : Gauge_(gauge) {}
  void StartProgress(TColour colour, std::int64_t maximum, bool reset) override;
  void StepProgress(std::int64_t position) override;
  void HideProgress() override;

 private:
  void Repaint();
  QProgressBar* Gauge_;
  double Scale_ = 1;  // maxima beyond int range are scaled down
};

// While a download runs, user input is swallowed; Escape asks whether to
// stop ("Interrompre le téléchargement ?").
class TDownloadWatch final : public QObject {
  Q_OBJECT
 public:
  // onAbort runs when the user confirms (the image loader is asked to stop).
  TDownloadWatch(QWidget* window, std::function<void()> onAbort);
  ~TDownloadWatch() override;

  // Runs pending events once; true when the download must stop.
  bool CheckAbort();
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> Window_;
  std::function<void()> OnAbort_;
  bool EscapePending_ = false;
  bool Aborted_ = false;
};

// Busy pointer for the whole application while alive.
class TBusyPointer final {
 public:
  TBusyPointer();
  ~TBusyPointer();
  TBusyPointer(const TBusyPointer&) = delete;
  TBusyPointer& operator=(const TBusyPointer&) = delete;
};

}  // namespace qfb
