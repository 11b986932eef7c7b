/*
 * Shows one forum: the grid of its discussions beside the grid of the current one's messages, and
 * below a splitter the panel with the messages themselves. A row the user chooses goes out as
 * DiscussionChanged, and the discussion is put on show by ShowDiscussion, or its failure by
 * ShowTopicFailure. Rows are counted from 1 here and in the signals, with 0 for none, while the
 * models and the panel count from 0. DiscQuiet_ and MessQuiet_ are above 0 while the page itself
 * changes a grid, so that its own moves are not taken for the user's. Notices replace the board or
 * the discussion when either could not be had.
 */
#include "ui/main/ForumPage.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "forum/DiscSort.h"
#include "forum/Unread.h"
#include "settings/MainState.h"
#include "ui/common/Notice.h"
#include "ui/common/QtText.h"
#include "ui/common/UiColours.h"
#include "ui/controls/ExpColPanel.h"
#include "ui/main/DiscPictures.h"
#include "ui/main/GridLook.h"
#include "ui/main/MessagePanel.h"
#include "ui/main/PanelContent.h"
#include "ui/main/PictureBox.h"
#include "ui/main/PictureControl.h"
#include "ui/main/SortArrowStyle.h"
#include "ui/main/SplitterBar.h"
#include "ui/main/WidestText.h"

namespace qfb {

namespace {

// Names a message by content, so that its place can be found again after the list of messages has
// changed. Two messages with the same author and date text share a key.
std::string MessageKey(const TEnrContDisc& m) { return m.Author + DateTimeText(m.PostDate); }

// The 6 pixels a grid cell adds around its text, or what this style's cells
// need, so that no author or title is cut short.
int TextPadding(const QTableView* grid) {
  // A style metric of 2 gives a margin of 3 and a padding of 2 * 3 + 2 = 8; with a metric of 1 or
  // less the floor of 6 holds.
  const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
  return std::max(6, 2 * margin + 2);
}

}  // namespace

TForumPage::TForumPage(QWidget* parent, int index, TEnrForum& forum, const TMainState& state,
                       const std::array<QPixmap, 4>* linkPictures, TDiscPictures* pictures,
                       IProgressSink* gauge)
    : QWidget(parent),
      Index_(index),
      Forum_(forum),
      State_(state),
      Pictures_(pictures),
      Gauge_(gauge) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  Panel_ = new TExpColPanel(this);
  Panel_->SetAlign(TExpColPanel::alTop);
  Panel_->SetLargHautRef(0);  // 300 from the first display on
  auto* gridsLayout = new QHBoxLayout(Panel_);
  gridsLayout->setContentsMargins(0, 0, 0, 0);
  gridsLayout->setSpacing(0);
  DiscGrid_ = new QTableView(Panel_);
  MessGrid_ = new QTableView(Panel_);
  DiscGrid_->setAccessibleName(QStringLiteral("Discussions du forum"));
  MessGrid_->setAccessibleName(QStringLiteral("Messages de la discussion"));
  gridsLayout->addWidget(DiscGrid_);
  gridsLayout->addStretch(1);
  gridsLayout->addWidget(MessGrid_);
  // The models must exist before SetupGrid attaches them, and BuildMenus comes after both calls
  // because it asks the discussion grid for its current row.
  DiscModel_ = new TDiscModel(&forum, DiscGrid_);
  MessModel_ = new TMessModel(linkPictures, MessGrid_);
  SetupGrid(true);
  SetupGrid(false);
  BuildMenus();

  MessPanel_ = new TMessagePanel(this, state);
  MessPanel_->setAccessibleName(QStringLiteral("Messages"));
  auto* bar = new TSplitterBar(Panel_, MessPanel_, this);
  bar->OnMoved = [this] { SplitterMoved(); };
  Splitter_ = bar;

  CopyNote_ = new QLabel(this);
  CopyNote_->setObjectName(QStringLiteral("stCopieArchive"));
  CopyNote_->setWordWrap(true);
  CopyNote_->setContentsMargins(6, 3, 6, 3);
  CopyNote_->setStyleSheet(
      QStringLiteral("QLabel { background: #fff4c2; color: #5a4300; "
                     "border-bottom: 1px solid #d9c27a; }"));
  CopyNote_->hide();

