/*
 * Installs an application-wide event filter that hands Esc and Enter to a form's callback before
 * the focused control sees them, and swallows those presses.
 */
#include "ui/controls/KeyPreview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace qfb {

TKeyPreview::TKeyPreview(QWidget* form, std::function<void(int key)> onKey)
    : QObject(form), Form_(form), OnKey_(std::move(onKey)) {
  qApp->installEventFilter(this);
}

TKeyPreview::~TKeyPreview() { qApp->removeEventFilter(this); }

bool TKeyPreview::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  // The application filter also sees events sent to objects that are no widgets, such as a
  // QWindow; those pass through untouched.
  auto* w = qobject_cast<QWidget*>(watched);
  // Only the form's own window: an open drop-down list keeps its keys.
  if (!w || (w != Form_ && !Form_->isAncestorOf(w))) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (key == Qt::Key_Escape) {
    OnKey_(Qt::Key_Escape);
    return true;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    OnKey_(Qt::Key_Return);
    return true;
  }
  return false;
}

}  // namespace qfb
