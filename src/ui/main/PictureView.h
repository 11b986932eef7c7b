#pragma once
#include <QFontMetrics>
#include <QImage>
#include <QString>
#include <QWidget>

namespace qfb {

// A picture shown at its size: a thumbnail, a placeholder or the viewer's
// full-size picture.
class TPictureView : public QWidget {
  Q_OBJECT
 public:
  explicit TPictureView(QWidget* parent);
  // Takes the picture and the size of it.
  void SetPicture(QImage image);
  // A white square of side maxLH with the picture's label, painted when
  // shown: no bitmap is kept for it.
  void SetPlaceholder(const QString& label, int maxLH);
  // What is shown: the picture, or the placeholder drawn anew.
  QImage Picture() const;
  // Frees the picture, keeping its size: the cell shows empty until the
  // picture is set again.
  void DropPicture();
  // A placeholder's label as it fits in width: cut in the middle, the file
  // name at its end kept whole as long as it fits ("…/IMG_7012.jpg").
  static QString PlaceholderText(const QFontMetrics& fm, const QString& label, int width);
  // A picture or placeholder to show, not dropped.
  bool HasPicture() const { return Placeholder_ || !Image_.isNull(); }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void PaintPlaceholder(QPainter& p) const;
  QImage Image_;
  QString Label_;
  int MaxLH_ = 0;
  bool Placeholder_ = false;
};

}  // namespace qfb