  layout->addWidget(Panel_);
  layout->addWidget(Splitter_);
  layout->addWidget(CopyNote_);
  layout->addWidget(MessPanel_, 1);
  // A discussion that cannot be shown hides its grid and panel: the page
  // keeps its layout, with their room left empty.
  for (QWidget* part : {static_cast<QWidget*>(MessGrid_), static_cast<QWidget*>(MessPanel_)}) {
    QSizePolicy policy = part->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    part->setSizePolicy(policy);
  }
  // The notices are children of the page but stay out of its layout, so showing one moves nothing.
  TopicNotice_ = new TNotice(this);
  TopicNotice_->setObjectName(QStringLiteral("stNoticeDiscussion"));
  BoardNotice_ = new TNotice(this);
  BoardNotice_->setObjectName(QStringLiteral("stNoticeForum"));
}

// An empty notice means the board is there. The message panel comes back only if the current
// discussion has not failed, since its own notice stands in that place.
void TForumPage::ShowBoard(const QString& notice) {
  const bool shown = notice.isEmpty();
  Panel_->setVisible(shown);
  Splitter_->setVisible(shown);
  MessPanel_->setVisible(shown && !TopicFailed_);
  if (shown)
    BoardNotice_->Clear();
  else
    BoardNotice_->Show(notice, this);
}

QString TForumPage::CopyNoteText() const {
  return CopyNote_->isHidden() ? QString() : CopyNote_->text();
}

void TForumPage::ShowTopicFailure(const TEnrDisc& disc, const QString& notice) {
  CopyNote_->hide();
  SetTitleHeading(disc);
  ShowTopic(notice);
}

void TForumPage::SetTitleHeading(const TEnrDisc& disc) {
  MessModel_->SetTitleHeading(QStringLiteral("\"%1\" (%2)")
                                  .arg(ToQ(disc.Title))
                                  .arg(static_cast<int>(disc.Messages.size())));
}

void TForumPage::ShowTopic(const QString& notice) {
  // Set before the rest: the lines below, ShowBoard and the grid's click handler all go by it.
  TopicFailed_ = !notice.isEmpty();
  MessGrid_->setVisible(!TopicFailed_);
  // The panel needs both conditions: a discussion that loads well must not bring it back under a
  // board notice.
  MessPanel_->setVisible(!TopicFailed_ && BoardNotice_->isHidden());
  if (TopicFailed_)
    TopicNotice_->Show(notice, MessPanel_);
  else
    TopicNotice_->Clear();
}

bool TForumPage::BoardFailed() const { return !BoardNotice_->Text().isEmpty(); }

// Takes the discussion off the page; call it while that discussion still exists, as its MessKey is
// written here. The order matters: the loader stops first, the current message is noted while the
// grid still has it, and only then are the grid and the panel emptied.
void TForumPage::ClearDiscussion() {
  // No picture step may reach the blocks freed below.
  if (Pictures_) Pictures_->StopLoader();
  if (Shown_) {
    if (const TEnrContDisc* m = MessModel_->Message(CurrentMessRow() - 1))
      Shown_->MessKey = MessageKey(*m);
  }
  Shown_ = nullptr;
  CopyNote_->hide();
  ClearMessageGrid();
  MessPanel_->Clear();
}

// Puts a discussion just read on show in place of the one before. The clearing comes first because
// it may set the MessKey that CurrentMessageOf reads when the same discussion is shown again. The
// grid needs its rows before one can be selected, and the pictures need the panel's content built.
void TForumPage::ShowDiscussion(TEnrDisc& disc, const std::string& forumCode,
                                const QString& copyNote) {
  ClearDiscussion();
  CopyNote_->setText(copyNote);
  CopyNote_->setVisible(!copyNote.isEmpty());
  // The panel opens at the current message: only the blocks near it are built.
  MessPanel_->Build(disc, forumCode, Gauge_, CurrentMessageOf(disc));
  FillMessageGrid(disc);
  Shown_ = &disc;
  SelectCurrentMessage(disc);
  if (Pictures_) Pictures_->Show(MessPanel_->Content());
  // Its count and last date may have changed with this reading.
  DiscModel_->Reload();
  SetTitleHeading(disc);
  ShowTopic(QString());
}

