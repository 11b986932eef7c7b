#pragma once
// The one way a window fetches: the session's page runner with the window's
// gauge, the Escape question, the busy pointer and the error box.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/FetchPage.h"
#include "session/PageRunner.h"

class QMessageBox;
class QProgressBar;
class QWidget;

namespace qfb {

// The vertical gauge of a long operation, coloured per call. A download
// steps it once per block, tens of thousands of times on a huge board: the
// bar takes the newest position at most once per kStepMs, and repaints only
// when that moves it on screen.
class TGaugeSink final : public IProgressSink {
 public:
  static constexpr int kStepMs = 33;  // 30 times a second

  // clock: milliseconds, steady; tests give their own.
  explicit TGaugeSink(QProgressBar* gauge, std::function<std::int64_t()> clock = nullptr);
  void StartProgress(TColour colour, std::int64_t maximum, bool reset) override;
  void StepProgress(std::int64_t position) override;
  void HideProgress() override;

 private:
  void Apply();
  std::int64_t Now() const;
  QProgressBar* Gauge_;
  std::function<std::int64_t()> Clock_;
  QTimer Later_;              // brings the newest position when none may go now
  int Pending_ = -1;          // a position the bar has not taken yet
  std::int64_t Applied_ = 0;  // when the bar last took one
  bool AppliedOnce_ = false;
  double Scale_ = 1;  // maxima beyond int range are scaled down
};

// While a download runs on its worker and the window's thread turns its
// event loop, the user's clicks, keys and wheel turns are held and given
// back, in order, once it ends; Escape asks whether to stop ("Interrompre le
// téléchargement ?") in a box that does not block; closing a window (the
// Quitter button, its Alt+Q, the window's own close) stops the download at
// once and closes the window after it.
class TDownloadWatch final : public QObject {
  Q_OBJECT
 public:
  // onAbort runs when the download must stop (the user said "Oui", or a
  // window is closing); onQuestion(true) while the question is on screen.
  TDownloadWatch(QWidget* window, std::function<void()> onAbort,
                 std::function<void(bool)> onQuestion = nullptr);
  ~TDownloadWatch() override;  // gives back what was held

  // The download must stop.
  bool Stopped() const { return Aborted_; }
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct THeld {
    QPointer<QObject> Target;
    std::unique_ptr<QEvent> Event;
  };
  bool IsQuitClick(QObject* watched, QEvent* event) const;
  void Abort();
  void Ask();
  void Answered(bool yes);

  QPointer<QWidget> Window_;
  // The window's "btQuitter": its clicks and shortcut go through.
  QPointer<QWidget> QuitButton_;
  std::function<void()> OnAbort_;
  std::function<void(bool)> OnQuestion_;
  QPointer<QMessageBox> Question_;
  std::vector<THeld> Held_;
  std::vector<QPointer<QObject>> ToClose_;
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

// The page runner of a window: its gauge, its input held while a download
// runs and Escape, the busy pointer, and a box for a file that could not be
// written, once the input is the user's again.
class TFetchRunner final : public TPageRunner {
  Q_OBJECT
 public:
  // window: where Escape is watched and errors are reported; gauge: the
  // window's progress bar.
  TFetchRunner(QWidget* window, const TMainState& state, QProgressBar* gauge);
  ~TFetchRunner() override;

 protected:
  void WatchInput(std::function<void()> abort, std::function<void(bool)> asking) override;
  void EndWatch() override;
  void ShowBusy(bool on) override;

 private:
  QWidget* Window_;
  std::unique_ptr<TDownloadWatch> Watch_;
};

}  // namespace qfb
