#include "ui/main/ForumPage.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "forum/DiscSort.h"
#include "forum/Unread.h"
#include "settings/MainState.h"
#include "ui/common/Notice.h"
#include "ui/common/QtText.h"
#include "ui/controls/ExpColPanel.h"
#include "ui/main/GridModels.h"
#include "ui/main/MessagePanel.h"
#include "ui/main/SortArrowStyle.h"
#include "ui/main/SplitterBar.h"

namespace qfb {

namespace {

// The 6 pixels a grid cell adds around its text, or what this style's cells
// need, so that no author or title is cut short.
int TextPadding(const QTableView* grid) {
  const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
  return std::max(6, 2 * margin + 2);
}

}  // namespace

TForumPage::TForumPage(QWidget* parent, int index, TEnrForum& forum, const TMainState& state,
                       const std::array<QPixmap, 4>* linkPictures)
    : QWidget(parent), Index_(index), Forum_(forum), State_(state) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  Panel = new TExpColPanel(this);
  Panel->SetAlign(TExpColPanel::alTop);
  Panel->SetLargHautRef(0);  // 300 from the first display on
  auto* gridsLayout = new QHBoxLayout(Panel);
  gridsLayout->setContentsMargins(0, 0, 0, 0);
  gridsLayout->setSpacing(0);
  DiscGrid = new QTableView(Panel);
  MessGrid = new QTableView(Panel);
  gridsLayout->addWidget(DiscGrid);
  gridsLayout->addStretch(1);
  gridsLayout->addWidget(MessGrid);
  DiscModel = new TDiscModel(&forum, DiscGrid);
  MessModel = new TMessModel(linkPictures, MessGrid);
  SetupGrid(true);
  SetupGrid(false);
  BuildMenus();

  MessPanel = new TMessagePanel(this, state);
  auto* bar = new TSplitterBar(Panel, MessPanel, this);
  bar->OnMoved = [this] { SplitterMoved(); };
  Splitter = bar;

  layout->addWidget(Panel);
  layout->addWidget(Splitter);
  layout->addWidget(MessPanel, 1);
  // A discussion that cannot be shown hides its grid and panel: the page
  // keeps its layout, with their room left empty.
  for (QWidget* part : {static_cast<QWidget*>(MessGrid), static_cast<QWidget*>(MessPanel)}) {
    QSizePolicy policy = part->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    part->setSizePolicy(policy);
  }
  TopicNotice = new TNotice(this);
  TopicNotice->setObjectName(QStringLiteral("stNoticeDiscussion"));
  BoardNotice = new TNotice(this);
  BoardNotice->setObjectName(QStringLiteral("stNoticeForum"));
}

void TForumPage::ShowBoard(const QString& notice) {
  const bool shown = notice.isEmpty();
  Panel->setVisible(shown);
  Splitter->setVisible(shown);
  MessPanel->setVisible(shown && !TopicFailed_);
  if (shown)
    BoardNotice->Clear();
  else
    BoardNotice->Show(notice, this);
}

void TForumPage::ShowTopic(const QString& notice) {
  TopicFailed_ = !notice.isEmpty();
  MessGrid->setVisible(!TopicFailed_);
  MessPanel->setVisible(!TopicFailed_ && BoardNotice->isHidden());
  if (TopicFailed_)
    TopicNotice->Show(notice, MessPanel);
  else
    TopicNotice->Clear();
}

QString TForumPage::NoticeText() const {
  const QString board = BoardNotice->Text();
  return board.isEmpty() ? TopicNotice->Text() : board;
}