// Picks the message to open at, as an index from 0: the first new one, else the one the reader
// left, else the first. With a new message at 7, the answer is 7 whatever MessKey says; with
// nothing new and no key, or a key no message matches, it is 0.
int TForumPage::CurrentMessageOf(const TEnrDisc& d) {
  const int firstNew = FirstNewMessage(d);
  if (firstNew >= 0 || d.MessKey.empty()) return std::max(0, firstNew);
  for (size_t i = 0; i < d.Messages.size(); ++i)
    if (MessageKey(*d.Messages[i]) == d.MessKey) return static_cast<int>(i);
  return 0;
}

void TForumPage::SelectCurrentMessage(const TEnrDisc& d) {
  const int n = CurrentMessageOf(d);
  SetCurrentMessRow(n + 1);
  // SetCurrentMessRow moves the row quietly, so the grid's own handler does not scroll the panel
  // and it is done here. Index 7 selects row 8, and the panel is sent to message 7.
  ScrollToMessage(0, n + 1);
}

// For changes of read or follow state: menu, grids and panel read their marks again, while the
// current row and the blocks already built stay.
void TForumPage::RefreshMarks() {
  UpdateDiscMenu();
  DiscModel_->Reload();
  MessModel_->Reload();
  MessPanel_->UpdateNewMarks();
}

// A board notice wins over a discussion's, as the discussion cannot be seen without its board.
QString TForumPage::NoticeText() const {
  const QString board = BoardNotice_->Text();
  return board.isEmpty() ? TopicNotice_->Text() : board;
}

void TForumPage::SetupGrid(bool discGrid) {
  QTableView* g = discGrid ? DiscGrid_ : MessGrid_;
  // setModel gives the view a new selection model, so it must come before the connections to
  // selectionModel() below, and before the column widths, which need the model's columns.
  g->setModel(discGrid ? static_cast<QAbstractItemModel*>(DiscModel_)
                       : static_cast<QAbstractItemModel*>(MessModel_));
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab then leaves the grid instead of walking its cells, which lets focusNextPrevChild lead it
  // to the pictures.
  g->setTabKeyNavigation(false);
  g->setWordWrap(false);
  g->verticalHeader()->hide();
  g->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  g->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  g->horizontalHeader()->setSectionsMovable(false);
  g->horizontalHeader()->setHighlightSections(false);
  g->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  g->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  QFont dateFont = font();
  dateFont.setPointSize(7);
  g->verticalHeader()->setDefaultSectionSize(17);
  if (discGrid) {
    DiscModel_->SetDateFont(dateFont);
    g->horizontalHeader()->setSectionsClickable(true);
    auto* arrows = new TSortArrowStyle;
    // A widget does not own the style it is given; the header as parent deletes this one.
    arrows->setParent(g->horizontalHeader());
    g->horizontalHeader()->setStyle(arrows);
    g->horizontalHeader()->setSortIndicatorShown(true);
    // Sections count from 0, so 3 is column 4, the date.
    g->horizontalHeader()->setSortIndicator(3, Qt::DescendingOrder);
    g->setColumnWidth(2, 30);
    g->setColumnWidth(3, DateColumnWidth());
    connect(g->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { emit SortRequested(section + 1); });
    connect(g->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) {
              // Moves made by SetCurrentRow or while the grid is filled end here; otherwise a mere
              // sort would ask for the discussion again.
              if (DiscQuiet_ != 0) return;
              // The view selects the row only after this signal, and the
              // discussion's download runs inside it: the row clicked is
              // shown chosen while it comes.
              if (now.isValid())
                DiscGrid_->selectionModel()->select(
                    now, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
              emit DiscussionChanged(before.isValid() ? before.row() + 1 : 0, now.row() + 1);
            });
    // The row stays current after its discussion failed: a click on it asks
    // again. Only a click that began on the current row: the release of the
    // click that chose the row comes after its download.
    connect(g, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
      if (DiscQuiet_ != 0 || !TopicFailed_ || !PressedOnCurrent_) return;
      if (index.row() + 1 != CurrentDiscRow()) return;
      emit DiscussionChanged(0, index.row() + 1);
    });
  } else {
    MessModel_->SetDateFont(dateFont);
    g->horizontalHeader()->setSectionsClickable(false);
    g->horizontalHeader()->setFixedHeight(30);
    g->setIconSize(QSize(16, 16));
    g->setColumnWidth(2, 20);
    g->setColumnWidth(3, DateColumnWidth());
    // A width for the start only: SizeMessageGrid sets the real one once the discussion grid has
    // been measured.
    g->setFixedWidth(250);
    connect(g->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) {
              ScrollToMessage(before.isValid() ? before.row() + 1 : 0, now.row() + 1);
            });
  }
}

