#include "ui/common/FetchRunner.h"

#include <QApplication>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <utility>

#include "settings/MainState.h"
#include "ui/common/Dialogs.h"
#include "ui/common/Download.h"
#include "ui/common/QtText.h"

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

TFetchRunner::TFetchRunner(QWidget* window, const TMainState& state, QProgressBar* gauge)
    : Window_(window), State_(state), Gauge_(std::make_unique<TGaugeSink>(gauge)) {}

IProgressSink* TFetchRunner::Gauge() const { return Gauge_.get(); }

namespace {
std::mt19937& Random() {
  static std::mt19937 random{std::random_device{}()};
  return random;
}
}  // namespace

int TFetchRunner::RandomSample(int n) {
  return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(Random());
}

void TFetchRunner::Seed(unsigned seed) { Random().seed(seed); }

TFetchRunner::~TFetchRunner() {
  Stop_ = true;
  Asking_ = false;
  if (Worker_.joinable()) Worker_.join();
  // The worker's queued calls die with the runner: its busy pointer too.
  for (; BusyShown_ > 0; --BusyShown_) QApplication::restoreOverrideCursor();
  if (Watch_) Watch_.reset();
}

TFetchContext TFetchRunner::Context() const {
  TFetchContext ctx;
  ctx.Online = State_.Online;
  ctx.CacheAllowed = State_.CacheAllowed;
  ctx.CacheDir = State_.CacheDir;
  // Drawn here: the random source belongs to the window's thread.
  const int page = RandomSample(100);
  ctx.RandomPage = [page] { return page; };
  return ctx;
}

void TFetchRunner::Start(TFetchRequest req, std::function<void()> onAbort, TDone done) {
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
    ctx.BusyPointer = [](bool on) {
      if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
      else
        QApplication::restoreOverrideCursor();
    };
    Finish(FetchPage(ctx, req));
    return;
  }
  Stop_ = false;
  Asking_ = false;
  OnAbort_ = std::move(onAbort);
  Watch_ = std::make_unique<TDownloadWatch>(
      Window_,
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
        this,
        [this, on] {
          if (on) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            ++BusyShown_;
          } else if (BusyShown_ > 0) {
            QApplication::restoreOverrideCursor();
            --BusyShown_;
          }
        },
        Qt::QueuedConnection);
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

void TFetchRunner::Finish(const TFetchResult& r) {
  if (Worker_.joinable()) Worker_.join();
  --Downloading_;
  Watch_.reset();  // what was held goes back to the window, before any box
  OnAbort_ = nullptr;
  LastStopped_ = Stopped_ && r.Code == TFetchCode::kFailed;
  Report(r);
  if (TDone done = std::exchange(Done_, nullptr)) done(r);
  emit Finished();
  RunIdle();
}

void TFetchRunner::WhenIdle(std::function<void()> f) {
  Idle_.push_back(std::move(f));
  RunIdle();
}

void TFetchRunner::RunIdle() {
  while (Downloading_ == 0 && !Idle_.empty()) {
    std::function<void()> f = std::move(Idle_.front());
    Idle_.erase(Idle_.begin());
    f();
  }
}

TFetchResult TFetchRunner::Run(TFetchRequest req, const std::function<void()>&) {
  TFetchContext ctx = Context();
  ctx.BusyPointer = [](bool on) {
    if (on)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
  };
  ++Downloading_;
  const TFetchResult r = FetchPage(ctx, req);
  --Downloading_;
  LastStopped_ = false;
  Report(r);
  return r;
}

std::string DiskErrorKind(const std::string& errorText) {
  const size_t open = errorText.find('"');
  const size_t close = errorText.rfind('"');
  if (open == std::string::npos || close <= open) return errorText;
  return errorText.substr(0, open) + errorText.substr(close + 1);
}

void TFetchRunner::Report(const TFetchResult& r) {
  LastResult_ = r.Code;
  if (r.ErrorText.empty()) return;
  const std::string kind = DiskErrorKind(r.ErrorText);
  for (const std::string& shown : DiskErrorsShown_)
    if (shown == kind) return;
  DiskErrorsShown_.push_back(kind);
  TDialogs::ShowError(Window_, QStringLiteral("QFB"), ToQ(r.ErrorText));
}

}  // namespace qfb
