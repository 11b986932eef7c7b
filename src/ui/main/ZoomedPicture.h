#pragma once
// A picture at any zoom, drawn only where it shows: at 800 % a large
// picture would take gigabytes as a bitmap of its own.
#include <QImage>
#include <QWidget>

namespace qfb {

class TZoomedPicture final : public QWidget {
  Q_OBJECT
 public:
  explicit TZoomedPicture(QWidget* parent);
  // Sizes the widget to the picture at zoom (1 = 100 %).
  void SetPicture(const QImage& picture, double zoom);
  double Zoom() const { return Zoom_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QImage Picture_;
  double Zoom_ = 1;
};

}  // namespace qfb