bool TForumPage::eventFilter(QObject* watched, QEvent* event) {
  // Home and End go to the first and the last row, as with Ctrl: alone, the
  // table would move between the columns of a row that is shown whole.
  if ((watched == DiscGrid_ || watched == MessGrid_) && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Home || key->key() == Qt::Key_End) &&
        key->modifiers() == Qt::NoModifier) {
      // The new event passes through this filter too, but its Ctrl modifier fails the test above,
      // so it reaches the table and does not loop. The original key is then swallowed.
      QKeyEvent withCtrl(QEvent::KeyPress, key->key(), Qt::ControlModifier);
      QCoreApplication::sendEvent(watched, &withCtrl);
      return true;
    }
  }
  // A right-click shows the menu of the row under the pointer without
  // making it current: nothing is opened, downloaded or scrolled to.
  const bool grid = watched == DiscGrid_->viewport() || watched == MessGrid_->viewport();
  if (grid &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
    return true;
  if (watched == DiscGrid_->viewport() && event->type() == QEvent::MouseButtonPress) {
    // The filter runs before the view handles the press, so the current row is still the old one.
    // With row 3 current, a press on row 5 gives false although its release finds 5 current; a
    // later press on 5 gives true. The second press of a double-click is another event type and
    // leaves the value as it was.
    const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
    const QModelIndex at = DiscGrid_->indexAt(pos);
    PressedOnCurrent_ = at.isValid() && at.row() + 1 == CurrentDiscRow();
  }
  return QWidget::eventFilter(watched, event);
}

bool TForumPage::focusNextPrevChild(bool next) {
  // Tab from the message grid goes to the pictures of the message on show
  // first (the chain runs in the messages' order from wherever it was
  // entered), and Shift+Tab from there comes back.
  const TPanelContent* content = MessPanel_->Content();
  // Null when there is no content, no current message or no box for it; focus then follows Qt's
  // usual order.
  const TPictureBox* box = content ? content->PictureBox(CurrentMessRow() - 1) : nullptr;
  TPictureControl* first = box ? box->FirstPicture() : nullptr;
  if (first) {
    QWidget* focus = QApplication::focusWidget();
    if (next && focus == MessGrid_) {
      first->setFocus(Qt::TabFocusReason);
      return true;
    }
    if (!next && focus == first) {
      MessGrid_->setFocus(Qt::BacktabFocusReason);
      return true;
    }
  }
  return QWidget::focusNextPrevChild(next);
}

