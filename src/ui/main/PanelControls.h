#pragma once
// The message panel: one block of light controls per message, one under the
// other. A discussion may hold thousands of messages, so every control here
// paints itself: no style sheets, no per-widget fonts, no rich text editor.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QTextLayout>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forum/Records.h"
#include "ui/common/OpenUrl.h"

namespace qfb {

// Colours of the panel, 0x00BBGGRR.
inline constexpr TColour kQuoteColour = 0x606060;
inline constexpr TColour kLinkColour = 0xFF0000;
inline constexpr TColour kPictureBoxColour = 0xC0C0C0;
inline constexpr TColour kPanelGaugeColour = 0xFF0000;  // blue
// A quotation is indented by 16 points, 22 pixels on the screen.
inline constexpr int kQuoteIndent = 22;

// ---- Decisions that need no widget ----

// Offset of each segment in the message's shown text, where every segment
// is followed by a two-character line break.
std::vector<int> SegmentStarts(const std::vector<TEnrTexte>& texts);

// The display line under y in a box of lines `lineHeight` high, or -1.
int DisplayLineAt(int y, int lineHeight, int lineCount);

// The first segment whose display lines hold line d, or -1.
int SegmentOfLine(const std::vector<TEnrTexte>& texts, int d);

// The first link, in list order, whose characters hold `index`, or -1.
int LinkAtIndex(const std::vector<TEnrLien>& links, int index);

// Display lines of a paragraph of `chars` characters wrapped at lineWidth,
// before it is laid out: exact when it surely fits on one line, else from
// the average character width.
int EstimatedLines(int chars, double lineWidth, double averageWidth, double maxWidth);

// ---- The controls of a block ----

// A caption that paints itself: the author label, the date label and the
// title bar.
class TPanelLabel final : public QWidget {
  Q_OBJECT
 public:
  // An invalid background leaves the panel's colour showing.
  TPanelLabel(QWidget* parent, const QString& text, const QFont& font, const QColor& textColour,
              const QColor& background);
  // Sizes the label to its caption.
  void AutoSize(const QFontMetrics& fm);
  const QString& Text() const { return Text_; }
  const QFont& TextFont() const { return Font_; }
  const QColor& TextColour() const { return TextColour_; }
  const QColor& Background() const { return Background_; }
  int Tag() const { return Tag_; }
  void SetTag(int tag) { Tag_ = tag; }
  // A small mark at the right end: a message new to the user.
  void SetNewMark(bool on);
  bool NewMark() const { return NewMark_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QString Text_;
  QFont Font_;
  QColor TextColour_;
  QColor Background_;
  int Tag_ = 0;
  bool NewMark_ = false;
};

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

// A picture shown at its size: a thumbnail, a placeholder or the viewer's
// full-size picture.
class TPictureView : public QWidget {
  Q_OBJECT
 public:
  explicit TPictureView(QWidget* parent);
  // Takes the picture and the size of it.
  void SetPicture(QImage image);
  // A white square of side maxLH with the picture's label, painted when
  // shown: no bitmap is kept for it.
  void SetPlaceholder(const QString& label, int maxLH);
  // What is shown: the picture, or the placeholder drawn anew.
  QImage Picture() const;
  // Frees the picture, keeping its size: the cell shows empty until the
  // picture is set again.
  void DropPicture();
  // A picture or placeholder to show, not dropped.
  bool HasPicture() const { return Placeholder_ || !Image_.isNull(); }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void PaintPlaceholder(QPainter& p) const;
  QImage Image_;
  QString Label_;
  int MaxLH_ = 0;
  bool Placeholder_ = false;
};

// A picture of a message in its picture box. It takes the focus (Tab, a
// click) and draws a frame then; Enter opens it as a click does, the Menu
// key or Shift+F10 opens its menu.
class TPictureControl final : public TPictureView {
  Q_OBJECT
 public:
  TPictureControl(QWidget* box, int messageIndex, int pictureIndex);
  void KeyDown(int key, Qt::KeyboardModifiers modifiers);
  int MessageIndex() const { return MessageIndex_; }
  int PictureIndex() const { return PictureIndex_; }

