/*
 * Runs jobs on an archive store one at a time on a single background thread, started by the first
 * post. The thread opens the store itself and calls jobs and idle steps with the mutex released,
 * so callers can post or interrupt meanwhile. The mutex guards the queue, the flags and the
 * pointer through which other threads reach the store.
 */
#include "settings/ArchiveWorker.h"

#include <chrono>

#include "settings/ArchiveStore.h"

namespace qfb {

TArchiveWorker::TArchiveWorker(TOpenFunc open, TIdleFunc idle, bool keepOpen)
    : Open_(std::move(open)), Idle_(std::move(idle)), KeepOpen_(keepOpen) {}

TArchiveWorker::~TArchiveWorker() { Stop(0); }

bool TArchiveWorker::Post(TJob job, const std::string& key) {
  std::lock_guard<std::mutex> lock(Mutex_);
  if (Stopping_) return false;
  bool replaced = false;
  if (!key.empty())
    for (TItem& item : Waiting_)
      if (item.Key == key) {
        // The newer job takes the older one's place in the queue; one already running has left the
        // queue, so its key is queued again.
        item.Job = std::move(job);
        replaced = true;
        break;
      }
  if (!replaced) Waiting_.push_back({key, std::move(job)});
  if (!Thread_.joinable()) Thread_ = std::thread([this] { Run(); });
  Changed_.notify_all();
  return true;
}

void TArchiveWorker::Run() {
  std::unique_ptr<TArchiveStore> store;
  std::unique_lock<std::mutex> lock(Mutex_);
  bool idleWork = false;  // after a job, until a step says there is no more
  for (;;) {
    // A job waiting goes first: a step is short, and the next one waits.
    while (idleWork && store && Idle_ && Waiting_.empty() && !Stopping_) {
      lock.unlock();
      idleWork = Idle_(*store);
      lock.lock();
    }
    Busy_ = false;
    Changed_.notify_all();
    Changed_.wait(lock, [this] { return !Waiting_.empty() || Stopping_; });
    if (Waiting_.empty()) break;
    TItem item = std::move(Waiting_.front());
    Waiting_.pop_front();
    Busy_ = true;
    if (!store || !store->IsOpen()) {
      // Cleared under the lock before the store is destroyed, so an interrupt never reaches a dead
      // store.
      Store_ = nullptr;
      lock.unlock();
      store.reset();
      if (Open_) store = Open_();
      lock.lock();
      Store_ = store.get();
    }
    Running_ = item.Key;
    lock.unlock();
    // Without a store the job is dropped, and the next one tries to open again.
    if (store) item.Job(*store);
    lock.lock();
    Running_.clear();
    if (!KeepOpen_) {
      Store_ = nullptr;
      lock.unlock();
      store.reset();
      lock.lock();
    }
    idleWork = true;
  }
  Store_ = nullptr;
  lock.unlock();
  store.reset();
}

void TArchiveWorker::Interrupt(const std::string& key) {
  std::lock_guard<std::mutex> lock(Mutex_);
  if (Store_ && !key.empty() && Running_ == key) Store_->Interrupt();
}

bool TArchiveWorker::WaitIdle(int ms) {
  std::unique_lock<std::mutex> lock(Mutex_);
  // Busy_ stays set through the idle steps, so this waits for them too.
  return Changed_.wait_for(lock, std::chrono::milliseconds(ms),
                           [this] { return Waiting_.empty() && !Busy_; });
}

void TArchiveWorker::Stop(int ms) {
  {
    std::unique_lock<std::mutex> lock(Mutex_);
    if (Stopped_) return;
    Stopped_ = true;
    Stopping_ = true;
    Changed_.notify_all();
    if (!Thread_.joinable()) return;
    if (!Changed_.wait_for(lock, std::chrono::milliseconds(ms),
                           [this] { return Waiting_.empty() && !Busy_; })) {
      // Time is up: waiting jobs are dropped and the running one is interrupted, so the join waits
      // only for it to return.
      Waiting_.clear();
      if (Store_) Store_->Interrupt();
    }
  }
  Thread_.join();
}

}  // namespace qfb
