#pragma once
// The archive's work off the window's thread: one thread with a connection
// of its own, opened at its first job, doing the jobs in the order given.
// The thread starts with the first job, so that a reader that never
// archives never opens the file. Between jobs, while nothing waits, it may
// do work of its own a step at a time (the index's merging).
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace qfb {

class TArchiveStore;

class TArchiveWorker final {
 public:
  using TJob = std::function<void(TArchiveStore&)>;
  using TOpenFunc = std::function<std::unique_ptr<TArchiveStore>()>;
  // One step of the idle work; true while there is more.
  using TIdleFunc = std::function<bool(TArchiveStore&)>;

  // keepOpen false: the store is opened for each job and closed after it
  // (a reader's: the file stays free between searches). A store that did
  // not open is opened again at the next job.
  explicit TArchiveWorker(TOpenFunc open, TIdleFunc idle = nullptr, bool keepOpen = true);
  ~TArchiveWorker();  // Stop(0): what runs is rolled back, what waits is dropped
  TArchiveWorker(const TArchiveWorker&) = delete;
  TArchiveWorker& operator=(const TArchiveWorker&) = delete;

  // Runs job after those waiting. A job with a key takes the place of a
  // waiting job with the same key: only the newest is done. False, and
  // nothing runs, once stopped.
  bool Post(TJob job, const std::string& key = std::string());
  // The job running, when its key is key, stops at once (a newer search
  // makes an older one pointless).
  void Interrupt(const std::string& key);
  // Until nothing waits or runs, idle work included; false when ms ran out
  // first.
  bool WaitIdle(int ms);
  // Gives the waiting jobs ms milliseconds to be done; past that the job
  // running is interrupted (its transaction rolled back, the file whole)
  // and the rest dropped. The thread has ended on return.
  void Stop(int ms);

 private:
  struct TItem {
    std::string Key;
    TJob Job;
  };
  void Run();

  TOpenFunc Open_;
  TIdleFunc Idle_;
  bool KeepOpen_;
  std::string Running_;  // the key of the job running
  std::mutex Mutex_;
  std::condition_variable Changed_;
  std::deque<TItem> Waiting_;
  bool Busy_ = false;
  bool Stopping_ = false;
  bool Stopped_ = false;
  TArchiveStore* Store_ = nullptr;  // while the thread has it open
  std::thread Thread_;
};

}  // namespace qfb
