/*
 * Shows either an image or a white square with a label, and the widget takes the size of what it
 * is given. Setting one replaces the other. The square is kept just as its label and side, and
 * PaintPlaceholder draws it both for the screen and for Picture().
 */
#include "ui/main/PictureView.h"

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

TPictureView::TPictureView(QWidget* parent) : QWidget(parent) {}

void TPictureView::SetPicture(QImage image) {
  Image_ = std::move(image);
  Placeholder_ = false;
  Label_.clear();
  resize(Image_.size());
  update();
}

// A placeholder holds no image, so it survives this call and HasPicture() stays true for it.
void TPictureView::DropPicture() {
  Image_ = QImage();
  update();
}

void TPictureView::SetPlaceholder(const QString& label, int maxLH) {
  Image_ = QImage();
  Placeholder_ = true;
  Label_ = label;
  MaxLH_ = std::max(maxLH, 1);
  resize(MaxLH_, MaxLH_);
  update();
}

QString TPictureView::PlaceholderText(const QFontMetrics& fm, const QString& label, int width) {
  if (fm.horizontalAdvance(label) <= width) return label;
  const QString shown = fm.elidedText(label, Qt::ElideMiddle, width);
  // The first cut keeps both ends of the label and may break into the file name. For a/b/photo.jpg
  // the name is photo.jpg; when the first cut doesn't end with it, …/photo.jpg is used, itself cut
  // if still too wide.
  const QString name = label.mid(label.lastIndexOf(QLatin1Char('/')) + 1);
  if (name.isEmpty() || shown.endsWith(name)) return shown;
  return fm.elidedText(QStringLiteral("…/") + name, Qt::ElideMiddle, width);
}

void TPictureView::PaintPlaceholder(QPainter& p) const {
  p.fillRect(QRect(0, 0, MaxLH_, MaxLH_), Qt::white);
  p.setFont(font());
  p.setPen(Qt::black);
  const QFontMetrics fm(font());
  const QString text = PlaceholderText(fm, Label_, MaxLH_ - 4);
  const TPoint at = PlaceholderLabelPos(fm.horizontalAdvance(text), fm.height(), MaxLH_);
  // drawText takes the baseline while at.Y is the top of the text, so the ascent is added.
  p.drawText(at.X, at.Y + fm.ascent(), text);
}

QImage TPictureView::Picture() const {
  if (!Placeholder_) return Image_;
  QImage drawn(MaxLH_, MaxLH_, QImage::Format_RGB32);
  QPainter p(&drawn);
  PaintPlaceholder(p);
  return drawn;
}

void TPictureView::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  if (Placeholder_)
    PaintPlaceholder(p);
  else
    p.drawImage(e->rect().topLeft(), Image_, e->rect());
}

}  // namespace qfb
