#pragma once
// The message panel of a forum page: one block of light controls per message
// of the discussion shown, one under the other. It reports a link clicked
// in a message's text; it never opens anything itself.
#include <QFont>
#include <QScrollArea>
#include <string>

class QMenu;

#include "forum/Records.h"
#include "ui/main/PanelContent.h"
#include "ui/main/PanelControls.h"

namespace qfb {

class IProgressSink;
class TMainState;

class TMessagePanel final : public QScrollArea {
  Q_OBJECT
 public:
  TMessagePanel(QWidget* page, const TMainState& state);

  // One block per message of disc (of the forum forumCode), as wide as the
  // page, built only once near the view: those around message first are
  // built now, and the panel shows first at its top. The gauge shows the
  // progress. The panel shows disc until the next Build or Clear.
  void Build(TEnrDisc& disc, const std::string& forumCode, IProgressSink* gauge, int first = 0);
  void Clear();
  // Message i at the panel's top (as far down as the panel goes), the blocks
  // around it built first: where it lands is where it stays.
  void ScrollToMessage(int i);
  // Builds message i's block if it was not; the view stays where it was.
  void EnsureBuilt(int i);
  TPanelContent* Content() const;  // null when empty
  // The title bars' marks of new messages, after the discussion's reading
  // changed.
  void UpdateNewMarks();

  void FillMessageText(TMessageTextBox* box, TEnrContDisc& message);
  void FitTextHeight(TMessageTextBox* box);
  void SizeImageBox(QWidget* box, int count);
  // The link of the message under (x, y) of its text box, or -1; select
  // selects its text.
  int LinkAt(TMessageTextBox* box, int x, int y, bool select);
  void TextBoxMouseMove(TMessageTextBox* box, const QPoint& pos);
  void TextBoxMouseDown(TMessageTextBox* box, Qt::MouseButton button,
                        Qt::KeyboardModifiers modifiers, const QPoint& pos);
  // The panel's menu, built on first use.
  QMenu* PanelMenu();

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override;

 signals:
  // A link of message `message`: a picture to view (a ".jpg" address
  // clicked without Ctrl), or an address to open.
  void PictureLinkClicked(const std::string& url, int message);
  void LinkClicked(const std::string& url);
  // The panel's menu: every picture of the discussion to save.
  void SaveAllPicturesAsked();
  // "Planche contact": every picture of the discussion as a grid.
  void ContactSheetAsked();

 private:
  // How blocks are drawn, fixed when the discussion is built.
  struct TStyle {
    int W = 0;  // the page's width
    int H = 0;  // a display line's height
    QFont Normal, Bold, Title, Text;
    int AuthorHeight = 0;
    double TextCharWidth = 0;  // an average character of a message's text
    double TextMaxCharWidth = 0;
    QColor TextColour;
  };
  int PageWidth() const;
  // The height of a message's block before it is built.
  int EstimatedHeight(const TEnrContDisc& m, bool last) const;
  // Builds message i's block; gives its height.
  int BuildBlock(TPanelContent& content, int i);
  // Builds the blocks within two views' height of message i.
  void BuildAround(TPanelContent& content, int i);
  // Builds the blocks near the view, keeping the message at its top where
  // it is when the blocks above it turn out taller or shorter.
  void FillView();
  int ViewHeight() const;
  // Message i's text box in its block, at place (its height fits the text).
  TMessageTextBox* AddTextBox(QWidget* block, int i, TEnrContDisc& m, const QRect& place);

  TEnrDisc* Disc() const;

  const TMainState& State_;
  TStyle Style_;
  bool Filling_ = false;
};

}  // namespace qfb
