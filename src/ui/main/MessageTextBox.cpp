/*
 * Draws a message's text as stacked paragraphs, each with its own QTextLayout. Reset sets the font
 * and line height, ColourRange then records coloured spans, and AddParagraph lays out and appends
 * one paragraph, so they must be called in that order. Running totals of characters and display
 * lines give each paragraph its Start and FirstLine, from which the lookups, the selection and the
 * painting work. Mouse events go to handlers set from outside.
 */
#include "ui/main/MessageTextBox.h"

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

TMessageTextBox::TMessageTextBox(QWidget* parent, int tag) : QWidget(parent), Tag_(tag) {
  // Without tracking, move events would come only while a button is held.
  setMouseTracking(true);
}

TMessageTextBox::~TMessageTextBox() = default;

void TMessageTextBox::Reset(const QFont& font, int lineHeight, const QColor& background) {
  Font_ = font;
  LineHeight_ = lineHeight;
  Background_ = background;
  Paras_.clear();
  Colours_.clear();
  Lines_ = 0;
  TextLength_ = 0;
  SelStart_ = SelLength_ = 0;
  update();
}

// Only records the range: LayoutPara reads the list when a paragraph is added, so paragraphs
// already there keep their colours.
void TMessageTextBox::ColourRange(int start, int length, const QColor& colour) {
  if (length > 0) Colours_.push_back({start, length, colour});
}

// Wraps at the width the box has now; nothing here wraps again after a resize, so the box needs
// its final width first.
int TMessageTextBox::AddParagraph(const QString& text, bool quotation) {
  TPara p;
  p.Layout = std::make_unique<QTextLayout>(text, Font_);
  p.Start = TextLength_;
  p.FirstLine = Lines_;
  p.Quotation = quotation;
  LayoutPara(p);
  // The 2 counts the line break that Text() puts between paragraphs: after a first paragraph of 5
  // characters, the next starts at offset 7.
  TextLength_ += static_cast<int>(text.size()) + 2;
  Lines_ += p.Lines;
  Paras_.push_back(std::move(p));
  return Paras_.back().Lines;
}

void TMessageTextBox::LayoutPara(TPara& p) {
  QTextLayout& layout = *p.Layout;
  const int length = static_cast<int>(layout.text().size());
  // Colours of this paragraph, later ranges over earlier ones.
  QList<QTextLayout::FormatRange> formats;
  // Overlapping ranges are flattened into runs through one range index per character. With a range
  // over characters 0 to 9, then one over 4 to 6, the runs are 0-3, 4-6 and 7-9, the middle one in
  // the second colour.
  if (length > 0) {
    std::vector<int> colourOf;
    for (size_t c = 0; c < Colours_.size(); ++c) {
      const int a = std::max(Colours_[c].Start - p.Start, 0);
      const int b = std::min(Colours_[c].Start + Colours_[c].Length - p.Start, length);
      if (a >= b) continue;
      if (colourOf.empty()) colourOf.assign(static_cast<size_t>(length), -1);
      std::fill(colourOf.begin() + a, colourOf.begin() + b, static_cast<int>(c));
    }
    for (int i = 0; i < static_cast<int>(colourOf.size());) {
      int j = i + 1;
      while (j < length && colourOf[static_cast<size_t>(j)] == colourOf[static_cast<size_t>(i)])
        ++j;
      if (colourOf[static_cast<size_t>(i)] >= 0) {
        QTextLayout::FormatRange r;
        r.start = i;
        r.length = j - i;
        r.format.setForeground(
            Colours_[static_cast<size_t>(colourOf[static_cast<size_t>(i)])].Colour);
        formats.append(r);
      }
      i = j;
    }
  }
  if (!formats.isEmpty()) layout.setFormats(formats);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  const double indent = p.Quotation ? kQuoteIndent : 0;
  const double lineWidth = std::max(1.0, width() - indent);
  int n = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(lineWidth);
    // Lines sit at multiples of LineHeight_, not at the font's own spacing, because LineRect and
    // paintEvent find a line's y by multiplying its number.
    line.setPosition(QPointF(indent, double(n) * LineHeight_));
    ++n;
  }
  layout.endLayout();
  p.Lines = std::max(n, 1);
}

