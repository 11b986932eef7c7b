#include "ui/common/FetchRunner.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <utility>

#include "settings/MainState.h"
#include "ui/common/Dialogs.h"
#include "ui/common/QtText.h"
#include "ui/common/UiColours.h"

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
  if (Work_) Work_->Stop = true;
  if (Worker_.joinable()) Worker_.join();
  if (WorkThread_.joinable()) WorkThread_.join();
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

void TFetchRunner::SupersedeWork() {
  if (!Work_) return;
  Work_->Stop = true;
  if (Work_->Started) Gauge_->HideProgress();
  Work_.reset();
}

void TFetchRunner::StartWork(TColour colour, TWork work) {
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
          if (state->Started) Gauge_->HideProgress();
          if (done) done();
          RunIdle();
        },
        Qt::QueuedConnection);
  });
}

void TFetchRunner::WhenIdle(std::function<void()> f) {
  Idle_.push_back(std::move(f));
  RunIdle();
}

void TFetchRunner::RunIdle() {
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

void TFetchRunner::Report(const TFetchResult& r) {
  LastResult_ = r.Code;
  if (r.ErrorText.empty()) return;
  const std::string kind = DiskErrorKind(r.ErrorText);
  for (const std::string& shown : DiskErrorsShown_)
    if (shown == kind) return;
  DiskErrorsShown_.push_back(kind);
  TDialogs::ShowError(Window_, QStringLiteral("QFB"), ToQ(r.ErrorText));
}

// ---- The gauge, the download watch, the busy pointer ----

TGaugeSink::TGaugeSink(QProgressBar* gauge, std::function<std::int64_t()> clock)
    : Gauge_(gauge), Clock_(std::move(clock)) {
  Later_.setSingleShot(true);
  QObject::connect(&Later_, &QTimer::timeout, [this] { Apply(); });
}

std::int64_t TGaugeSink::Now() const {
  if (Clock_) return Clock_();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void TGaugeSink::StartProgress(TColour colour, std::int64_t maximum, bool reset) {
  if (!Gauge_) return;
  Later_.stop();
  Pending_ = -1;
  Scale_ = maximum > 1000000000 ? double(maximum) / 1000000000 : 1;
  QPalette p = Gauge_->palette();
  p.setColor(QPalette::Highlight, ToQColor(colour));
  Gauge_->setPalette(p);
  Gauge_->setMaximum(int(double(std::max<std::int64_t>(maximum, 1)) / Scale_));
  if (reset) Gauge_->setValue(0);
  Gauge_->show();
}

void TGaugeSink::StepProgress(std::int64_t position) {
  if (!Gauge_) return;
  Pending_ = std::min(Gauge_->maximum(), int(double(position) / Scale_));
  if (Later_.isActive()) return;
  const std::int64_t since = Now() - Applied_;
  if (!AppliedOnce_ || since >= kStepMs || since < 0)
    Apply();
  else
    Later_.start(int(kStepMs - since));
}

void TGaugeSink::Apply() {
  Later_.stop();
  if (!Gauge_ || Pending_ < 0) return;
  const int value = std::exchange(Pending_, -1);
  Applied_ = Now();
  AppliedOnce_ = true;
  // The bar repaints itself only when the new value moves it on screen.
  Gauge_->setValue(value);
}

void TGaugeSink::HideProgress() {
  Later_.stop();
  Pending_ = -1;
  if (Gauge_) Gauge_->hide();
}

TDownloadWatch::TDownloadWatch(QWidget* window, std::function<void()> onAbort,
                               std::function<void(bool)> onQuestion)
    : Window_(window), OnAbort_(std::move(onAbort)), OnQuestion_(std::move(onQuestion)) {
  if (Window_) {
    // The quit button is found by its name, so that every window with one
    // gets the same rule without telling the fetch about it.
    QuitButton_ = Window_->findChild<QWidget*>(QStringLiteral("btQuitter"));
  }
  qApp->installEventFilter(this);
}

TDownloadWatch::~TDownloadWatch() {
  qApp->removeEventFilter(this);
  // The download ended under the question: it has nothing left to stop.
  if (Question_) {
    Question_->disconnect(this);
    Question_->deleteLater();
  }
  if (!ToClose_.empty()) {
    // Quitting: what was clicked meanwhile no longer matters.
    for (const QPointer<QObject>& w : ToClose_)
      if (w) QMetaObject::invokeMethod(w, "close", Qt::QueuedConnection);
    return;
  }
  for (THeld& h : Held_)
    if (h.Target) QCoreApplication::postEvent(h.Target, h.Event.release());
}

namespace {

bool IsHeldInput(QEvent::Type t) {
  switch (t) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Shortcut: return true;
    default: return false;
  }
}

// The top-level widget shown in a platform window, or null.
QWidget* TopLevelOf(const QWindow* window) {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->windowHandle() == window) return top;
  return nullptr;
}

// The widget a window-level mouse event is for.
QWidget* WidgetUnder(QObject* watched, QEvent* event) {
  if (auto* w = qobject_cast<QWidget*>(watched)) return w;
  QWidget* top = TopLevelOf(qobject_cast<QWindow*>(watched));
  if (!top) return nullptr;
  QWidget* child = top->childAt(static_cast<QMouseEvent*>(event)->position().toPoint());
  return child ? child : top;
}

}  // namespace

