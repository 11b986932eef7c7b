/*
 * Gives row titles a font and a mark: a font with nothing set but bold, and a 12 by 12 star
 * painted once and returned by reference after that.
 */
#include "ui/main/GridLook.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace qfb {

QFont BoldTitle() {
  QFont f;
  f.setBold(true);
  return f;
}

const QPixmap& FollowedMark() {
  // Painted on the first call, since a QPixmap needs the application object to exist.
  static const QPixmap mark = [] {
    QPixmap p(12, 12);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
      // Even points lie on the outer radius, odd ones on the inner, 36 degrees apart: i = 0 falls
      // at (6, 0.5), i = 5 at (6, 8.7).
      const double r = i % 2 == 0 ? 5.8 : 2.4, a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
      const QPointF at(6 + r * std::cos(a), 6.3 + r * std::sin(a));
      if (i == 0)
        star.moveTo(at);
      else
        star.lineTo(at);
    }
    star.closeSubpath();
    painter.setPen(QPen(QColor(0xA0, 0x60, 0x00), 0.8));
    painter.setBrush(QColor(0xF0, 0xA0, 0x10));
    painter.drawPath(star);
    return p;
  }();
  return mark;
}

}  // namespace qfb
