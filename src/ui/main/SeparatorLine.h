#pragma once
#include <QWidget>

namespace qfb {

// A horizontal line along the top of an 8-pixel frame.
class TSeparatorLine final : public QWidget {
  Q_OBJECT
 public:
  explicit TSeparatorLine(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;
};

}  // namespace qfb
