/*
 * Paints a one-line caption over an optional background, with a round mark at the right end when
 * it is switched on. Text, font and colours are fixed at construction.
 */
#include "ui/main/PanelLabel.h"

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

TPanelLabel::TPanelLabel(QWidget* parent, const QString& text, const QFont& font,
                         const QColor& textColour, const QColor& background)
    : QWidget(parent), Text_(text), Font_(font), TextColour_(textColour), Background_(background) {}

// fm must measure the font the label paints with, or the caption is clipped or leaves a gap.
void TPanelLabel::AutoSize(const QFontMetrics& fm) {
  resize(fm.horizontalAdvance(Text_), fm.height());
}

void TPanelLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (Background_.isValid()) p.fillRect(rect(), Background_);
  p.setFont(Font_);
  p.setPen(TextColour_);
  p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Text_);
  if (NewMark_) {
    // A low label keeps two pixels free above and below: a height of 10 gives a circle of 6, a
    // height of 20 the full 8.
    const int d = std::min(8, height() - 4);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE0, 0x60, 0x10));
    p.drawEllipse(QRect(width() - d - 4, (height() - d) / 2, d, d));
  }
}

void TPanelLabel::SetNewMark(bool on) {
  if (on == NewMark_) return;
  NewMark_ = on;
  update();
}

}  // namespace qfb