void TForumPage::SetupGrid(bool discGrid) {
  QTableView* g = discGrid ? DiscGrid : MessGrid;
  g->setModel(discGrid ? static_cast<QAbstractItemModel*>(DiscModel)
                       : static_cast<QAbstractItemModel*>(MessModel));
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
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
    DiscModel->SetDateFont(dateFont);
    g->horizontalHeader()->setSectionsClickable(true);
    auto* arrows = new TSortArrowStyle;
    arrows->setParent(g->horizontalHeader());
    g->horizontalHeader()->setStyle(arrows);
    g->horizontalHeader()->setSortIndicatorShown(true);
    g->horizontalHeader()->setSortIndicator(3, Qt::DescendingOrder);
    g->setColumnWidth(2, 30);
    g->setColumnWidth(3, DateColumnWidth());
    connect(g->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { emit SortRequested(section + 1); });
    connect(g->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) {
              if (DiscBusy != 0) return;
              // The view selects the row only after this signal, and the
              // discussion's download runs inside it: the row clicked is
              // shown chosen while it comes.
              if (now.isValid())
                DiscGrid->selectionModel()->select(
                    now, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
              emit DiscussionChanged(before.isValid() ? before.row() + 1 : 0, now.row() + 1);
            });
    // The row stays current after its discussion failed: a click on it asks
    // again. Only a click that began on the current row: the release of the
    // click that chose the row comes after its download.
    g->viewport()->installEventFilter(this);
    connect(g, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
      if (DiscBusy != 0 || !TopicFailed_ || !PressedOnCurrent_) return;
      if (index.row() + 1 != CurrentDiscRow()) return;
      emit DiscussionChanged(0, index.row() + 1);
    });
  } else {
    MessModel->SetDateFont(dateFont);
    g->horizontalHeader()->setSectionsClickable(false);
    g->horizontalHeader()->setFixedHeight(30);
    g->setIconSize(QSize(16, 16));
    g->setColumnWidth(2, 20);
    g->setColumnWidth(3, DateColumnWidth());
    g->setFixedWidth(250);
    connect(g->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) {
              ScrollToMessage(before.isValid() ? before.row() + 1 : 0, now.row() + 1);
            });
  }
}

bool TForumPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == DiscGrid->viewport() && event->type() == QEvent::MouseButtonPress) {
    const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
    const QModelIndex at = DiscGrid->indexAt(pos);
    PressedOnCurrent_ = at.isValid() && at.row() + 1 == CurrentDiscRow();
  }
  return QWidget::eventFilter(watched, event);
}

void TForumPage::BuildMenus() {
  DiscMenu = new QMenu(DiscGrid);
  connect(DiscMenu->addAction(QStringLiteral("Marquer comme lu")), &QAction::triggered, this,
          [this] { emit MarkReadAsked(); });
  connect(DiscMenu->addAction(QStringLiteral("Marquer le forum comme lu")), &QAction::triggered,
          this, [this] { emit MarkForumReadAsked(); });
  MessMenu = new QMenu(MessGrid);
  connect(MessMenu->addAction(QStringLiteral("Marquer comme non lu à partir d'ici")),
          &QAction::triggered, this, [this] { emit MarkUnreadFromAsked(CurrentMessRow()); });
  // The press that opens the menu has made the row under the pointer current.
  for (QTableView* g : {DiscGrid, MessGrid}) {
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(g, &QWidget::customContextMenuRequested, this, [this, g](const QPoint& at) {
      if (!g->indexAt(at).isValid()) return;
      (g == DiscGrid ? DiscMenu : MessMenu)->popup(g->viewport()->mapToGlobal(at));
    });
  }
}

int TForumPage::DateColumnWidth() const {
  // 90 pixels hold a date and time in the 7-point font on the original
  // platform; wider fonts get what the text needs.
  QFont f = font();
  f.setPointSize(7);
  return std::max(90,
                  QFontMetrics(f).horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) + 12);
}

int TForumPage::CurrentDiscRow() const {
  const QModelIndex i = DiscGrid->currentIndex();
  return i.isValid() ? i.row() + 1 : 0;
}

int TForumPage::CurrentMessRow() const {
  const QModelIndex i = MessGrid->currentIndex();
  return i.isValid() ? i.row() + 1 : 0;
}

void TForumPage::SetCurrentRow(QTableView* grid, int& busy, int row) {
  ++busy;
  const QModelIndex index = grid->model()->index(row - 1, 0);
  grid->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  --busy;
  grid->scrollTo(index);
}

void TForumPage::SetCurrentDiscRow(int row) { SetCurrentRow(DiscGrid, DiscBusy, row); }
void TForumPage::SetCurrentMessRow(int row) { SetCurrentRow(MessGrid, MessBusy, row); }

