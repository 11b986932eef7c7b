// Moving between forums and discussions, and the two grids of a forum page.
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <filesystem>
#include <memory>

#include "ui/main/MainWindow.h"
#include "forum/BoardParser.h"
#include "forum/DiscSort.h"
#include "forum/TopicParser.h"
#include "ui/common/Dialogs.h"
#include "ui/common/QtText.h"
#include "ui/controls/ExpColPanel.h"
#include "ui/common/Download.h"
#include "ui/main/GridModels.h"

namespace qfb {

namespace {

constexpr TColour kBoardGaugeColour = 0x0000FF;  // red
constexpr TColour kTopicGaugeColour = 0x008000;  // green

// The 6 pixels a grid cell adds around its text, or what this style's cells
// need, so that no author or title is cut short.
int TextPadding(const QTableView* grid) {
  const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
  return std::max(6, 2 * margin + 2);
}

std::string MessageKey(const TEnrContDisc& m) { return m.Author + DateTimeText(m.PostDate); }

}  // namespace

TFetchContext TfmMainQFB::MakeFetchContext(TDownloadWatch* watch) {
  TFetchContext c;
  c.Online = State_->Online;
  c.CacheAllowed = State_->CacheAllowed;
  c.CacheDir = State_->CacheDir;
  c.CheckAbort = [watch] { return watch->CheckAbort(); };
  c.BusyPointer = [](bool on) {
    if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
  };
  return c;
}

TFetchResult TfmMainQFB::FetchForumPage(int kind, const std::string& code,
                                        const std::string& topicId, bool useCache) {
  const bool board = kind == kPageBoard;
  // The watch holds the input of the download: it is gone before any box.
  auto watch = std::make_unique<TDownloadWatch>(this, [this] { StopImageLoader(); });
  ++Downloading_;
  TFetchRequest req;
  req.Kind = kind;
  req.Code = code;
  req.Name = topicId;
  req.Gauge = Gauge_.get();
  req.Colour = board ? kBoardGaugeColour : kTopicGaugeColour;
  req.UseCache = useCache;
  req.Address = board ? BoardAddress(State_->Params.PrefURL) : TopicAddress(State_->Params.PrefURL);
  req.ItemsPerPage = board ? State_->Params.NbDiscPForum : State_->Params.NbMessPDisc;
  req.LocalFile = State_->LocalDir + (board ? kLocalBoardSample : kLocalTopicSample);
  const TFetchResult r = FetchPage(MakeFetchContext(watch.get()), req);
  watch.reset();
  --Downloading_;
  LastFetchResult_ = r.Code;
  if (!r.ErrorText.empty()) TDialogs::ShowError(this, QStringLiteral("QFB"), ToQ(r.ErrorText));
  return r;
}

TEnrDisc* TfmMainQFB::CurrentDiscussion() {
  TForumPage& fp = CurrentPage();
  const int row = CurrentDiscRow(fp);
  auto& discs = State_->Forums[State_->CurrentForum]->Discs;
  if (row < 1 || row > static_cast<int>(discs.size())) return nullptr;
  return discs[row - 1].get();
}

int TfmMainQFB::CurrentDiscRow(const TForumPage& fp) const {
  const QModelIndex i = fp.DiscGrid->currentIndex();
  return i.isValid() ? i.row() + 1 : 0;
}

int TfmMainQFB::CurrentMessRow(const TForumPage& fp) const {
  const QModelIndex i = fp.MessGrid->currentIndex();
  return i.isValid() ? i.row() + 1 : 0;
}

void TfmMainQFB::SetCurrentRow(QTableView* grid, int& busy, int row) {
  ++busy;
  const QModelIndex index = grid->model()->index(row - 1, 0);
  grid->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  --busy;
  grid->scrollTo(index);
}

void TfmMainQFB::tvQFBChange(QTreeWidgetItem* node) {
  if (!node) return;
  if (Downloading_ > 0) {
    // A timer that fired while a download pumps events: choose it after.
    QTimer::singleShot(50, this, [this, node] { tvQFBChange(node); });
    return;
  }
  const int f = node->data(0, Qt::UserRole).toInt();
  if (f < 0 || f >= kForumCount) return;  // a heading
  pcQFB->setCurrentIndex(f);
  pcQFBChange();
}

void TfmMainQFB::pcQFBChanging() {
  TEnrForum& forum = *State_->Forums[State_->CurrentForum];
  if (forum.Discs.empty()) return;
  if (TEnrDisc* d = CurrentDiscussion()) forum.CurrentTitle = d->Title;
}

void TfmMainQFB::pcQFBChange() {
  const int f = pcQFB->currentIndex();
  State_->CurrentForum = f;
  State_->DiscSearchMemory.Reset();
  TForumPage& fp = ForumPages_[f];
  TEnrForum& forum = *State_->Forums[f];
  if (fp.Panel->LargHautRef() == 0) fp.Panel->SetLargHautRef(300);
  StopImageLoader();

  const TFetchResult r = FetchForumPage(kPageBoard, forum.Code, std::string(),
                                        fp.DiscModel->rowCount() > 0);

  bool visible = r.Code != kFetchFailed;
  if (r.Code == kFetchReady) {
    TBusyPointer busy;
    const TBoardResult br =
        ParseBoard(forum, r.Path, State_->Params.PrefURL, State_->DiscAuthors, TodayForTests);
    if (br.Found) FillDiscussionGrid(f);
    else fp.DiscModel->Reload();  // the records are gone; the page is hidden
    if (btRechDansDisc->isChecked()) SetSearchChoices(State_->DiscAuthors);
    if (br.Found) SelectCurrentDiscussion();
    else visible = false;
  }
  QTreeWidgetItem* node = tvQFB->currentItem();
  if (node) {
    node->setText(0, QStringLiteral("%1 (%2)")
                         .arg(ToQ(ForumName(f)))
                         .arg(static_cast<int>(forum.Discs.size())));
  }
  fp.Page->setVisible(visible);
  fp.MessPanel->setVisible(visible);
  setWindowTitle(QStringLiteral("QFB - News Lumivore - ") + (node ? node->text(0) : QString()));
}

void TfmMainQFB::SelectCurrentDiscussion() {
  TForumPage& fp = CurrentPage();
  TEnrForum& forum = *State_->Forums[State_->CurrentForum];
  int n = 0;
  if (!forum.CurrentTitle.empty()) {
    for (size_t i = 0; i < forum.Discs.size(); ++i)
      if (forum.Discs[i]->Title == forum.CurrentTitle) {
        n = static_cast<int>(i);
        break;
      }
  }
  SetCurrentRow(fp.DiscGrid, fp.DiscBusy, n + 1);
  OpenDiscussion(0, n + 1);
}

void TfmMainQFB::OpenDiscussion(int oldRow, int newRow) {
  TForumPage& fp = CurrentPage();
  if (fp.DiscBusy != 0) return;
  TEnrForum& forum = *State_->Forums[State_->CurrentForum];
  const int count = static_cast<int>(forum.Discs.size());
  if (newRow < 1 || newRow > count) return;
  TEnrDisc& d = *forum.Discs[newRow - 1];
  State_->MessSearchMemory.Reset();
  if (oldRow > 0 && oldRow <= count && !forum.Discs[oldRow - 1]->Messages.empty()) {
    if (const TEnrContDisc* m = fp.MessModel->Message(CurrentMessRow(fp) - 1))
      forum.Discs[oldRow - 1]->MessKey = MessageKey(*m);
  }
  StopImageLoader();

  const TFetchResult r = FetchForumPage(kPageTopic, forum.Code, d.TopicId, true);

  bool visible = r.Code != kFetchFailed;
  if (r.Code != kFetchFailed) {
    if (LoadMessages(forum.Code, d, r.Path)) {
      SelectCurrentMessage(newRow - 1);
      if (r.Code == kFetchReady) {
        d.NbMess = static_cast<std::int32_t>(d.Messages.size());
        d.LastDate = d.Messages.back()->PostDate;
        fp.DiscModel->Reload();
      }
    } else {
      visible = false;
    }
  }
  fp.MessGrid->setVisible(visible);
  fp.MessPanel->setVisible(visible);
  fp.MessModel->SetTitleHeading(
      QStringLiteral("\"%1\" (%2)").arg(ToQ(d.Title)).arg(static_cast<int>(d.Messages.size())));
}

void TfmMainQFB::SelectCurrentMessage(int discIndex) {
  TForumPage& fp = CurrentPage();
  TEnrForum& forum = *State_->Forums[State_->CurrentForum];
  if (discIndex < 0 || discIndex >= static_cast<int>(forum.Discs.size())) return;
  const TEnrDisc& d = *forum.Discs[discIndex];
  int n = 0;
  if (!d.MessKey.empty()) {
    for (size_t i = 0; i < d.Messages.size(); ++i)
      if (MessageKey(*d.Messages[i]) == d.MessKey) {
        n = static_cast<int>(i);
        break;
      }
  }
  SetCurrentRow(fp.MessGrid, fp.MessBusy, n + 1);
  ScrollToMessage(0, n + 1);
}

void TfmMainQFB::btRafraichirClick() {
  State_->CacheAllowed = false;
  const TEnrForum& forum = *State_->Forums[State_->CurrentForum];
  std::error_code ec;
  const std::string board = CacheFileName(State_->CacheDir, kPageBoard, forum.Code, "", 0, 0);
  if (std::filesystem::remove(board, ec)) {
    pcQFBChanging();
    pcQFBChange();
  }
  State_->CacheAllowed = true;
}

void TfmMainQFB::SplitterMoved(int forumIndex) {
  TExpColPanel* p = ForumPages_[forumIndex].Panel;
  if (p->PanelState() == TExpColPanel::psCollapsed) p->SetSizeAlong(TExpColPanel::kStrip);
  else p->SetLargHautRef(p->height());
}

void TfmMainQFB::UpdateSortPictures(TForumPage& fp) {
  const TEnrForum& forum = *fp.DiscModel->Forum();
  fp.DiscGrid->horizontalHeader()->setSortIndicator(
      forum.SortCol - 1, forum.SortDesc ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TfmMainQFB::SortByColumn(int column) {
  TForumPage& fp = CurrentPage();
  TEnrForum& forum = *State_->Forums[State_->CurrentForum];
  if (forum.Discs.empty() || column < 1 || column > 4) {
    UpdateSortPictures(fp);  // the header may have turned its arrow itself
    return;
  }
  ClickSortColumn(forum, column);
  UpdateSortPictures(fp);
  SortDiscussions(fp, true);
}

void TfmMainQFB::SortDiscussions(TForumPage& fp, bool keepCurrentRow) {
  TEnrForum& forum = *fp.DiscModel->Forum();
  const TEnrDisc* kept = nullptr;
  if (keepCurrentRow) kept = fp.DiscModel->Disc(CurrentDiscRow(fp) - 1);
  SortDiscussionList(forum);
  if (kept) {
    for (size_t i = 0; i < forum.Discs.size(); ++i)
      if (forum.Discs[i].get() == kept) {
        SetCurrentRow(fp.DiscGrid, fp.DiscBusy, static_cast<int>(i) + 1);
        break;
      }
  }
  fp.DiscModel->Reload();
}

void TfmMainQFB::FillDiscussionGrid(int forumIndex) {
  TForumPage& fp = ForumPages_[forumIndex];
  const TEnrForum& forum = *State_->Forums[forumIndex];
  ++fp.DiscBusy;
  fp.DiscModel->SetRowCount(static_cast<int>(forum.Discs.size()));
  --fp.DiscBusy;
  const QFontMetrics fm(fp.DiscGrid->font());
  int t = 0, a = 0;
  for (const auto& d : forum.Discs) {
    t = std::max(t, fm.horizontalAdvance(ToQ(d->Title)));
    a = std::max(a, fm.horizontalAdvance(ToQ(d->Author)));
  }
  const int pad = TextPadding(fp.DiscGrid);
  const int w0 = std::min(t + pad, 300), w1 = a + pad;
  fp.DiscGrid->setColumnWidth(0, w0);
  fp.DiscGrid->setColumnWidth(1, w1);
  fp.DiscGrid->setColumnWidth(2, 30);
  fp.DiscGrid->setColumnWidth(3, DateColumnWidth());
  fp.DiscGrid->setFixedWidth(w0 + w1 + 30 + DateColumnWidth() + 22);
  UpdateSortPictures(fp);
  SortDiscussions(fp, false);
}

void TfmMainQFB::ScrollToMessage(int oldRow, int newRow) {
  TForumPage& fp = CurrentPage();
  if (fp.MessBusy != 0) return;
  if (const TEnrContDisc* m = fp.MessModel->Message(newRow - 1))
    fp.MessPanel->verticalScrollBar()->setValue(m->PanelTop);
}

bool TfmMainQFB::LoadMessages(const std::string& forumCode, TEnrDisc& disc,
                              const std::string& fileName) {
  TBusyPointer busy;
  TForumPage& fp = CurrentPage();
  StopImageLoader();  // no picture step may reach the blocks freed below
  ++fp.MessBusy;
  fp.MessModel->SetDiscussion(nullptr, 0);
  --fp.MessBusy;
  ReleaseMessages(disc);
  ClearMessagePanel(fp);
  State_->MessAuthors.clear();
  const bool ok =
      ParseTopicPage(disc, fileName, State_->Params.PrefURL, State_->MessAuthors, TodayForTests);
  if (ok) {
    SortMessages(disc);
    BuildMessagePanel(forumCode, disc);
    FillMessageGrid(disc);
  }
  if (btRechDansMess->isChecked()) SetSearchChoices(State_->MessAuthors);
  return ok;
}

void TfmMainQFB::FillMessageGrid(TEnrDisc& disc) {
  TForumPage& fp = CurrentPage();
  ++fp.MessBusy;
  fp.MessModel->SetDiscussion(&disc, static_cast<int>(disc.Messages.size()));
  --fp.MessBusy;
  const QFontMetrics fm(fp.MessGrid->font());
  int a = 0;
  for (const auto& m : disc.Messages) a = std::max(a, fm.horizontalAdvance(ToQ(m->Author)));
  const int authorWidth = std::max(a + TextPadding(fp.MessGrid), 40);
  const int gridWidth = std::max(200, fp.Page->width() - fp.DiscGrid->width() - 8);
  fp.MessGrid->setFixedWidth(gridWidth);
  fp.MessGrid->setColumnWidth(1, authorWidth);
  fp.MessGrid->setColumnWidth(2, 20);
  fp.MessGrid->setColumnWidth(3, DateColumnWidth());
  fp.MessGrid->setColumnWidth(0, std::max(20, gridWidth - authorWidth - 20 - DateColumnWidth() - 22));
}

}  // namespace qfb
