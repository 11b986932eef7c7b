/*
 * Redirects the wheel to what is under the pointer: the event filter finds the widget,
 * RouteWheel() chooses a target and an action, and ApplyWheelRoute() carries it out. One event
 * moves a scroll bar by one step, whatever the size of its delta.
 */
#include "ui/main/WheelRouter.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTreeView>
#include <QWheelEvent>

namespace qfb {

namespace {
bool IsMessagePanel(QWidget* w) {
  // A widget without the property yields 0, so an ordinary scroll area does not match.
  return qobject_cast<QScrollArea*>(w) && w->property("tag").toInt() == -1;
}
}  // namespace

TWheelRoute RouteWheel(QWidget* w) {
  if (!w) return {};
  // A viewport belongs to its view: look at the view.
  if (auto* view = qobject_cast<QAbstractScrollArea*>(w->parentWidget()))
    if (view->viewport() == w) w = view;
  // Trees and grids are tested before the walk up, so that a grid inside a message panel scrolls
  // itself and not the panel.
  if (auto* tree = qobject_cast<QTreeView*>(w)) return {TWheelAction::FocusTree, tree};
  if (auto* grid = qobject_cast<QTableView*>(w)) return {TWheelAction::ScrollLine, grid};
  for (QWidget* p = w; p; p = p->parentWidget())
    if (IsMessagePanel(p)) return {TWheelAction::ScrollPage, p};
  return {};
}

void ApplyWheelRoute(const TWheelRoute& route, int delta) {
  // A null Target casts to null, so PassOn needs no check; FocusTree relies on a Target being set.
  auto* area = qobject_cast<QAbstractScrollArea*>(route.Target);
  switch (route.Action) {
    case TWheelAction::FocusTree: route.Target->setFocus(Qt::MouseFocusReason); break;
    case TWheelAction::ScrollLine:
      if (area)
        area->verticalScrollBar()->triggerAction(delta < 0 ? QAbstractSlider::SliderSingleStepAdd
                                                           : QAbstractSlider::SliderSingleStepSub);
      break;
    case TWheelAction::ScrollPage:
      if (area)
        area->verticalScrollBar()->triggerAction(delta < 0 ? QAbstractSlider::SliderPageStepAdd
                                                           : QAbstractSlider::SliderPageStepSub);
      break;
    case TWheelAction::PassOn: break;
  }
}

TWheelHandler::TWheelHandler(QWidget* mainWindow) : QObject(mainWindow), MainWindow_(mainWindow) {}

bool TWheelHandler::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Wheel || !MainWindow_->isActiveWindow() ||
      QApplication::activeModalWidget())
    return false;
  auto* wheel = static_cast<QWheelEvent*>(event);
  QWidget* under = QApplication::widgetAt(wheel->globalPosition().toPoint());
  // Seen once per widget of the propagation chain: act on the first only.
  if (!under || watched != under) return false;
  const TWheelRoute route = RouteWheel(under);
  // A sideways wheel has y at 0, and x then decides: (-120, 0) scrolls down.
  const int delta =
      wheel->angleDelta().y() != 0 ? wheel->angleDelta().y() : wheel->angleDelta().x();
  ApplyWheelRoute(route, delta);
  // True ends the event here, or the widget could scroll a second time. For a tree it goes on,
  // since the route gave it only the focus and the scrolling is left to the tree.
  return route.Action == TWheelAction::ScrollLine || route.Action == TWheelAction::ScrollPage;
}

}  // namespace qfb
