/*
 * Adds focus, keyboard and mouse handling to a picture and passes what the user asks for to two
 * callbacks. Enter and a left press meet in OnClick, the menu keys and a context-menu event in
 * OnMenu. Either callback may be left empty, and the gesture then does nothing.
 */
#include "ui/main/PictureControl.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "image/ImageGeometry.h"
#include "ui/common/QtText.h"
#include "ui/common/UiColours.h"
#include "ui/main/PanelControls.h"

namespace qfb {

TPictureControl::TPictureControl(QWidget* box, int messageIndex, int pictureIndex)
    : TPictureView(box), MessageIndex_(messageIndex), PictureIndex_(pictureIndex) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

// Enter passes no modifier even when one is held, unlike a click. A key has no pointer position,
// so the menu opens at the picture's centre.
void TPictureControl::KeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && OnClick)
    OnClick(this, Qt::NoModifier);
  else if ((key == Qt::Key_Menu || (key == Qt::Key_F10 && (modifiers & Qt::ShiftModifier))) &&
           OnMenu)
    OnMenu(this, mapToGlobal(rect().center()));
}

void TPictureControl::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  // The same keys as in KeyDown, which returns nothing to say whether it used one: a key added
  // there must be added here too. The base class lets the others travel on to the parent.
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Menu ||
      (key == Qt::Key_F10 && (e->modifiers() & Qt::ShiftModifier)))
    KeyDown(key, e->modifiers());
  else
    TPictureView::keyPressEvent(e);
}

void TPictureControl::focusInEvent(QFocusEvent* e) {
  TPictureView::focusInEvent(e);
  // Tab may land on a picture below the visible part of the panel; a click
  // leaves the panel where it is.
  const bool tabbed = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
  for (QWidget* w = tabbed ? parentWidget() : nullptr; w; w = w->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(w)) {
      area->ensureWidgetVisible(this, 8, 8);
      break;
    }
  update();
}

void TPictureControl::focusOutEvent(QFocusEvent* e) {
  TPictureView::focusOutEvent(e);
  update();
}

void TPictureControl::paintEvent(QPaintEvent* e) {
  TPictureView::paintEvent(e);
  if (!hasFocus()) return;
  QPainter p(this);
  p.setPen(QPen(palette().color(QPalette::Highlight), 2, Qt::DashLine));
  p.setBrush(Qt::NoBrush);
  // The pen is 2 wide and centred on the line, so the rectangle is drawn in by 1 to keep the frame
  // inside the widget.
  p.drawRect(rect().adjusted(1, 1, -1, -1));
}

void TPictureControl::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && OnClick) OnClick(this, e->modifiers());
}

void TPictureControl::contextMenuEvent(QContextMenuEvent* e) {
  if (OnMenu) OnMenu(this, e->globalPos());
}

}  // namespace qfb
