#pragma once
// The bar between a forum page's grids and its message panel: dragging it
// changes the height of the panel above it.
#include <QWidget>
#include <functional>

namespace qfb {

class TExpColPanel;

class TSplitterBar final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMinSize = 100;  // neither side gets smaller by dragging
  TSplitterBar(TExpColPanel* above, QWidget* below, QWidget* parent);
  std::function<void()> OnMoved;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  TExpColPanel* Above_;
  QWidget* Below_;
  int StartY_ = 0;
  int StartHeight_ = 0;
  bool Dragging_ = false;
};

}  // namespace qfb
