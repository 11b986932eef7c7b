/*
 * Shows a long operation on a progress bar and lets the user stop it. An application-wide filter
 * swallows input and merely notes Escape; the running operation has to call CheckAbort regularly,
 * which lets events in, puts the question and remembers a yes. The gauge repaints at each step, so
 * it moves without waiting for the event loop.
 */
#include "ui/common/Download.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProgressBar>

#include "ui/common/Dialogs.h"
#include "ui/common/UiColours.h"

namespace qfb {

void TGaugeSink::StartProgress(TColour colour, std::int64_t maximum, bool reset) {
  if (!Gauge_) return;
  // A maximum above a billion is brought down to a billion to fit an int: 4,000,000,000 gives a
  // scale of 4, and position 2,000,000,000 then shows as 500,000,000.
  Scale_ = maximum > 1000000000 ? double(maximum) / 1000000000 : 1;
  QPalette p = Gauge_->palette();
  p.setColor(QPalette::Highlight, ToQColor(colour));
  Gauge_->setPalette(p);
  // At least 1, because a QProgressBar with both ends at 0 shows a busy indicator instead of a
  // value.
  Gauge_->setMaximum(int(double(std::max<std::int64_t>(maximum, 1)) / Scale_));
  if (reset) Gauge_->setValue(0);
  Gauge_->show();
  Repaint();
}

void TGaugeSink::StepProgress(std::int64_t position) {
  if (!Gauge_) return;
  Gauge_->setValue(std::min(Gauge_->maximum(), int(double(position) / Scale_)));
  Repaint();
}

void TGaugeSink::HideProgress() {
  if (Gauge_) Gauge_->hide();
}

void TGaugeSink::Repaint() { Gauge_->repaint(); }

TDownloadWatch::TDownloadWatch(QWidget* window, std::function<void()> onAbort)
    : Window_(window), OnAbort_(std::move(onAbort)) {
  qApp->installEventFilter(this);
}

TDownloadWatch::~TDownloadWatch() { qApp->removeEventFilter(this); }

bool TDownloadWatch::eventFilter(QObject* watched, QEvent* event) {
  // A box opened meanwhile (by anyone) must answer the user, or nobody could
  // ever close it.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != Window_) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) EscapePending_ = true;
      return true;
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

bool TDownloadWatch::CheckAbort() {
  // A yes is final: later calls neither run events nor ask again.
  if (Aborted_) return true;
  QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  if (!EscapePending_) return false;
  // Cleared before asking, so that after a "no" the next call does not repeat the question.
  EscapePending_ = false;
  qApp->removeEventFilter(this);  // the question box needs the mouse and keys
  const bool yes = TDialogs::AskYesNo(Window_, QStringLiteral("Attention"),
                                      QStringLiteral("Interrompre le t\u00e9l\u00e9chargement ?"));
  qApp->installEventFilter(this);
  if (yes) {
    Aborted_ = true;
    if (OnAbort_) OnAbort_();
  }
  return Aborted_;
}

TBusyPointer::TBusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
TBusyPointer::~TBusyPointer() { QApplication::restoreOverrideCursor(); }

}  // namespace qfb
