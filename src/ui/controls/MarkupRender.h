#pragma once
// The hint markup: two-letter tags that style, centre or rule a stretch of a
// line. Measuring and drawing share one pass so that the hint window is
// exactly as wide as what it draws.
//
//   "<XY>" opens a stretch, "</??/>" closes it (its two characters are not
//   checked). X: C centred, P centred between two rules (and the whole hint
//   32 pixels wider), L a rule instead of the text (Y = S: one line, else
//   two), anything else in the flow. Y: G bold, S underlined, T both.
#include <QChar>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QStringView>

class QPainter;

namespace qfb {

enum class TMarkupTagKind { Opening, Closing };

struct TMarkupTag {
  int Pos = 0;  // 1-based position of the '<', 0 when there is no tag
  QChar First;  // the two letters of an opening tag
  QChar Second;
};

TMarkupTag FindMarkupTag(TMarkupTagKind kind, QStringView line);

enum class TMarkupMode { Measure, Draw };

// What one line hands to the next while a text is rendered.
struct TMarkupState {
  QRect Rect;          // drawing rectangle (draw mode)
  int VOffset = 0;     // top of the next line, from Rect.top()
  int Widest = 0;      // widest line so far (measure mode)
  bool PFlag = false;  // a P tag was met
};

// The base font in the style the second letter of a tag asks for; text
// outside a stretch uses MarkupFont(base, QChar()) (normal).
QFont MarkupFont(const QFont& base, QChar styleLetter);

// Lines split at CR LF, LF or CR; a final line break adds no empty line.
QStringList SplitHintLines(const QString& text);

// Measures or draws one line and returns its plain text. Drawing uses the
// painter's pen for text and rules; the painter may be null in measure mode.
QString RenderMarkupLine(QStringView line, TMarkupMode mode, const QFont& font, QPainter* painter,
                         TMarkupState& state);

// Returns the markup width (widest line, +32 with a P tag). In measure mode
// the text is replaced by its plain lines joined with single CRs.
int RenderMarkup(TMarkupMode mode, QString& text, const QRect& rect, const QFont& font,
                 QPainter* painter = nullptr);

// The hint window's rectangle for a text: markup width + 6 wide, the height
// of its lines + 2 high.
QRect CalcHintRect(const QString& text, const QFont& font);

}  // namespace qfb