// Builds both menus and ties them to the grids. The right-click handler stores the row under the
// pointer before it opens the menu, and the actions fetch it through MenuRow, so they act on that
// row while the current one stays put.
void TForumPage::BuildMenus() {
  DiscMenu_ = new QMenu(DiscGrid_);
  connect(DiscMenu_->addAction(QStringLiteral("Marquer comme lu")), &QAction::triggered, this,
          [this] { emit MarkReadAsked(MenuRow(MenuDiscRow_, CurrentDiscRow())); });
  connect(DiscMenu_->addAction(QStringLiteral("Marquer le forum comme lu")), &QAction::triggered,
          this, [this] { emit MarkForumReadAsked(); });
  UndoAction_ = DiscMenu_->addAction(QStringLiteral("Annuler"));
  UndoAction_->setObjectName(QStringLiteral("acAnnuler"));
  UndoAction_->setShortcut(QKeySequence::Undo);  // shown, not bound: the window has the key
  UndoAction_->setShortcutContext(Qt::WidgetShortcut);
  UndoAction_->setEnabled(false);
  connect(UndoAction_, &QAction::triggered, this, [this] { emit UndoAsked(); });
  DiscMenu_->addSeparator();
  FollowAction_ = DiscMenu_->addAction(QString());
  FollowAction_->setObjectName(QStringLiteral("acSuivre"));
  IgnoreAction_ = DiscMenu_->addAction(QString());
  IgnoreAction_->setObjectName(QStringLiteral("acIgnorer"));
  for (QAction* a : {FollowAction_, IgnoreAction_})
    connect(a, &QAction::triggered, this, [this, a] {
      const int row = MenuRow(MenuDiscRow_, CurrentDiscRow());
      const TEnrDisc* d = DiscModel_->Disc(row - 1);
      if (!d) return;
      const TFollow choice = a == FollowAction_ ? TFollow::kFollowed : TFollow::kIgnored;
      // Choosing the state the discussion already has takes it back: Follow on a followed one asks
      // for kNone, Follow on an ignored one asks for kFollowed.
      emit FollowAsked(row, d->Follow == choice ? TFollow::kNone : choice);
    });
  connect(DiscMenu_, &QMenu::aboutToShow, this, [this] { UpdateDiscMenu(); });
  // The two follow actions were made without a text; this gives them one before the menu is first
  // opened.
  UpdateDiscMenu();
  MessMenu_ = new QMenu(MessGrid_);
  connect(MessMenu_->addAction(QStringLiteral("Marquer comme non lu à partir d'ici")),
          &QAction::triggered, this,
          [this] { emit MarkUnreadFromAsked(MenuRow(MenuMessRow_, CurrentMessRow())); });
  for (QTableView* g : {DiscGrid_, MessGrid_}) {
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    // Both are watched: keys arrive at the grid, mouse presses at its viewport.
    g->installEventFilter(this);
    g->viewport()->installEventFilter(this);
    connect(g, &QWidget::customContextMenuRequested, this, [this, g](const QPoint& at) {
      // Scroll areas report this position in viewport coordinates, which is what indexAt expects.
      // Below the last row the index is invalid and no menu opens.
      const QModelIndex index = g->indexAt(at);
      if (!index.isValid()) return;
      (g == DiscGrid_ ? MenuDiscRow_ : MenuMessRow_) = index.row() + 1;
      (g == DiscGrid_ ? DiscMenu_ : MessMenu_)->popup(g->viewport()->mapToGlobal(at));
    });
  }
}

void TForumPage::UpdateDiscMenu() {
  // Reads the stored menu row without resetting it, unlike MenuRow, because the chosen action
  // still needs it afterwards.
  const TEnrDisc* d = DiscModel_->Disc((MenuDiscRow_ > 0 ? MenuDiscRow_ : CurrentDiscRow()) - 1);
  const TFollow now = d ? d->Follow : TFollow::kNone;
  FollowAction_->setText(now == TFollow::kFollowed ? QStringLiteral("Ne plus suivre")
                                                   : QStringLiteral("Suivre cette discussion"));
  IgnoreAction_->setText(now == TFollow::kIgnored ? QStringLiteral("Ne plus ignorer")
                                                  : QStringLiteral("Ignorer cette discussion"));
  FollowAction_->setEnabled(d != nullptr);
  IgnoreAction_->setEnabled(d != nullptr);
}

void TForumPage::SetUndoAvailable(bool available) { UndoAction_->setEnabled(available); }

