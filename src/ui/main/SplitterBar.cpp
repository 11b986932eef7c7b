/*
 * Turns a drag into a height for the panel above: the press notes the pointer and the height, each
 * move reckons from these two, and the release reports the end through OnMoved.
 */
#include "ui/main/SplitterBar.h"

#include <QMouseEvent>

#include "ui/controls/ExpColPanel.h"

namespace qfb {

TSplitterBar::TSplitterBar(TExpColPanel* above, QWidget* below, QWidget* parent)
    : QWidget(parent), Above_(above), Below_(below) {
  setFixedHeight(4);
  setCursor(Qt::SizeVerCursor);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(0, 0, 0x80));  // navy
  setPalette(p);
}

void TSplitterBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  Dragging_ = true;
  // Global, since local coordinates would shift with the bar as the panel grows.
  StartY_ = int(e->globalPosition().y());
  StartHeight_ = Above_->height();
}

void TSplitterBar::mouseMoveEvent(QMouseEvent* e) {
  if (!Dragging_ || Above_->PanelState() == TExpColPanel::psCollapsed) return;
  const int dy = int(e->globalPosition().y()) - StartY_;
  const int room = Above_->height() + Below_->height();
  // With 500 pixels to share, h stays within 100 and 400; under 200, the inner max makes it 100.
  int h = std::max(kMinSize, StartHeight_ + dy);
  h = std::min(h, std::max(kMinSize, room - kMinSize));
  Above_->SetSizeAlong(h);
}

void TSplitterBar::mouseReleaseEvent(QMouseEvent* e) {
  if (!Dragging_ || e->button() != Qt::LeftButton) return;
  Dragging_ = false;
  if (OnMoved) OnMoved();
}

}  // namespace qfb
