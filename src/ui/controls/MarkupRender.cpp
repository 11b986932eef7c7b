/*
 * Turns tagged hint text into a measured width or painted lines. RenderMarkup splits the text and
 * runs RenderMarkupLine over each line, which takes an opening tag and the closing tag after it,
 * handles the plain text before and the stretch between, and goes on behind them. TMarkupState
 * carries offset, widest line and P flag from line to line. CalcHintRect uses the measuring pass
 * to size a window; a drawing pass needs the same font to fit it.
 */
#include "ui/controls/MarkupRender.h"

#include <QFontMetrics>
#include <QPainter>

namespace qfb {

namespace {

constexpr int kOpeningLen = 4;  // "<XY>"
constexpr int kClosingLen = 6;  // "</XY/>"
constexpr int kPGap = 8;        // between a P stretch and its rules
// Shared by both sides: when a P stretch is the widest line, each side gets 16 pixels, the 8 of
// kPGap and a rule of 8.
constexpr int kPWiden = 32;

// Metrics of the device drawn on, so that drawn widths match measured ones.
QFontMetrics Metrics(const QFont& f, QPainter* painter) {
  if (painter && painter->device()) return QFontMetrics(f, painter->device());
  return QFontMetrics(f);
}

// A horizontal rule from x1 up to x2 (excluded), skipped when empty.
void Rule(QPainter* painter, int x1, int x2, int y) {
  // drawLine paints both end points, hence x2 - 1.
  if (x2 > x1) painter->drawLine(x1, y, x2 - 1, y);
}

}  // namespace

TMarkupTag FindMarkupTag(TMarkupTagKind kind, QStringView line) {
  const bool opening = kind == TMarkupTagKind::Opening;
  const qsizetype len = line.size();
  // The + 1 makes the index 1-based and turns "not found" (-1) into 0.
  const qsizetype p = (opening ? line.indexOf(u'<') : line.indexOf(u"</")) + 1;
  if (p == 0 || p > len - (opening ? 3 : 5)) return {};
  // The first end marker of the whole line must be the one of this tag.
  const qsizetype end = (opening ? line.indexOf(u'>') : line.indexOf(u"/>")) + 1;
  // In "<CG>Hi</CG/>" the opening tag has p = 1 and end = 4, the closing one p = 7 and end = 11.
  // In "a>b<CG>" the stray '>' gives end = 2 against p = 4, so no tag is found.
  if (end != p + (opening ? 3 : 4)) return {};
  TMarkupTag tag;
  tag.Pos = static_cast<int>(p);
  if (opening) {
    // Being 1-based, p is also the 0-based index of the character after the '<'.
    tag.First = line[p];
    tag.Second = line[p + 1];
  }
  return tag;
}

QFont MarkupFont(const QFont& base, QChar styleLetter) {
  QFont f = base;
  // Italic and strike-out are cleared for every letter, whatever the base font has; a null letter
  // also clears bold and underline.
  f.setItalic(false);
  f.setStrikeOut(false);
  f.setBold(styleLetter == u'G' || styleLetter == u'T');
  f.setUnderline(styleLetter == u'S' || styleLetter == u'T');
  return f;
}

QStringList SplitHintLines(const QString& text) {
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c != u'\r' && c != u'\n') continue;
    lines << text.mid(start, i - start);
    // CR LF counts as one break. Two breaks in a row do leave an empty line between them.
    if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < n) lines << text.mid(start);
  return lines;
}