// The same key ClearDiscussion stores in MessKey; empty when no discussion is shown or no message
// is current.
std::string TForumPage::ShownMessageKey() const {
  const TEnrContDisc* m = Shown_ ? MessModel_->Message(CurrentMessRow() - 1) : nullptr;
  return m ? MessageKey(*m) : std::string();
}

int TForumPage::MenuRow(int& menuRow, int current) {
  // The row the menu was opened on; the current one when it was not opened
  // on a row (its action reached some other way).
  const int row = std::exchange(menuRow, 0);
  return row > 0 ? row : current;
}

int TForumPage::DateColumnWidth() const {
  // 90 pixels hold a date and time in the 7-point font on the original
  // platform; wider fonts get what the text needs.
  QFont f = font();
  f.setPointSize(7);
  // A text of 70 pixels needs 82 and gets the floor of 90; one of 95 gets 107.
  return std::max(90,
                  QFontMetrics(f).horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) + 12);
}

int TForumPage::CurrentDiscRow() const {
  const QModelIndex i = DiscGrid_->currentIndex();
  return i.isValid() ? i.row() + 1 : 0;
}

int TForumPage::CurrentMessRow() const {
  const QModelIndex i = MessGrid_->currentIndex();
  return i.isValid() ? i.row() + 1 : 0;
}

