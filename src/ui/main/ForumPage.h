#pragma once
// One forum's page: the discussion grid and the message grid side by side on
// a folding panel, the splitter bar, and the message panel under them. It
// sorts, fills and scrolls its own grids, and reports a new current
// discussion and a sort asked by the header; it never calls the window.
#include <QPixmap>
#include <QWidget>
#include <array>

#include "forum/Records.h"

class QMenu;
class QTableView;

namespace qfb {

class TDiscModel;
class TExpColPanel;
class TMainState;
class TMessModel;
class TMessagePanel;
class TNotice;

class TForumPage final : public QWidget {
  Q_OBJECT
 public:
  // linkPictures: the message grid's pictures by link kind, kept by the caller.
  TForumPage(QWidget* parent, int index, TEnrForum& forum, const TMainState& state,
             const std::array<QPixmap, 4>* linkPictures);

  // The parts, as the window and its tests reach them.
  QWidget* const Page = this;
  TExpColPanel* Panel = nullptr;
  QTableView* DiscGrid = nullptr;
  QTableView* MessGrid = nullptr;
  TDiscModel* DiscModel = nullptr;
  TMessModel* MessModel = nullptr;
  QWidget* Splitter = nullptr;
  TMessagePanel* MessPanel = nullptr;
  int DiscBusy = 0;  // grid "tags": row changes are ignored while not 0
  int MessBusy = 0;
  // What could not be shown is said in its place: the board's over the
  // whole page, the discussion's over the message panel.
  TNotice* BoardNotice = nullptr;
  TNotice* TopicNotice = nullptr;

  // The grids and panel, or, with a notice, the notice in their place.
  void ShowBoard(const QString& notice);
  // The message grid and panel, or the notice over the panel's room.
  void ShowTopic(const QString& notice);
  // What the page says now in place of its board or discussion; empty when
  // both are shown.
  QString NoticeText() const;

  int Index() const { return Index_; }
  int CurrentDiscRow() const;  // from 1, 0 for none
  int CurrentMessRow() const;
  // Makes row (from 1) current without reporting it.
  void SetCurrentDiscRow(int row);
  void SetCurrentMessRow(int row);

  void SortByColumn(int column);  // 1..4
  void SortDiscussions(bool keepCurrentRow);
  void UpdateSortPictures();
  void FillDiscussionGrid();
  // Width of the message grid and its columns, given the author column's.
  void SizeMessageGrid(int authorWidth);
  void FillMessageGrid(TEnrDisc& disc);
  void ClearMessageGrid();
  void ScrollToMessage(int oldRow, int newRow);
  void SplitterMoved();
  int DateColumnWidth() const;
  // The context menus of the two grids, built once.
  QMenu* DiscMenu = nullptr;
  QMenu* MessMenu = nullptr;

 signals:
  void DiscussionChanged(int oldRow, int newRow);
  void SortRequested(int column);
  // The grids' context menus: the current discussion, the whole forum, the
  // current message and those after it.
  void MarkReadAsked();
  void MarkForumReadAsked();
  void MarkUnreadFromAsked(int messRow);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetupGrid(bool discGrid);
  void BuildMenus();
  void SetCurrentRow(QTableView* grid, int& busy, int row);

  int Index_;
  bool TopicFailed_ = false;
  bool PressedOnCurrent_ = false;  // the discussion grid's last press
  TEnrForum& Forum_;
  const TMainState& State_;
};

}  // namespace qfb
