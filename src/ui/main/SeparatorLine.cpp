/*
 * Draws an etched rule: a darker row with a lighter one right under it, both from the widget's
 * palette, so that it follows the colour theme.
 */
#include "ui/main/SeparatorLine.h"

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

TSeparatorLine::TSeparatorLine(QWidget* parent) : QWidget(parent) {}

void TSeparatorLine::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(palette().color(QPalette::Mid));
  // The last column is width() - 1: 100 pixels wide, it runs from 0 to 99.
  p.drawLine(0, 0, width() - 1, 0);
  p.setPen(palette().color(QPalette::Light));
  p.drawLine(0, 1, width() - 1, 1);
}

}  // namespace qfb