// Moves the current row without the grid's handlers acting on it. The inner block ends the quiet
// time right after the move, before the scroll; quiet must be the counter that this grid's
// handlers test.
void TForumPage::SetCurrentRow(QTableView* grid, int& quiet, int row) {
  const QModelIndex index = grid->model()->index(row - 1, 0);
  {
    const TQuiet q(quiet);
    grid->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  grid->scrollTo(index);
}

void TForumPage::SetCurrentDiscRow(int row) { SetCurrentRow(DiscGrid_, DiscQuiet_, row); }
void TForumPage::SetCurrentMessRow(int row) { SetCurrentRow(MessGrid_, MessQuiet_, row); }

// A drag does not open a collapsed panel: it goes back to its strip and its reference size is
// kept. Otherwise the height reached becomes the new reference size.
void TForumPage::SplitterMoved() {
  if (Panel_->PanelState() == TExpColPanel::psCollapsed)
    Panel_->SetSizeAlong(TExpColPanel::kStrip);
  else
    Panel_->SetLargHautRef(Panel_->height());
}

void TForumPage::UpdateSortPictures() {
  DiscGrid_->horizontalHeader()->setSortIndicator(
      Forum_.SortCol - 1, Forum_.SortDesc ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TForumPage::SortByColumn(int column) {
  if (Forum_.Discs.empty() || column < 1 || column > 4) {
    UpdateSortPictures();  // the header may have turned its arrow itself
    return;
  }
  // The forum's sort column and direction must be settled first, since the arrow and the sort are
  // both taken from Forum_.
  ClickSortColumn(Forum_, column);
  UpdateSortPictures();
  SortDiscussions(true);
}

// Sorts the list and, if asked, keeps the same discussion current rather than the same row number.
// It is noted before the sort and found again by its address, which sorting the owning pointers
// does not change: one that goes from row 2 to row 9 makes row 9 current, with no
// DiscussionChanged.
void TForumPage::SortDiscussions(bool keepCurrentRow) {
  const TEnrDisc* kept = nullptr;
  if (keepCurrentRow) kept = DiscModel_->Disc(CurrentDiscRow() - 1);
  SortDiscussionList(Forum_);
  if (kept) {
    for (size_t i = 0; i < Forum_.Discs.size(); ++i)
      if (Forum_.Discs[i].get() == kept) {
        SetCurrentDiscRow(static_cast<int>(i) + 1);
        break;
      }
  }
  DiscModel_->Reload();
}

// Loads the forum's list into its grid and fits the columns to the texts. Pass sorted as true only
// when the list is in order already; otherwise it is sorted at the end, which is early enough
// because the widths do not depend on the order.
void TForumPage::FillDiscussionGrid(bool sorted) {
  {
    const TQuiet q(DiscQuiet_);
    DiscModel_->SetRowCount(static_cast<int>(Forum_.Discs.size()));
  }
  QFont bold = DiscGrid_->font();
  bold.setBold(true);  // unread titles
  TWidestText titles(DiscGrid_->font(), bold);
  TWidestText authors(DiscGrid_->font());
  // The star before a followed title, with the margins the style gives it.
  const int star =
      FollowedMark().width() / static_cast<int>(FollowedMark().devicePixelRatio()) +
      2 * (DiscGrid_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, DiscGrid_) + 1);
  for (const auto& d : Forum_.Discs) {
    // Each title is measured as it will be drawn: in bold when unread, and with room for the star
    // when followed.
    titles.Add(d->Title, HasUnread(*d), d->Follow == TFollow::kFollowed ? star : 0);
    authors.Add(d->Author);
  }
  const int pad = TextPadding(DiscGrid_);
  const int t = titles.Widest(300 - pad), a = authors.Widest(kAuthorColumnMax - pad);
  // With a padding of 8, a widest title of 250 pixels gives 258, and one of 400 is held at 300.
  const int w0 = std::min(t + pad, 300), w1 = std::min(a + pad, kAuthorColumnMax);
  DiscGrid_->setColumnWidth(0, w0);
  DiscGrid_->setColumnWidth(1, w1);
  DiscGrid_->setColumnWidth(2, 30);
  DiscGrid_->setColumnWidth(3, DateColumnWidth());
  // The grid is as wide as its columns plus 22: with 258, 100, 30 and 90 that makes 500.
  DiscGrid_->setFixedWidth(w0 + w1 + 30 + DateColumnWidth() + 22);
  // The message grid takes the rest now, not when its first discussion has
  // come: no grid shows a size of the moment meanwhile.
  if (MessModel_->rowCount() == 0) SizeMessageGrid(40);
  UpdateSortPictures();
  if (!sorted) SortDiscussions(false);
}

// Brings the panel to the message of a grid row counted from 1. Nothing happens while the page
// moves the row itself, or when the row has no message.
void TForumPage::ScrollToMessage(int oldRow, int newRow) {
  if (MessQuiet_ != 0) return;
  if (MessModel_->Message(newRow - 1)) MessPanel_->ScrollToMessage(newRow - 1);
}

void TForumPage::ClearMessageGrid() {
  // Emptying the model can change the current row, which must not scroll the panel.
  const TQuiet q(MessQuiet_);
  MessModel_->SetDiscussion(nullptr, 0);
}

void TForumPage::FillMessageGrid(TEnrDisc& disc) {
  {
    const TQuiet q(MessQuiet_);
    MessModel_->SetDiscussion(&disc, static_cast<int>(disc.Messages.size()));
  }
  const QFontMetrics fm(MessGrid_->font());
  int a = 0;
  for (const auto& m : disc.Messages) a = std::max(a, fm.horizontalAdvance(ToQ(m->Author)));
  // An author column of 25 + 8 = 33 pixels is raised to 40, and an empty discussion gets the
  // minimum in the same way.
  SizeMessageGrid(std::clamp(a + TextPadding(MessGrid_), 40, kAuthorColumnMax));
}

// Gives the message grid what the discussion grid leaves of the page, so that one must have its
// width first. The first column takes what the others leave: on a page of 1000 beside a grid of
// 500, the width is 492, and authors of 100 with dates of 90 leave 260. At the floor of 200 the
// same columns would leave -32, so 20 is used.
void TForumPage::SizeMessageGrid(int authorWidth) {
  const int gridWidth = std::max(200, width() - DiscGrid_->width() - 8);
  MessGrid_->setFixedWidth(gridWidth);
  MessGrid_->setColumnWidth(1, authorWidth);
  MessGrid_->setColumnWidth(2, 20);
  MessGrid_->setColumnWidth(3, DateColumnWidth());
  MessGrid_->setColumnWidth(0, std::max(20, gridWidth - authorWidth - 20 - DateColumnWidth() - 22));
}

}  // namespace qfb
