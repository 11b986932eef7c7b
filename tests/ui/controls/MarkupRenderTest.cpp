/*
 * Checks markup such as "<SG>text</SG/>" at two levels: the helpers that find tags, choose fonts
 * and split lines, then RenderMarkup and CalcHintRect, which are checked through their results.
 * Expected widths come from W, which measures with the same MarkupFont as the code under test, so
 * no pixel width of a font is written down. Drawing is checked by painting into a white image
 * through Draw and looking for dark pixels with Dark and AnyDark. Positions there are derived from
 * the font height and from W, so the geometry follows the font in use.
 */
#include "ui/controls/MarkupRender.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace qfb {
namespace {

QFont TestFont() { return QFont(QStringLiteral("DejaVu Sans"), 10); }

// With no style letter the null QChar reaches MarkupFont, which then gives neither bold nor
// underline; W(s, u'G') gives the bold width.
int W(const QString& s, QChar style = QChar()) {
  return QFontMetrics(MarkupFont(TestFont(), style)).horizontalAdvance(s);
}

struct TagCase {
  const char* line;
  TMarkupTagKind kind;
  // Counted from 1, with 0 for "not found". In "<SG>a</SG/>" the opening tag is at 1 and the
  // closing one at 6, after the four characters of the tag and the "a".
  int pos;
  const char* letters;  // opening tags only
};

TEST(FindMarkupTag, FindsOnlyWellFormedTags) {
  const TagCase cases[] = {
      {"<SG>a</SG/>", TMarkupTagKind::Opening, 1, "SG"},
      {"<SG>a</SG/>", TMarkupTagKind::Closing, 6, ""},
      {"ab<CT>", TMarkupTagKind::Opening, 3, "CT"},
      {"ab<SG", TMarkupTagKind::Opening, 0, ""},       // does not fit
      {"x>y<SG>z", TMarkupTagKind::Opening, 0, ""},    // an earlier '>'
      {"<S>G>", TMarkupTagKind::Opening, 0, ""},       // '>' too early
      {"</SG/>", TMarkupTagKind::Opening, 0, ""},      // not an opening tag
      {"a</SG/", TMarkupTagKind::Closing, 0, ""},      // does not fit
      {"a/>b</SG/>", TMarkupTagKind::Closing, 0, ""},  // an earlier "/>"
      {"ab</XY/>cd", TMarkupTagKind::Closing, 3, ""},
      {"no tag", TMarkupTagKind::Opening, 0, ""},
      {"", TMarkupTagKind::Closing, 0, ""},
  };
  for (const TagCase& c : cases) {
    SCOPED_TRACE(c.line);
    const TMarkupTag tag = FindMarkupTag(c.kind, QString::fromLatin1(c.line));
    EXPECT_EQ(tag.Pos, c.pos);
    // The letters are compared just for an opening tag that was found; for a closing tag the table
    // leaves them empty.
    if (c.pos && c.kind == TMarkupTagKind::Opening) {
      EXPECT_EQ(QString(tag.First) + tag.Second, QString::fromLatin1(c.letters));
    }
  }
}

TEST(MarkupFont, SecondLetterSetsTheStyle) {
  QFont base = TestFont();
  // Italic is set on the base so that the loop can show MarkupFont clearing it for each letter,
  // even for 'X' and the null letter, which set no style.
  base.setItalic(true);
  struct {
    char letter;
    bool bold, underline;
  } cases[] = {{'G', true, false},
               {'S', false, true},
               {'T', true, true},
               {'X', false, false},
               {0, false, false}};
  for (const auto& c : cases) {
    const QFont f = MarkupFont(base, QChar::fromLatin1(c.letter));
    EXPECT_EQ(f.bold(), c.bold) << c.letter;
    EXPECT_EQ(f.underline(), c.underline) << c.letter;
    EXPECT_FALSE(f.italic());
  }
}

TEST(SplitHintLines, AllLineBreaks) {
  // "\r\n" counts as one break here, not two, otherwise an empty string would stand between "a"
  // and "b".
  EXPECT_EQ(SplitHintLines("a\r\nb\nc\rd"), QStringList({"a", "b", "c", "d"}));
  EXPECT_EQ(SplitHintLines("a\n\nb"), QStringList({"a", "", "b"}));
  // A break at the very end opens no further line, while the one in the middle above does keep its
  // empty line.
  EXPECT_EQ(SplitHintLines("a\r\n"), QStringList({"a"}));
  EXPECT_TRUE(SplitHintLines("").isEmpty());
}

struct MeasureCase {
  const char* name;
  QString text;
  QString plain;
  int width;
};

TEST(RenderMarkup, MeasureGivesPlainTextAndWidth) {
  // If bold were no wider than plain, the cases below could not tell which font was measured, so
  // the test stops here.
  ASSERT_GT(W("Titre long", u'G'), W("Titre long"));  // bold must show in widths
  // The width is that of the widest line, and the lines of the plain text are joined by a single
  // '\r'. A first letter P adds 32 even when its closing tag is missing and the tag stays in the
  // text as plain characters: "ab<PG>cd" measures W("ab<PG>cd") + 32.
  const MeasureCase cases[] = {
      {"plain lines", "court\r\nune ligne plus longue\nmoyenne",
       "court\rune ligne plus longue\rmoyenne", W("une ligne plus longue")},
      {"bold title then text", "<SG>Titre long</SG/>\r\nxy", "Titre long\rxy",
       W("Titre long", u'G')},
      {"text wider than the bold title", "<SG>a</SG/>\r\nune suite bien plus large",
       "a\rune suite bien plus large", W("une suite bien plus large")},
      {"'>' before the first tag", "a>b<SG>c</SG/>", "a>b<SG>c</SG/>", W("a>b<SG>c</SG/>")},
      {"opening tag without closing", "ab<SG>cd", "ab<SG>cd", W("ab<SG>cd")},
      {"P opening tag without closing", "ab<PG>cd", "ab<PG>cd", W("ab<PG>cd") + 32},
      {"two stretches", "<SG>ab</SG/> mid <ST>cd</ST/>!", "ab mid cd!",
       W("ab", u'G') + W(" mid ") + W("cd", u'T') + W("!")},
      {"inner tag inside a stretch", "<SG>a<CG>b</SG/>c", "a<CG>bc", W("a<CG>b", u'G') + W("c")},
      {"mismatched closing tag", "<SG>ab</XY/>cd", "abcd", W("ab", u'G') + W("cd")},
      {"centred and ruled stretches count", "x<CG>mid</CG/>\r\n<LS>rule text</LS/>",
       "xmid\rrule text", std::max(W("x") + W("mid", u'G'), W("rule text", u'S'))},
      {"P stretch widens by 32", "<PG>Titre</PG/>\r\nab", "Titre\rab", W("Titre", u'G') + 32},
      {"empty stretch", "a<SG></SG/>b", "ab", W("a") + W("b")},
  };
  for (const MeasureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // RenderMarkup replaces its text argument with the plain text, so each case hands it a copy
    // and then looks at what became of it.
    QString text = c.text;
    EXPECT_EQ(RenderMarkup(TMarkupMode::Measure, text, QRect(), TestFont()), c.width);
    EXPECT_EQ(text, c.plain);
  }
}

TEST(CalcHintRect, WidthIsMarkupPlusSixHeightFollowsLines) {
  const QFontMetrics fm(TestFont());
  const QRect one = CalcHintRect("une ligne", TestFont());
  EXPECT_EQ(one.topLeft(), QPoint(0, 0));
  EXPECT_EQ(one.width(), W("une ligne") + 6);
  const QRect two = CalcHintRect("<SG>Titre</SG/>\r\nune seconde ligne", TestFont());
  EXPECT_EQ(two.width(), std::max(W("Titre", u'G'), W("une seconde ligne")) + 6);
  // One line height per line, never a line broken on rounding of widths.
  EXPECT_EQ(one.height(), fm.height() + 2);
  EXPECT_EQ(two.height(), 2 * fm.height() + 2);
  // Three lines count: "a", the empty one and the rule. The last "\r\n" adds none, as in
  // SplitHintLines.
  EXPECT_EQ(CalcHintRect("a\r\n\r\n<LS>x</LS/>\r\n", TestFont()).height(), 3 * fm.height() + 2);
}

// Draws text into a white image with a black pen; returns the image.
QImage Draw(const QString& text, const QRect& rect, QSize size) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setPen(Qt::black);
  // The text is passed by reference and may be rewritten, hence the copy of the const argument.
  QString t = text;
  RenderMarkup(TMarkupMode::Draw, t, rect, TestFont(), &p);
  return img;
}

