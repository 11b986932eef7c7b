#pragma once
// The one way a window fetches: the fetch context from the settings, the
// worker thread of its foreground download, the gauge, the Escape question,
// the busy pointer, the count of downloads in progress, the last result, the
// error report, and the random source that picks local samples; and the
// gauge, the download watch and the busy pointer it runs with.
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

class TMainState;
class TQueuedSink;

class TFetchRunner final : public QObject {
  Q_OBJECT
 public:
  using TDone = std::function<void(const TFetchResult&)>;

  // window: where Escape is watched and errors are reported; gauge: the
  // window's progress bar.
  TFetchRunner(QWidget* window, const TMainState& state, QProgressBar* gauge);
  ~TFetchRunner() override;  // stops the download and waits for its worker

  // The foreground download: it runs on the runner's worker while the
  // window's thread goes back to its event loop, with the request's gauge
  // (the runner's, Gauge(), or none) and Escape; onAbort runs when it must
  // stop. done gets the result on the window's thread, then Finished() is
  // emitted. The local samples are read at once, done included: no network,
  // nothing to wait for. A start during a download waits for its end. A
  // file that could not be written is reported in a box, once the input is
  // the user's again; other failures are the caller's to say.
  void Start(TFetchRequest req, std::function<void()> onAbort, TDone done);
  // The last step of a navigation, run on a worker once its download has
  // ended (a board's parse): the gauge in colour shows its progress, the
  // window's thread turns its event loop and no input is held. It counts as
  // foreground work (Downloading, WhenIdle) until the closure work returns
  // has run on the window's thread. A newer Start or StartWork supersedes
  // it: stop turns true and what it returns is dropped. Local mode runs it
  // at once, as it reads its samples.
  using TProgress = std::function<void(std::int64_t done, std::int64_t total)>;
  using TWork =
      std::function<std::function<void()>(const std::atomic<bool>& stop, const TProgress& step)>;
  void StartWork(TColour colour, TWork work);
  // f runs once no foreground download is left: now, or after the last one.
  void WhenIdle(std::function<void()> f);

  // The error report of a fetch made elsewhere (a picture worker):
  // a box for a file that could not be written, once for each kind of disk
  // error (a full disk fails every picture of a discussion).
  void Report(const TFetchResult& r);

  IProgressSink* Gauge() const;
  // A foreground download is running (or being read).
  int Downloading() const { return Downloading_ + (Work_ ? 1 : 0); }
  // A download proper, not the step after it.
  bool Transferring() const { return Downloading_ > 0; }
  std::optional<TFetchCode> LastResult() const { return LastResult_; }
  // The last download of Run ended because it was stopped (Escape and
  // "Oui", or quitting).
  bool LastStopped() const { return LastStopped_; }

  // 0 .. n-1, for the choice of a local sample, from the program's one
  // random source.
  static int RandomSample(int n);
  // Tests: a repeatable choice.
  static void Seed(unsigned seed);

 signals:
  // A foreground download has ended and its done has run.
  void Finished();

 private:
  TFetchContext Context() const;
  void Finish(const TFetchResult& r);
  void RunIdle();
  void SupersedeWork();

  QWidget* Window_;
  const TMainState& State_;
  std::unique_ptr<TGaugeSink> Gauge_;
  // The download under way: its worker, the flags it reads, the input it
  // holds, the gauge calls it queues, and what to do with its result.
  std::thread Worker_;
  std::atomic<bool> Stop_{false};
  std::atomic<bool> Asking_{false};
  std::unique_ptr<TDownloadWatch> Watch_;
  std::unique_ptr<TQueuedSink> QueuedGauge_;
  std::function<void()> OnAbort_;
  TDone Done_;
  bool Stopped_ = false;
  int BusyShown_ = 0;  // busy pointers set by the worker and not yet taken back
  // The step after a download: its worker and its stop flag, shared with
  // the calls it queues; null when none runs.
  struct TWorkState {
    std::atomic<bool> Stop{false};
    bool Started = false;  // its gauge
  };
  std::thread WorkThread_;
  std::shared_ptr<TWorkState> Work_;
  std::vector<std::function<void()>> Idle_;
  int Downloading_ = 0;
  std::optional<TFetchCode> LastResult_;
  bool LastStopped_ = false;
  std::vector<std::string> DiskErrorsShown_;
};

// A disk error's text without the file it names: the same kind of error on
// another file is not said again.
std::string DiskErrorKind(const std::string& errorText);

}  // namespace qfb