void TForumPage::SplitterMoved() {
  if (Panel->PanelState() == TExpColPanel::psCollapsed)
    Panel->SetSizeAlong(TExpColPanel::kStrip);
  else
    Panel->SetLargHautRef(Panel->height());
}

void TForumPage::UpdateSortPictures() {
  DiscGrid->horizontalHeader()->setSortIndicator(
      Forum_.SortCol - 1, Forum_.SortDesc ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TForumPage::SortByColumn(int column) {
  if (Forum_.Discs.empty() || column < 1 || column > 4) {
    UpdateSortPictures();  // the header may have turned its arrow itself
    return;
  }
  ClickSortColumn(Forum_, column);
  UpdateSortPictures();
  SortDiscussions(true);
}

void TForumPage::SortDiscussions(bool keepCurrentRow) {
  const TEnrDisc* kept = nullptr;
  if (keepCurrentRow) kept = DiscModel->Disc(CurrentDiscRow() - 1);
  SortDiscussionList(Forum_);
  if (kept) {
    for (size_t i = 0; i < Forum_.Discs.size(); ++i)
      if (Forum_.Discs[i].get() == kept) {
        SetCurrentDiscRow(static_cast<int>(i) + 1);
        break;
      }
  }
  DiscModel->Reload();
}

void TForumPage::FillDiscussionGrid() {
  ++DiscBusy;
  DiscModel->SetRowCount(static_cast<int>(Forum_.Discs.size()));
  --DiscBusy;
  const QFontMetrics fm(DiscGrid->font());
  QFont bold = DiscGrid->font();
  bold.setBold(true);
  const QFontMetrics fmBold(bold);  // unread titles
  int t = 0, a = 0;
  for (const auto& d : Forum_.Discs) {
    t = std::max(t, (HasUnread(*d) ? fmBold : fm).horizontalAdvance(ToQ(d->Title)));
    a = std::max(a, fm.horizontalAdvance(ToQ(d->Author)));
  }
  const int pad = TextPadding(DiscGrid);
  const int w0 = std::min(t + pad, 300), w1 = a + pad;
  DiscGrid->setColumnWidth(0, w0);
  DiscGrid->setColumnWidth(1, w1);
  DiscGrid->setColumnWidth(2, 30);
  DiscGrid->setColumnWidth(3, DateColumnWidth());
  DiscGrid->setFixedWidth(w0 + w1 + 30 + DateColumnWidth() + 22);
  // The message grid takes the rest now, not when its first discussion has
  // come: no grid shows a size of the moment meanwhile.
  if (MessModel->rowCount() == 0) SizeMessageGrid(40);
  UpdateSortPictures();
  SortDiscussions(false);
}

void TForumPage::ScrollToMessage(int oldRow, int newRow) {
  if (MessBusy != 0) return;
  if (const TEnrContDisc* m = MessModel->Message(newRow - 1))
    MessPanel->verticalScrollBar()->setValue(m->PanelTop);
}

void TForumPage::ClearMessageGrid() {
  ++MessBusy;
  MessModel->SetDiscussion(nullptr, 0);
  --MessBusy;
}

void TForumPage::FillMessageGrid(TEnrDisc& disc) {
  ++MessBusy;
  MessModel->SetDiscussion(&disc, static_cast<int>(disc.Messages.size()));
  --MessBusy;
  const QFontMetrics fm(MessGrid->font());
  int a = 0;
  for (const auto& m : disc.Messages) a = std::max(a, fm.horizontalAdvance(ToQ(m->Author)));
  SizeMessageGrid(std::max(a + TextPadding(MessGrid), 40));
}

void TForumPage::SizeMessageGrid(int authorWidth) {
  const int gridWidth = std::max(200, width() - DiscGrid->width() - 8);
  MessGrid->setFixedWidth(gridWidth);
  MessGrid->setColumnWidth(1, authorWidth);
  MessGrid->setColumnWidth(2, 20);
  MessGrid->setColumnWidth(3, DateColumnWidth());
  MessGrid->setColumnWidth(0, std::max(20, gridWidth - authorWidth - 20 - DateColumnWidth() - 22));
}

}  // namespace qfb