bool Dark(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 128; }

// QRect's right() and bottom() are the last column and row inside the rectangle, so the loops
// include them. The rectangle must lie within the image, since pixel() needs valid coordinates.
bool AnyDark(const QImage& img, const QRect& r) {
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (Dark(img, x, y)) return true;
  return false;
}

TEST(RenderMarkup, DrawsRulesOnTheirLines) {
  const int h = QFontMetrics(TestFont()).height();
  // The rectangle covers columns 10 to 209 of an image 220 wide. The margin around it makes a rule
  // that runs too far visible, at column 9 or 210.
  const QRect rect(10, 5, 200, 4 * h);
  const QImage img =
      Draw("ab\r\n<LS>hidden</LS/>\r\n<LG>x</LG/>\r\n<PG>t</PG/>", rect, QSize(220, 5 + 4 * h + 5));

  // Line 0: plain text from the left edge, nothing past it.
  EXPECT_TRUE(AnyDark(img, QRect(10, 5, W("ab"), h)));
  EXPECT_FALSE(AnyDark(img, QRect(0, 5, 10, h)));
  EXPECT_FALSE(AnyDark(img, QRect(10 + W("ab") + 2, 5, 100, h)));

  // Line 1: one rule at half height across the rectangle, no text.
  const int y1 = 5 + h + h / 2;
  for (int x : {10, 100, 209}) EXPECT_TRUE(Dark(img, x, y1)) << x;
  EXPECT_FALSE(Dark(img, 9, y1));
  EXPECT_FALSE(Dark(img, 210, y1));
  // These are the h / 2 rows above the rule, ending just before y1; the word "hidden" would darken
  // some of them.
  EXPECT_FALSE(AnyDark(img, QRect(10, 5 + h, 200, h / 2)));

  // Line 2: two rules at a third and two thirds.
  const int top2 = 5 + 2 * h;
  EXPECT_TRUE(Dark(img, 10, top2 + h / 3));
  EXPECT_TRUE(Dark(img, 209, top2 + 2 * h / 3));
  EXPECT_FALSE(Dark(img, 10, top2 + h / 2));

  // Line 3: centred bold text between two rules 8 pixels away from it.
  const int top3 = 5 + 3 * h;
  const int y3 = top3 + h / 2;
  const int w = W("t", u'G');
  // With w = 6 the text starts at 10 + 97 = 107. The left rule then ends at column 98, and the
  // right one starts at 121, after the text's last column 112 and 8 blank ones.
  const int sx = 10 + (200 - w) / 2;
  EXPECT_TRUE(Dark(img, 10, y3));
  EXPECT_TRUE(Dark(img, sx - 9, y3));
  EXPECT_FALSE(Dark(img, sx - 8, y3));
  EXPECT_FALSE(Dark(img, sx + w + 7, y3));
  EXPECT_TRUE(Dark(img, sx + w + 8, y3));
  EXPECT_TRUE(Dark(img, 209, y3));
  EXPECT_FALSE(Dark(img, 210, y3));
  EXPECT_TRUE(AnyDark(img, QRect(sx, top3, w, h)));
}

