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

TFetchRunner::TFetchRunner(QWidget* window, const TMainState& state, QProgressBar* gauge)
    : TPageRunner(state, std::make_unique<TGaugeSink>(gauge)), Window_(window) {
  connect(this, &TPageRunner::ErrorToSay, this, [this](const QString& text) {
    TDialogs::ShowError(Window_, QStringLiteral("QFB"), text);
  });
}

TFetchRunner::~TFetchRunner() {
  StopWorkers();
  // The worker's queued calls die with the runner: its busy pointer too.
  TakeBackBusy();
  Watch_.reset();
}

void TFetchRunner::WatchInput(std::function<void()> abort, std::function<void(bool)> asking) {
  Watch_ = std::make_unique<TDownloadWatch>(Window_, std::move(abort), std::move(asking));
}

void TFetchRunner::EndWatch() { Watch_.reset(); }

void TFetchRunner::ShowBusy(bool on) {
  if (on)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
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
