#pragma once
// Shift+F10 opens the menu of the control that has the focus, as the Menu
// key does: every context menu of a window is reached from the keyboard.
#include <QObject>

class QWidget;

namespace qfb {

class TMenuKeyFilter final : public QObject {
  Q_OBJECT
 public:
  // window: only its own controls are served.
  explicit TMenuKeyFilter(QWidget* window);

  // Sends w the context menu event of the keyboard, at its current item for
  // a list or a grid; false when there is nothing to send it to.
  static bool OpenMenuOf(QWidget* w);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QWidget* Window_;
};

}  // namespace qfb
