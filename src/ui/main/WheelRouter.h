#pragma once
// The mouse wheel scrolls what lies under the pointer, not what has focus:
// a grid by one row, a message panel (or anything inside one) by one page.
#include <QObject>

class QWidget;

namespace qfb {

enum class TWheelAction { PassOn, FocusTree, ScrollLine, ScrollPage };

struct TWheelRoute {
  TWheelAction Action = TWheelAction::PassOn;
  QWidget* Target = nullptr;  // the grid or message panel to scroll, or the tree
};

// Message panels carry the property "tag" = -1.
TWheelRoute RouteWheel(QWidget* underPointer);
// Scrolls by one step; delta < 0 scrolls down.
void ApplyWheelRoute(const TWheelRoute& route, int delta);

class TWheelHandler final : public QObject {
  Q_OBJECT
 public:
  // Acts only while mainWindow is the active window and no modal window is open.
  explicit TWheelHandler(QWidget* mainWindow);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* MainWindow_;
};

}  // namespace qfb
