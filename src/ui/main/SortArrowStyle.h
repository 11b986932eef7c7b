#pragma once
// The discussion grid's sort pictures: pointing down for a descending sort
// (newest first), up otherwise, whichever way the platform's style would
// draw its own arrow for that order.
#include <QProxyStyle>

namespace qfb {

class TSortArrowStyle final : public QProxyStyle {
  Q_OBJECT
 public:
  TSortArrowStyle();
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

}  // namespace qfb
