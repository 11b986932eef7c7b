#pragma once
// The foreground fetch of the reading session, with no window: the worker
// thread of its download, the step after it (a board's parse), the count of
// downloads in progress, the last result, the disk errors to say, and the
// random source that picks local samples. What a window adds (the gauge it
// draws, the input held and Escape, the busy pointer, the error box) comes
// through the hooks below.
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/FetchPage.h"

namespace qfb {

class TMainState;
class TQueuedSink;

class TPageRunner : public QObject {
  Q_OBJECT
 public:
  using TDone = std::function<void(const TFetchResult&)>;

  // gauge: shows a download's and a parse's progress; may be null.
  TPageRunner(const TMainState& state, std::unique_ptr<IProgressSink> gauge);
  ~TPageRunner() override;  // stops the download and waits for its worker

  // The foreground download: it runs on the runner's worker while the
  // caller's thread goes back to its event loop, with the request's gauge
  // (the runner's, Gauge(), or none); onAbort runs when it must stop. done
  // gets the result on the caller's thread, then Finished() is emitted. The
  // local samples are read at once, done included: no network, nothing to
  // wait for. A start during a download waits for its end. A file that
  // could not be written is said (ErrorToSay), once for each kind of disk
  // error; other failures are the caller's to say.
  void Start(TFetchRequest req, std::function<void()> onAbort, TDone done);
  // The last step of a navigation, run on a worker once its download has
  // ended (a board's parse): the gauge in colour shows its progress, the
  // caller's thread turns its event loop and no input is held. It counts as
  // foreground work (Downloading, WhenIdle) until the closure work returns
  // has run on the caller's thread. A newer Start or StartWork supersedes
  // it: stop turns true and what it returns is dropped. Local mode runs it
  // at once, as it reads its samples.
  using TProgress = std::function<void(std::int64_t done, std::int64_t total)>;
  using TWork =
      std::function<std::function<void()>(const std::atomic<bool>& stop, const TProgress& step)>;
  void StartWork(TColour colour, TWork work);
  // f runs once no foreground download is left: now, or after the last one.
  void WhenIdle(std::function<void()> f);

  // The error report of a fetch made elsewhere (a picture worker).
  void Report(const TFetchResult& r);

  IProgressSink* Gauge() const { return Gauge_.get(); }
  // A foreground download is running (or being read).
  int Downloading() const { return Downloading_ + (Work_ ? 1 : 0); }
  // A download proper, not the step after it.
  bool Transferring() const { return Downloading_ > 0; }
  std::optional<TFetchCode> LastResult() const { return LastResult_; }
  // The last download of Start ended because it was stopped.
  bool LastStopped() const { return LastStopped_; }

  // The busy pointer while alive, for work on the caller's thread.
  class TBusy {
   public:
    explicit TBusy(TPageRunner& runner) : Runner_(runner) { Runner_.ShowBusy(true); }
    ~TBusy() { Runner_.ShowBusy(false); }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

   private:
    TPageRunner& Runner_;
  };

  // 0 .. n-1, for the choice of a local sample, from the program's one
  // random source.
  static int RandomSample(int n);
  // Tests: a repeatable choice.
  static void Seed(unsigned seed);

 signals:
  // A foreground download has ended and its done has run.
  void Finished();
  // A file could not be written: the text to show the user.
  void ErrorToSay(const QString& text);

 protected:
  // A download starts on the worker: a window holds its input from now and
  // calls abort when the user stops it; asking(true) while the user is asked
  // whether to stop (the download stands still meanwhile).
  virtual void WatchInput(std::function<void()> abort, std::function<void(bool)> asking);
  // The download ended: what was held goes back, before anything is said.
  virtual void EndWatch();
  // The busy pointer of a download being written or read.
  virtual void ShowBusy(bool on);
  // Stops the download and the step after it and waits for their workers;
  // a window's runner calls it before it takes its own parts down.
  void StopWorkers();
  // Busy pointers shown and not yet taken back.
  int BusyShown() const { return BusyShown_; }
  void TakeBackBusy();

 private:
  TFetchContext Context() const;
  void Finish(const TFetchResult& r);
  void RunIdle();
  void SupersedeWork();
  void Busy(bool on);

  const TMainState& State_;
  std::unique_ptr<IProgressSink> Gauge_;
  // The download under way: its worker, the flags it reads, the gauge calls
  // it queues, and what to do with its result.
  std::thread Worker_;
  std::atomic<bool> Stop_{false};
  std::atomic<bool> Asking_{false};
  std::unique_ptr<TQueuedSink> QueuedGauge_;
  std::function<void()> OnAbort_;
  TDone Done_;
  bool Stopped_ = false;
  int BusyShown_ = 0;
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
