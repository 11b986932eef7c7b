#include "ui/common/MenuKey.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>

namespace qfb {

TMenuKeyFilter::TMenuKeyFilter(QWidget* window) : QObject(window), Window_(window) {}

bool TMenuKeyFilter::OpenMenuOf(QWidget* w) {
  if (!w) return false;
  QWidget* target = w;
  QPoint at = w->rect().center();
  // A grid's menu belongs to its viewport, at the row the keys are on.
  if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
    target = view->viewport();
    const QRect item = view->visualRect(view->currentIndex());
    at = item.isValid() ? item.center() : QPoint(4, 4);
  }
  QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at));
  QApplication::sendEvent(target, &menu);
  return true;
}

bool TMenuKeyFilter::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::KeyPress) return QObject::eventFilter(watched, e);
  const auto* k = static_cast<QKeyEvent*>(e);
  if (k->key() != Qt::Key_F10 || (k->modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier)
    return QObject::eventFilter(watched, e);
  QWidget* focus = QApplication::focusWidget();
  // Once per key: the event also passes through the focus widget's parents.
  if (!focus || watched != focus || focus->window() != Window_) return false;
  return OpenMenuOf(focus);
}

}  // namespace qfb
