#pragma once
#include <QPoint>
#include <functional>

#include "ui/main/PictureView.h"

namespace qfb {

// A picture of a message in its picture box. It takes the focus (Tab, a
// click) and draws a frame then; Enter opens it as a click does, the Menu
// key or Shift+F10 opens its menu.
class TPictureControl final : public TPictureView {
  Q_OBJECT
 public:
  TPictureControl(QWidget* box, int messageIndex, int pictureIndex);
  void KeyDown(int key, Qt::KeyboardModifiers modifiers);
  int MessageIndex() const { return MessageIndex_; }
  int PictureIndex() const { return PictureIndex_; }

  std::function<void(TPictureControl*, Qt::KeyboardModifiers)> OnClick;
  std::function<void(TPictureControl*, const QPoint& globalPos)> OnMenu;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  int MessageIndex_;
  int PictureIndex_;
};

}  // namespace qfb
