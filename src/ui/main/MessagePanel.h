#pragma once
// The message panel of a forum page: one block of light controls per message
// of the discussion shown, one under the other. It reports a link clicked
// in a message's text; it never opens anything itself.
#include <QScrollArea>
#include <string>

class QMenu;
#include <string>

#include "forum/Records.h"
#include "ui/main/PanelControls.h"

namespace qfb {

class IProgressSink;
class TMainState;

class TMessagePanel final : public QScrollArea {
  Q_OBJECT
 public:
  TMessagePanel(QWidget* page, const TMainState& state);

  // One block per message of disc (of the forum forumCode), as wide as the
  // page; the gauge shows the progress. The panel shows disc until the next
  // Build or Clear.
  void Build(TEnrDisc& disc, const std::string& forumCode, IProgressSink* gauge);
  void Clear();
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

 private:
  int PageWidth() const;
  // Message i's text box in its block, at place (its height fits the text).
  TMessageTextBox* AddTextBox(QWidget* block, int i, TEnrContDisc& m, const QRect& place);

  TEnrDisc* Disc() const;

  const TMainState& State_;
};

}  // namespace qfb