TEST(RenderMarkup, DrawsStretchesInTheFlowAndCentred) {
  const int h = QFontMetrics(TestFont()).height();
  const QImage img =
      Draw("<SG>gras</SG/>\r\n<CG>mi</CG/>", QRect(0, 0, 300, 2 * h), QSize(300, 2 * h));
  EXPECT_TRUE(AnyDark(img, QRect(0, 0, W("gras", u'G'), h)));
  // The 2 pixels leave room for a glyph that reaches past its advance width. Tags drawn as text
  // would push ink well beyond that.
  EXPECT_FALSE(AnyDark(img, QRect(W("gras", u'G') + 2, 0, 100, h)));  // tags not drawn
  const int w = W("mi", u'G');
  const int sx = (300 - w) / 2;
  EXPECT_FALSE(AnyDark(img, QRect(0, h, sx - 1, h)));
  EXPECT_TRUE(AnyDark(img, QRect(sx, h, w, h)));
}

TEST(RenderMarkup, BoldStretchIsDrawnBold) {
  // Same letters, one bold: the bold one covers more pixels.
  const int h = QFontMetrics(TestFont()).height();
  const QImage img = Draw("<SG>mmmm</SG/>\r\nmmmm", QRect(0, 0, 200, 2 * h), QSize(200, 2 * h));
  // Counts the dark pixels of one line of height h from top; each true result of Dark adds 1.
  auto ink = [&](int top) {
    int n = 0;
    for (int y = top; y < top + h; ++y)
      for (int x = 0; x < 200; ++x) n += Dark(img, x, y);
    return n;
  };
  EXPECT_GT(ink(0), ink(h));
}

}  // namespace
}  // namespace qfb
