#include "ui/main/ZoomedPicture.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace qfb {

TZoomedPicture::TZoomedPicture(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("imZoom"));
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TZoomedPicture::SetPicture(const QImage& picture, double zoom) {
  Picture_ = picture;
  Zoom_ = zoom > 0 ? zoom : 1;
  resize(std::max(1, static_cast<int>(std::lround(picture.width() * Zoom_))),
         std::max(1, static_cast<int>(std::lround(picture.height() * Zoom_))));
  update();
}

void TZoomedPicture::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  if (Picture_.isNull()) return;
  // The part of the picture under the exposed rectangle, a pixel more on
  // each side so that the edges join.
  const QRectF target = QRectF(e->rect()).adjusted(-Zoom_, -Zoom_, Zoom_, Zoom_);
  const QRectF source(target.left() / Zoom_, target.top() / Zoom_, target.width() / Zoom_,
                      target.height() / Zoom_);
  // Enlarged, pixels stay pixels, as photographers check focus; reduced,
  // smoothed.
  p.setRenderHint(QPainter::SmoothPixmapTransform, Zoom_ < 1);
  p.drawImage(target, Picture_, source);
}

}  // namespace qfb