  std::function<void(TPictureControl*, Qt::KeyboardModifiers)> OnClick;
  std::function<void(TPictureControl*, const QPoint& globalPos)> OnMenu;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  int MessageIndex_;
  int PictureIndex_;
};

// The grey box of square cells holding a message's pictures.
class TPictureBox final : public QWidget {
  Q_OBJECT
 public:
  TPictureBox(QWidget* parent, int messageIndex);
  int MessageIndex() const { return MessageIndex_; }
  // The picture control k, or null.
  TPictureControl* Picture(int k) const;
  // The pictures of lowest and highest index, or null.
  TPictureControl* FirstPicture() const { return EndPicture(false); }
  TPictureControl* LastPicture() const { return EndPicture(true); }
  // Tab through the pictures in their order, whatever order they came in.
  void OrderTabs();

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  TPictureControl* EndPicture(bool last) const;
  int MessageIndex_;
};

// A horizontal line along the top of an 8-pixel frame.
class TSeparatorLine final : public QWidget {
  Q_OBJECT
 public:
  explicit TSeparatorLine(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;
};

// The scrolled widget of a message panel. A message's block is built only
// once it comes near the view (or something asks for it): until then it is
// room of an estimated height, corrected when built. Built blocks sit in
// chunks of a few dozen messages, each chunk shown only once it comes near
// the visible part: Qt's painting walks the siblings of every dirty widget,
// so thousands of controls side by side, all shown at once, cost seconds. It
// also keeps the controls by message index, so that looking one up by name
// does not walk thousands of children.
class TPanelContent final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kChunkMessages = 32;
  // Room above the first block.
  static constexpr int kTopMargin = 8;

  explicit TPanelContent(int messageCount);

  // Every block's height, estimated until built; sizes the content.
  void SetHeights(std::vector<int> heights, int width);
  int Height(int i) const { return Heights_[static_cast<size_t>(i)]; }
  // Where block i starts in the content.
  int Top(int i) const;
  // The block holding content y (the first or last outside the blocks).
  int BlockAt(int y) const;
  // The blocks that meet content y from top to bottom, or first > last.
  std::pair<int, int> BlocksIn(int top, int bottom) const;

  bool Built(int i) const { return At(Blocks_, i) != nullptr; }
  // The empty widget of message i's block, to receive its controls, then
  // SetControls and SetBuiltHeight.
  QWidget* NewBlock(int i);
  void SetBuiltHeight(int i, int height);
  // Moves the blocks and chunks to the heights set, resizes the content and
  // writes each message's PanelTop.
  void Relayout();
  // Shows the chunks near the part of the content that the viewport shows.
  void RevealVisible();
  // The messages near the view, after the panel built them: a signal for
  // those who keep things for them (the thumbnails).
  void AnnounceNear(int first, int last);
  std::pair<int, int> Near() const { return Near_; }

  int MessageCount() const { return static_cast<int>(Authors_.size()); }
  TPanelLabel* AuthorLabel(int i) const { return At(Authors_, i); }
  TPanelLabel* DateLabel(int i) const { return At(Dates_, i); }
  TPanelLabel* TitleBar(int i) const { return At(Titles_, i); }
  TMessageTextBox* TextBox(int i) const { return At(TextBoxes_, i); }
  TPictureBox* PictureBox(int i) const { return At(Boxes_, i); }
  TSeparatorLine* Separator(int i) const { return At(Separators_, i); }
  // A block's control by its name ("stAuteur%d", "stTitre%d", "mmTexte%d",
  // "sbImage%d"), or null.
  QWidget* FindControl(const QString& name) const;
  // Puts picture control c of its box after the pictures of the blocks
  // above and before those below in the Tab order, whatever order the
  // blocks and pictures came in.
  void OrderTab(TPictureControl* c) const;

  void SetControls(int i, TPanelLabel* author, TPanelLabel* date, TPanelLabel* title,
                   TMessageTextBox* text, TPictureBox* box, TSeparatorLine* separator);

  // The discussion whose messages the blocks show, and its forum's code: a
  // click on a block's picture or link is about these.
  TEnrDisc* Disc = nullptr;
  std::string ForumCode;
  // The content that holds w, or null.
  static TPanelContent* Of(QWidget* w);

 signals:
  // The view moved or changed size: blocks may be wanted.
  void ViewMoved();
  void NearChanged(int first, int last);

 protected:
  void moveEvent(QMoveEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  int ChunkTop(size_t c) const { return Top(static_cast<int>(c) * kChunkMessages); }
  void UpdateTops(int from) const;

  std::vector<QWidget*> Chunks_;
  std::vector<int> Heights_;
  // Tops_[i]: where block i starts, valid below TopsValid_ (the last entry
  // is the content's height).
  mutable std::vector<int> Tops_;
  mutable int TopsValid_ = 0;
  int FirstMoved_ = 0;  // the first block whose top may have changed
  std::pair<int, int> Near_{0, -1};
  QWidget* Watched_ = nullptr;
  template <class T>
  static T* At(const std::vector<T*>& v, int i) {
    return i >= 0 && i < static_cast<int>(v.size()) ? v[static_cast<size_t>(i)] : nullptr;
  }
  std::vector<QWidget*> Blocks_;
  std::vector<TPanelLabel*> Authors_, Dates_, Titles_;
  std::vector<TMessageTextBox*> TextBoxes_;
  std::vector<TPictureBox*> Boxes_;
  std::vector<TSeparatorLine*> Separators_;
};

}  // namespace qfb