QString TMessageTextBox::Text() const {
  QString s;
  for (size_t i = 0; i < Paras_.size(); ++i) {
    if (i > 0) s += QStringLiteral("\r\n");
    s += Paras_[i].Layout->text();
  }
  return s;
}

const TMessageTextBox::TPara* TMessageTextBox::ParaOfLine(int d) const {
  if (d < 0 || d >= Lines_) return nullptr;
  auto it = std::upper_bound(Paras_.begin(), Paras_.end(), d,
                             [](int line, const TPara& p) { return line < p.FirstLine; });
  if (it == Paras_.begin()) return nullptr;
  const TPara& p = *(it - 1);
  return d < p.FirstLine + p.Lines ? &p : nullptr;
}

int TMessageTextBox::LineStart(int d) const {
  const TPara* p = ParaOfLine(d);
  if (!p) return -1;
  const QTextLine line = p->Layout->lineAt(d - p->FirstLine);
  return p->Start + (line.isValid() ? line.textStart() : 0);
}

int TMessageTextBox::CharsBefore(int d, double x) const {
  const TPara* p = ParaOfLine(d);
  if (!p || x < 0) return -1;
  const QTextLine line = p->Layout->lineAt(d - p->FirstLine);
  if (!line.isValid() || x >= line.naturalTextWidth()) return -1;
  // xToCursor counts from the layout's left edge, so the line's indent is added back to x.
  const int pos = line.xToCursor(x + line.x(), QTextLine::CursorOnCharacter);
  return std::clamp(pos - line.textStart(), 0, std::max(line.textLength() - 1, 0));
}

QRectF TMessageTextBox::LineRect(int d) const {
  const TPara* p = ParaOfLine(d);
  if (!p) return {};
  const QTextLine line = p->Layout->lineAt(d - p->FirstLine);
  if (!line.isValid()) return {};
  return QRectF(line.x(), double(d) * LineHeight_, line.naturalTextWidth(), LineHeight_);
}

void TMessageTextBox::SetSelection(int start, int length) {
  start = std::max(start, 0);
  length = std::max(length, 0);
  if (start == SelStart_ && length == SelLength_) return;
  SelStart_ = start;
  SelLength_ = length;
  update();
}

void TMessageTextBox::SelectChars(int start, int length) {
  SetSelection(start, length);
  repaint();
}

void TMessageTextBox::paintEvent(QPaintEvent* e) {
  QPainter painter(this);
  const QRect area = e->rect();
  painter.fillRect(area, Background_);
  // Guards the divisions below: LineHeight_ is 0 until Reset.
  if (LineHeight_ <= 0) return;
  painter.setPen(palette().color(QPalette::Text));
  const int first = std::max(area.top() / LineHeight_, 0);
  const int last = area.bottom() / LineHeight_;
  for (const TPara& p : Paras_) {
    if (p.FirstLine + p.Lines <= first) continue;
    if (p.FirstLine > last) break;
    QList<QTextLayout::FormatRange> selection;
    const int length = static_cast<int>(p.Layout->text().size());
    // Cuts the selection to this paragraph: with Start 7 and length 10, a selection of 8
    // characters from offset 5 gives a = 0 and b = 6.
    const int a = std::max(SelStart_ - p.Start, 0);
    const int b = std::min(SelStart_ + SelLength_ - p.Start, length);
    if (SelLength_ > 0 && a < b) {
      QTextLayout::FormatRange r;
      r.start = a;
      r.length = b - a;
      r.format.setBackground(palette().brush(QPalette::Highlight));
      r.format.setForeground(palette().brush(QPalette::HighlightedText));
      selection.append(r);
    }
    p.Layout->draw(&painter, QPointF(0, double(p.FirstLine) * LineHeight_), selection);
  }
}

void TMessageTextBox::mouseMoveEvent(QMouseEvent* e) {
  // Calling an empty std::function would throw. The base handler is not called, so the event stays
  // accepted unless OnMouseMove ignores it.
  if (OnMouseMove) OnMouseMove(this, e);
}

void TMessageTextBox::mousePressEvent(QMouseEvent* e) {
  if (OnMouseDown) OnMouseDown(this, e);
}

}  // namespace qfb
