#pragma once
// One forum's page: the discussion grid and the message grid side by side
// on a folding panel, the splitter bar, and the message panel under them.
// It sorts, fills and scrolls its own grids, and reports a new current
// discussion and a sort asked by the header; it never calls the window.
// Its grids' models hold no text: every cell is read from the records when
// shown.
#include <QFont>
#include <QPixmap>
#include <QWidget>
#include <array>

#include "forum/Records.h"
#include "ui/main/DiscModel.h"
#include "ui/main/MessModel.h"

class QAction;
class QLabel;
class QMenu;
class QTableView;

namespace qfb {

class IProgressSink;
class TDiscPictures;
class TExpColPanel;
class TMainState;
class TMessagePanel;
class TNotice;

class TForumPage final : public QWidget {
  Q_OBJECT
 public:
  // linkPictures: the message grid's pictures by link kind, kept by the
  // caller. pictures loads the thumbnails of the discussion shown, gauge
  // shows the panel's building; either may be null (no pictures, no gauge).
  TForumPage(QWidget* parent, int index, TEnrForum& forum, const TMainState& state,
             const std::array<QPixmap, 4>* linkPictures, TDiscPictures* pictures = nullptr,
             IProgressSink* gauge = nullptr);

  // ---- What the window asks of the page ----
  // The grids and panel, or, with a notice, the notice in their place.
  void ShowBoard(const QString& notice);
  // disc, just read, in the message grid and panel, at its first new
  // message (else the one chosen last time), its pictures loading.
  // copyNote: a line above the messages (an archived copy says so).
  void ShowDiscussion(TEnrDisc& disc, const std::string& forumCode,
                      const QString& copyNote = QString());
  // disc could not be had: the notice over the panel's room, the message
  // grid's heading still naming it.
  void ShowTopicFailure(const TEnrDisc& disc, const QString& notice);
  // Before the records shown are freed or read again: nothing of them is
  // left on screen, and the current message is kept in its discussion so
  // that coming back shows it again.
  void ClearDiscussion();
  // Bold titles and new-message marks, after the reading changed.
  void RefreshMarks();
  // What the page says now in place of its board or discussion; empty when
  // both are shown.
  QString NoticeText() const;
  bool BoardFailed() const;
  // The line above the messages; empty when none is shown.
  QString CopyNoteText() const;

  int Index() const { return Index_; }
  int CurrentDiscRow() const;  // from 1, 0 for none
  int CurrentMessRow() const;
  // Makes row (from 1) current without reporting it.
  void SetCurrentDiscRow(int row);
  void SetCurrentMessRow(int row);
  // The message shown at the panel's top follows the grid's current row.
  void ScrollToMessage(int oldRow, int newRow);
  // The discussion shown, or null.
  TEnrDisc* Shown() const { return Shown_; }
  // Its current message as TEnrDisc::MessKey names it; empty when none.
  std::string ShownMessageKey() const;
  // "Annuler" in the discussion menu: something of this forum to undo.
  void SetUndoAvailable(bool available);

  void SortByColumn(int column);  // 1..4
  void SortDiscussions(bool keepCurrentRow);
  // The grid takes the forum's discussions, sorted unless they already are.
  void FillDiscussionGrid(bool sorted = false);
  void FillMessageGrid(TEnrDisc& disc);
  void SplitterMoved();
  int DateColumnWidth() const;
  // The Auteur columns stop there: a longer name is cut, whole in its tooltip.
  static constexpr int kAuthorColumnMax = 160;

  // ---- The parts, for searching, copying and tests ----
  TExpColPanel* Panel() const { return Panel_; }
  QTableView* DiscGrid() const { return DiscGrid_; }
  QTableView* MessGrid() const { return MessGrid_; }
  TDiscModel* DiscModel() const { return DiscModel_; }
  TMessModel* MessModel() const { return MessModel_; }
  QWidget* Splitter() const { return Splitter_; }
  TMessagePanel* MessPanel() const { return MessPanel_; }
  TNotice* BoardNotice() const { return BoardNotice_; }
  TNotice* TopicNotice() const { return TopicNotice_; }
  // The context menus of the two grids, built once.
  QMenu* DiscMenu() const { return DiscMenu_; }
  QMenu* MessMenu() const { return MessMenu_; }

 signals:
  void DiscussionChanged(int oldRow, int newRow);
  void SortRequested(int column);
  // The grids' context menus: the discussion of the row clicked, the whole
  // forum, the message of the row clicked and those after it (rows from 1).
  void MarkReadAsked(int discRow);
  void MarkForumReadAsked();
  void MarkUnreadFromAsked(int messRow);
  void UndoAsked();
  // Follow or ignore the discussion of the row clicked, or take it back.
  void FollowAsked(int discRow, TFollow follow);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  // Row changes made by the program are not the user's: the grid's signal
  // is ignored while one of these lives.
  class TQuiet {
   public:
    explicit TQuiet(int& depth) : Depth_(depth) { ++Depth_; }
    ~TQuiet() { --Depth_; }
    TQuiet(const TQuiet&) = delete;
    TQuiet& operator=(const TQuiet&) = delete;

   private:
    int& Depth_;
  };

  void SetupGrid(bool discGrid);
  void BuildMenus();
  void SetCurrentRow(QTableView* grid, int& quiet, int row);
  void UpdateSortPictures();
  // Width of the message grid and its columns, given the author column's.
  void SizeMessageGrid(int authorWidth);
  void ClearMessageGrid();
  // The message grid and panel, or the notice over the panel's room.
  void ShowTopic(const QString& notice);
  // The first new message, else the one chosen last time, else the first.
  static int CurrentMessageOf(const TEnrDisc& disc);
  void SelectCurrentMessage(const TEnrDisc& disc);
  void SetTitleHeading(const TEnrDisc& disc);
  static int MenuRow(int& menuRow, int current);
  // The follow and ignore entries say what they would do to the row.
  void UpdateDiscMenu();

  QWidget* Splitter_ = nullptr;
  TExpColPanel* Panel_ = nullptr;
  QTableView* DiscGrid_ = nullptr;
  QTableView* MessGrid_ = nullptr;
  TDiscModel* DiscModel_ = nullptr;
  TMessModel* MessModel_ = nullptr;
  TMessagePanel* MessPanel_ = nullptr;
  // What could not be shown is said in its place: the board's over the
  // whole page, the discussion's over the message panel.
  TNotice* BoardNotice_ = nullptr;
  TNotice* TopicNotice_ = nullptr;
  QLabel* CopyNote_ = nullptr;
  QMenu* DiscMenu_ = nullptr;
  QMenu* MessMenu_ = nullptr;
  QAction* UndoAction_ = nullptr;
  QAction* FollowAction_ = nullptr;
  QAction* IgnoreAction_ = nullptr;
  int MenuDiscRow_ = 0;  // the rows the menus were opened on, from 1
  int MenuMessRow_ = 0;
  int DiscQuiet_ = 0;
  int MessQuiet_ = 0;
  int Index_;
  bool TopicFailed_ = false;
  bool PressedOnCurrent_ = false;  // the discussion grid's last press
  TEnrForum& Forum_;
  const TMainState& State_;
  TDiscPictures* Pictures_;
  IProgressSink* Gauge_;
  TEnrDisc* Shown_ = nullptr;
};

}  // namespace qfb
