#pragma once
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace qfb {

// The read-only text of a message: one paragraph per segment, wrapped at the
// box's width, each display line `LineHeight` high. Positions are offsets in
// the message's shown text (two characters per line break), as links count.
class TMessageTextBox final : public QWidget {
  Q_OBJECT
 public:
  TMessageTextBox(QWidget* parent, int tag);
  ~TMessageTextBox() override;

  int Tag() const { return Tag_; }
  const QFont& TextFont() const { return Font_; }
  int LineHeight() const { return LineHeight_; }
  const QColor& Background() const { return Background_; }

  // Empties the box and sets how it draws.
  void Reset(const QFont& font, int lineHeight, const QColor& background);
  // Adds one paragraph laid out at the box's width; gives its number of
  // display lines (at least one).
  int AddParagraph(const QString& text, bool quotation);
  // Colours characters of the whole text; applied by Layout().
  void ColourRange(int start, int length, const QColor& colour);
  // Lays out every paragraph with its colours; call after the last
  // ColourRange.
  void Layout();

  int ParagraphCount() const { return static_cast<int>(Paras_.size()); }
  int DisplayLineCount() const { return Lines_; }
  // The text, paragraphs joined by "\r\n".
  QString Text() const;
  // Offset of the first character of display line d, -1 outside.
  int LineStart(int d) const;
  // Number of characters of display line d before x, x measured from where
  // the line's text starts; -1 when x lies before the text or past its end.
  int CharsBefore(int d, double x) const;
  // Rectangle of display line d's text, in box coordinates.
  QRectF LineRect(int d) const;

  void SetSelection(int start, int length);
  // The same, painted at once: the search flashes its match with it.
  Q_INVOKABLE void SelectChars(int start, int length);
  int SelStart() const { return SelStart_; }
  int SelLength() const { return SelLength_; }

  // Pointer handlers, set by the panel.
  std::function<void(TMessageTextBox*, QMouseEvent*)> OnMouseMove;
  std::function<void(TMessageTextBox*, QMouseEvent*)> OnMouseDown;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  struct TPara {
    std::unique_ptr<QTextLayout> Layout;
    int Start = 0;  // offset in the whole text
    int FirstLine = 0;
    int Lines = 1;
    bool Quotation = false;
  };
  const TPara* ParaOfLine(int d) const;
  void LayoutPara(TPara& p);

  int Tag_;
  QFont Font_;
  int LineHeight_ = 0;
  QColor Background_;
  std::vector<TPara> Paras_;
  struct TColourRange {
    int Start, Length;
    QColor Colour;
  };
  std::vector<TColourRange> Colours_;
  int Lines_ = 0;
  int TextLength_ = 0;  // with the breaks
  int SelStart_ = 0;
  int SelLength_ = 0;
};

}  // namespace qfb