QString RenderMarkupLine(QStringView line, TMarkupMode mode, const QFont& font, QPainter* painter,
                         TMarkupState& state) {
  const bool draw = mode == TMarkupMode::Draw && painter;
  const QFont normal = MarkupFont(font, QChar());
  const QFontMetrics normalFm = Metrics(normal, painter);
  const int height = normalFm.height();
  const int left = state.Rect.left();
  // Not QRect::right(), which is one less than left + width.
  const int right = state.Rect.left() + state.Rect.width();  // excluded
  const int top = state.Rect.top() + state.VOffset;

  auto drawText = [&](const QFont& f, const QFontMetrics& fm, int x, QStringView s) {
    painter->setFont(f);
    painter->drawText(x, top + fm.ascent(), s.toString());
  };

  QString plain;
  int x = 0;
  QStringView rest = line;
  for (;;) {
    const TMarkupTag a = FindMarkupTag(TMarkupTagKind::Opening, rest);
    if (a.Pos != 0 && a.First == u'P') state.PFlag = true;
    if (a.Pos == 0) break;
    const TMarkupTag b = FindMarkupTag(TMarkupTagKind::Closing, rest);
    // Without a closing tag behind the opening one, the rest of the line is treated as plain text,
    // tags included.
    if (b.Pos == 0 || b.Pos <= a.Pos) break;

    const QStringView before = rest.left(a.Pos - 1);
    plain += before;
    if (draw) drawText(normal, normalFm, left + x, before);
    x += normalFm.horizontalAdvance(before.toString());

    const QFont styled = MarkupFont(font, a.Second);
    const QFontMetrics styledFm = Metrics(styled, painter);
    // For "ab<CG>Hi</CG/>!" a.Pos is 3 and b.Pos is 9: before is "ab", the stretch starts at 3 - 1
    // + 4 = 6 and is 9 - 1 - 6 = 2 long ("Hi"), and rest goes on at 9 - 1 + 6 = 14 ("!").
    const qsizetype from = a.Pos - 1 + kOpeningLen;
    const QStringView stretch = rest.mid(from, std::max<qsizetype>(0, b.Pos - 1 - from));
    plain += stretch;
    const int width = styledFm.horizontalAdvance(stretch.toString());

    if (draw) {
      if (a.First == u'L') {
        if (a.Second == u'S') {
          Rule(painter, left, right, top + height / 2);
        } else {
          Rule(painter, left, right, top + height / 3);
          Rule(painter, left, right, top + 2 * height / 3);
        }
      } else {
        const bool centred = a.First == u'C' || a.First == u'P';
        // Centring uses the whole rectangle and ignores x. With a width of 100 and a stretch of
        // 40, sx is left + 30; for P the rules then cover left to left + 22 and left + 78 to
        // right, ends excluded.
        const int sx = centred ? left + (right - left - width) / 2 : left + x;
        drawText(styled, styledFm, sx, stretch);
        if (a.First == u'P') {
          const int y = top + height / 2;
          Rule(painter, left, sx - kPGap, y);
          Rule(painter, sx + width + kPGap, right, y);
        }
      }
    }
    // Advances for centred and L stretches too, so that measuring and drawing count the same
    // width.
    x += width;
    rest = rest.mid(b.Pos - 1 + kClosingLen);
  }

  const int restWidth = normalFm.horizontalAdvance(rest.toString());
  if (draw) {
    drawText(normal, normalFm, left + x, rest);
    state.VOffset += height;
  } else if (mode == TMarkupMode::Measure && x + restWidth > state.Widest) {
    state.Widest = x + restWidth;
  }
  // The last stretch may have left a styled font on the painter.
  if (painter) painter->setFont(normal);
  plain += rest;
  return plain;
}

int RenderMarkup(TMarkupMode mode, QString& text, const QRect& rect, const QFont& font,
                 QPainter* painter) {
  TMarkupState state;
  state.Rect = rect;
  QStringList lines = SplitHintLines(text);
  for (QString& line : lines) line = RenderMarkupLine(line, mode, font, painter, state);
  // SplitHintLines has removed the CRs inside the lines, so CalcHintRect can count lines by these
  // separators.
  if (mode == TMarkupMode::Measure) text = lines.join(u'\r');
  return state.Widest + (state.PFlag ? kPWiden : 0);
}

QRect CalcHintRect(const QString& text, const QFont& font) {
  QString plain = text;
  const int width = RenderMarkup(TMarkupMode::Measure, plain, QRect(), font);
  // Every plain line fits the markup width, which sums the widths of its
  // parts in their styles, so a word-wrapping layout could only break a line
  // on rounding of fractional advances. The height is thus the one the draw
  // pass uses: one normal line height per line.
  const int lines = plain.isEmpty() ? 0 : static_cast<int>(plain.count(u'\r')) + 1;
  const int height = lines * QFontMetrics(MarkupFont(font, QChar())).height();
  return QRect(0, 0, width + 6, height + 2);
}

}  // namespace qfb
