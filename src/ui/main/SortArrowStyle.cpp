/*
 * Draws one primitive itself, the sort arrow of a header view, as a small filled triangle, and
 * hands everything else to the base style.
 */
#include "ui/main/SortArrowStyle.h"

#include <QHeaderView>
#include <QPainter>
#include <QPolygon>
#include <QStyleOption>

namespace qfb {

TSortArrowStyle::TSortArrowStyle() : QProxyStyle(nullptr) {}

void TSortArrowStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                    QPainter* painter, const QWidget* widget) const {
  const auto* header = qobject_cast<const QHeaderView*>(widget);
  if (element != PE_IndicatorHeaderArrow || !header) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  // The header's own order decides, not the style's reading of it.
  const bool down = header->sortIndicatorOrder() == Qt::DescendingOrder;
  const QRect r = option->rect;
  // Odd, so that the tip has a middle pixel, and at least 3. A 16 by 8 rectangle gives 16 / 2 * 2
  // - 1 = 15, hence a height of 8 and a tip 7 pixels from either end.
  const int w = std::max(3, std::min(r.width(), r.height() * 2) / 2 * 2 - 1);
  const int h = (w + 1) / 2;
  const int x = r.x() + (r.width() - w) / 2;
  const int y = r.y() + (r.height() - h) / 2;
  QPolygon arrow;
  if (down)
    arrow << QPoint(x, y) << QPoint(x + w - 1, y) << QPoint(x + w / 2, y + h - 1);
  else
    arrow << QPoint(x + w / 2, y) << QPoint(x + w - 1, y + h - 1) << QPoint(x, y + h - 1);
  // The painter belongs to the caller, who gets it back with its pen, brush and hints as they
  // were.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->setPen(option->palette.color(QPalette::ButtonText));
  painter->setBrush(option->palette.color(QPalette::ButtonText));
  painter->drawPolygon(arrow);
  painter->restore();
}

}  // namespace qfb