bool TDownloadWatch::IsQuitClick(QObject* watched, QEvent* event) const {
  if (!QuitButton_) return false;
  switch (event->type()) {
    case QEvent::Shortcut:  // Alt+Q
      return watched == QuitButton_;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      for (QWidget* w = WidgetUnder(watched, event); w; w = w->parentWidget())
        if (w == QuitButton_) return true;
      return false;
    default: return false;
  }
}

void TDownloadWatch::Abort() {
  if (Aborted_) return;
  Aborted_ = true;
  if (OnAbort_) OnAbort_();
}

bool TDownloadWatch::eventFilter(QObject* watched, QEvent* event) {
  // A box opened meanwhile (by anyone) must answer the user, or nobody could
  // ever close it.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != Window_) return false;
  const QEvent::Type type = event->type();
  if (type == QEvent::Close) {
    // A top-level window (or the platform's window under it) asked to close.
    auto* window = qobject_cast<QWindow*>(watched);
    QWidget* widget = window ? TopLevelOf(window) : qobject_cast<QWidget*>(watched);
    if (!widget || !widget->isWindow()) return false;
    if (std::find(ToClose_.begin(), ToClose_.end(), widget) == ToClose_.end())
      ToClose_.emplace_back(widget);
    Abort();
    return true;
  }
  if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    if (!Aborted_ && !Question_) Ask();
    return true;
  }
  if (type == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
    return true;
  if (!IsHeldInput(type)) return false;
  if (IsQuitClick(watched, event)) return false;
  Held_.push_back({watched, std::unique_ptr<QEvent>(event->clone())});
  return true;
}

void TDownloadWatch::Ask() {
  const QString title = QStringLiteral("Attention");
  const QString text = QStringLiteral("Interrompre le téléchargement ?");
  if (!TDialogs::NextAnswers().empty()) {  // a test's answer, at once
    Answered(TDialogs::AskYesNo(Window_, title, text));
    return;
  }
  // Not exec(): the download goes on turning the window's event loop.
  Question_ = new QMessageBox(QMessageBox::Question, title, text,
                              QMessageBox::Yes | QMessageBox::No, Window_);
  Question_->setDefaultButton(QMessageBox::No);
  Question_->setAttribute(Qt::WA_DeleteOnClose);
  connect(Question_, &QMessageBox::finished, this,
          [this](int button) { Answered(button == QMessageBox::Yes); });
  if (OnQuestion_) OnQuestion_(true);
  Question_->open();
}

void TDownloadWatch::Answered(bool yes) {
  if (OnQuestion_) OnQuestion_(false);
  if (yes) Abort();
}

TBusyPointer::TBusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
TBusyPointer::~TBusyPointer() { QApplication::restoreOverrideCursor(); }

}  // namespace qfb
