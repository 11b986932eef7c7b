#include "session/PageRunner.h"

#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <utility>

#include "session/QtText.h"
#include "settings/MainState.h"

namespace qfb {

// Hands the worker's gauge calls to the window's thread, in order. A
// download steps once per block: while one step waits for the window's
// thread, later ones only move the position it will bring, so that a huge
// board does not queue (and wake the window for) tens of thousands of them.
class TQueuedSink final : public IProgressSink {
 public:
  TQueuedSink(QObject* receiver, IProgressSink* sink) : Receiver_(receiver), Sink_(sink) {}
  void StartProgress(TColour colour, std::int64_t maximum, bool reset) override {
    NewScale();
    Post([s = Sink_, colour, maximum, reset] { s->StartProgress(colour, maximum, reset); });
  }
  void StepProgress(std::int64_t position) override {
    Step_->Position = position;
    if (Step_->Queued.exchange(true)) return;
    Post([s = Sink_, step = Step_, scale = Step_->Scale.load()] {
      if (step->Scale != scale) return;  // a position of the next scale: its own step brings it
      step->Queued = false;
      s->StepProgress(step->Position);
    });
  }
  void HideProgress() override {
    Step_->Queued = false;
    Post([s = Sink_] { s->HideProgress(); });
  }

 private:
  struct TStep {
    std::atomic<std::int64_t> Position{0};
    std::atomic<bool> Queued{false};
    std::atomic<int> Scale{0};  // counts the starts
  };
  // A step queued before a start stays before it, and the next step is
  // queued after it.
  void NewScale() {
    ++Step_->Scale;
    Step_->Queued = false;
  }
  template <typename F>
  void Post(F f) {
    QMetaObject::invokeMethod(Receiver_, std::move(f), Qt::QueuedConnection);
  }
  QObject* Receiver_;
  IProgressSink* Sink_;
  // Shared with the queued steps, which may outlive this sink.
  std::shared_ptr<TStep> Step_ = std::make_shared<TStep>();
};

TPageRunner::TPageRunner(const TMainState& state, std::unique_ptr<IProgressSink> gauge)
    : State_(state), Gauge_(std::move(gauge)) {}

namespace {
std::mt19937& Random() {
  static std::mt19937 random{std::random_device{}()};
  return random;
}
}  // namespace

int TPageRunner::RandomSample(int n) {
  return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(Random());
}

void TPageRunner::Seed(unsigned seed) { Random().seed(seed); }

TPageRunner::~TPageRunner() { StopWorkers(); }

void TPageRunner::StopWorkers() {
  Stop_ = true;
  Asking_ = false;
  if (Work_) Work_->Stop = true;
  if (Worker_.joinable()) Worker_.join();
  if (WorkThread_.joinable()) WorkThread_.join();
}

void TPageRunner::WatchInput(std::function<void()>, std::function<void(bool)>) {}
void TPageRunner::EndWatch() {}
void TPageRunner::ShowBusy(bool) {}

void TPageRunner::Busy(bool on) {
  if (on) {
    ShowBusy(true);
    ++BusyShown_;
  } else if (BusyShown_ > 0) {
    ShowBusy(false);
    --BusyShown_;
  }
}

void TPageRunner::TakeBackBusy() {
  for (; BusyShown_ > 0; --BusyShown_) ShowBusy(false);
}

TFetchContext TPageRunner::Context() const {
  TFetchContext ctx;
  ctx.Online = State_.Online;
  ctx.CacheAllowed = State_.CacheAllowed;
  ctx.CacheDir = State_.CacheDir;
  // Drawn here: the random source belongs to the window's thread.
  const int page = RandomSample(100);
  ctx.RandomPage = [page] { return page; };
  return ctx;
}

void TPageRunner::Start(TFetchRequest req, std::function<void()> onAbort, TDone done) {
  SupersedeWork();
  if (Downloading_ > 0) {
    WhenIdle([this, req = std::move(req), onAbort = std::move(onAbort),
              done = std::move(done)]() mutable {
      Start(std::move(req), std::move(onAbort), std::move(done));
    });
    return;
  }
  TFetchContext ctx = Context();
  ++Downloading_;
  Stopped_ = false;
  Done_ = std::move(done);
  if (!ctx.Online) {
    ctx.BusyPointer = [this](bool on) { ShowBusy(on); };
    Finish(FetchPage(ctx, req));
    return;
  }
  Stop_ = false;
  Asking_ = false;
  OnAbort_ = std::move(onAbort);
  WatchInput(
      [this] {
        Stop_ = true;
        Stopped_ = true;
        if (OnAbort_) OnAbort_();
      },
      [this](bool asking) { Asking_ = asking; });
  // The download stands still while the user is asked whether to stop it.
  ctx.CheckAbort = [this] {
    while (Asking_ && !Stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return Stop_.load();
  };
  ctx.BusyPointer = [this](bool on) {
    QMetaObject::invokeMethod(
        this, [this, on] { Busy(on); }, Qt::QueuedConnection);
  };
  if (req.Gauge) {
    QueuedGauge_ = std::make_unique<TQueuedSink>(this, req.Gauge);
    req.Gauge = QueuedGauge_.get();
  }
  if (Worker_.joinable()) Worker_.join();
  Worker_ = std::thread([this, ctx = std::move(ctx), req = std::move(req)] {
    const TFetchResult r = FetchPage(ctx, req);
    QMetaObject::invokeMethod(
        this, [this, r] { Finish(r); }, Qt::QueuedConnection);
  });
}

void TPageRunner::Finish(const TFetchResult& r) {
  if (Worker_.joinable()) Worker_.join();
  --Downloading_;
  EndWatch();  // what was held goes back to the window, before any box
  OnAbort_ = nullptr;
  LastStopped_ = Stopped_ && r.Code == TFetchCode::kFailed;
  Report(r);
  if (TDone done = std::exchange(Done_, nullptr)) done(r);
  emit Finished();
  RunIdle();
}

void TPageRunner::SupersedeWork() {
  if (!Work_) return;
  Work_->Stop = true;
  if (Work_->Started && Gauge_) Gauge_->HideProgress();
  Work_.reset();
}

void TPageRunner::StartWork(TColour colour, TWork work) {
  SupersedeWork();
  if (!State_.Online) {
    const std::atomic<bool> never{false};
    if (std::function<void()> done = work(never, nullptr)) done();
    RunIdle();
    return;
  }
  // The one before was told to stop: it ends within a few thousand lines.
  if (WorkThread_.joinable()) WorkThread_.join();
  auto state = std::make_shared<TWorkState>();
  Work_ = state;
  TProgress step = [this, state, colour](std::int64_t done, std::int64_t total) {
    if (state->Stop) return;
    QMetaObject::invokeMethod(
        this,
        [this, state, colour, done, total] {
          if (state != Work_) return;
          if (!Gauge_) return;
          if (!state->Started) Gauge_->StartProgress(colour, total, true);
          state->Started = true;
          Gauge_->StepProgress(done);
        },
        Qt::QueuedConnection);
  };
  WorkThread_ = std::thread([this, state, work = std::move(work), step = std::move(step)] {
    std::function<void()> done = work(state->Stop, step);
    // What a superseded step made is freed here, not on the window's thread.
    if (state->Stop) done = nullptr;
    QMetaObject::invokeMethod(
        this,
        [this, state, done = std::move(done)] {
          if (state != Work_) return;
          Work_.reset();
          if (state->Started && Gauge_) Gauge_->HideProgress();
          if (done) done();
          RunIdle();
        },
        Qt::QueuedConnection);
  });
}

void TPageRunner::WhenIdle(std::function<void()> f) {
  Idle_.push_back(std::move(f));
  RunIdle();
}

void TPageRunner::RunIdle() {
  while (Downloading() == 0 && !Idle_.empty()) {
    std::function<void()> f = std::move(Idle_.front());
    Idle_.erase(Idle_.begin());
    f();
  }
}

std::string DiskErrorKind(const std::string& errorText) {
  const size_t open = errorText.find('"');
  const size_t close = errorText.rfind('"');
  if (open == std::string::npos || close <= open) return errorText;
  return errorText.substr(0, open) + errorText.substr(close + 1);
}

void TPageRunner::Report(const TFetchResult& r) {
  LastResult_ = r.Code;
  if (r.ErrorText.empty()) return;
  const std::string kind = DiskErrorKind(r.ErrorText);
  for (const std::string& shown : DiskErrorsShown_)
    if (shown == kind) return;
  DiskErrorsShown_.push_back(kind);
  emit ErrorToSay(ToQ(r.ErrorText));
}

}  // namespace qfb
