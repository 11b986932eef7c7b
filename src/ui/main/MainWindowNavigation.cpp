// Moving between forums and discussions, and what the user saw of them:
// marks kept between sessions, bold titles, the menus that mark discussions
// read or unread.
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <utility>

#include "ui/main/MainWindow.h"
#include "forum/BoardParser.h"
#include "forum/DiscSort.h"
#include "forum/ForumPaging.h"
#include "forum/Unread.h"
#include "forum/TopicParser.h"
#include "settings/Archive.h"
#include "ui/common/Dialogs.h"
#include "ui/common/QtText.h"
#include "ui/controls/ExpColPanel.h"
#include "ui/common/FailureText.h"
#include "ui/common/FetchRunner.h"
#include "ui/main/ForumPage.h"
#include "ui/main/MessagePanel.h"

namespace qfb {

namespace {

constexpr TColour kBoardGaugeColour = 0x0000FF;  // red
constexpr TColour kTopicGaugeColour = 0x008000;  // green

void SayMarksLost(QWidget* window, TSeenStore& store) {
  TfmMainQFB::SaySeenLost(window, store,
                          QStringLiteral("Les messages lus ne peuvent pas être enregistrés"));
}

}  // namespace

TEnrDisc* TfmMainQFB::DiscOfTopic(TEnrForum& forum, const std::string& topicId) {
  for (auto& d : forum.Discs)
    if (d->TopicId == topicId) return d.get();
  return nullptr;
}

// Marks or choices that cannot be kept are said once, at the first one
// lost; the reader goes on with them for this session.
void TfmMainQFB::SaySeenLost(QWidget* window, TSeenStore& store, const QString& what) {
  const std::string why = store.TakeFailure();
  if (why.empty()) return;
  TDialogs::ShowError(
      window, QStringLiteral("Attention"),
      QStringLiteral("%1 dans « %2 » : %3.").arg(what, ToQ(store.Path()), ToQ(why)));
}

void TfmMainQFB::FetchForumPage(TPageKind kind, const std::string& code, const std::string& topicId,
                                bool useCache, std::function<void(const TFetchResult&)> done) {
  const bool board = kind == TPageKind::kBoard;
  TFetchRequest req;
  req.Kind = kind;
  req.Code = code;
  req.Name = topicId;
  req.Gauge = Runner_->Gauge();
  req.Colour = board ? kBoardGaugeColour : kTopicGaugeColour;
  req.UseCache = useCache;
  req.Address = board ? BoardAddress(State_->Params.PrefURL) : TopicAddress(State_->Params.PrefURL);
  req.ItemsPerPage = board ? State_->Params.NbDiscPForum : State_->Params.NbMessPDisc;
  req.LocalFile = State_->LocalDir + (board ? kLocalBoardSample : kLocalTopicSample);
  req.Paging = &ForumPaging();
  Runner_->Start(
      req, [this] { StopImageLoader(); }, std::move(done));
}

const std::string& TfmMainQFB::ParsePrefix() const {
  // The samples link to the address they were saved from, whatever the
  // settings name: a demo run's loopback address must not empty them.
  static const std::string samples = kDefaultPrefURL;
  return State_->Online ? State_->Params.PrefURL : samples;
}

TEnrDisc* TfmMainQFB::CurrentDiscussion() {
  const int row = CurrentPage().CurrentDiscRow();
  auto& discs = State_->Forums[State_->CurrentForum]->Discs;
  if (row < 1 || row > static_cast<int>(discs.size())) return nullptr;
  return discs[row - 1].get();
}

void TfmMainQFB::tvQFBChange(QTreeWidgetItem* node) {
  if (!node) return;
  if (Runner_->Transferring()) {
    // Chosen by the program (the first showing) while a download runs: the
    // forum changes once the download has given its page. A board being
    // parsed is left behind: the user chose another.
    Runner_->WhenIdle([this, node] { tvQFBChange(node); });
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
  TForumPage& fp = *ForumPages_[f];
  TEnrForum& forum = *State_->Forums[f];
  LeaveDiscussion();  // another forum, or this one again (refresh)
  if (fp.Panel()->LargHautRef() == 0) fp.Panel()->SetLargHautRef(300);
  StopImageLoader();

  FetchForumPage(TPageKind::kBoard, forum.Code, std::string(), fp.DiscModel()->rowCount() > 0,
                 [this, f](const TFetchResult& r) { ShowBoardResult(f, r); });
}

void TfmMainQFB::ShowBoardResult(int f, const TFetchResult& r) {
  if (r.Code != TFetchCode::kReady) {
    FinishBoard(f, r, nullptr, TBoardSorted{});
    return;
  }
  // Parsed on a worker, the window live meanwhile: a huge board takes a
  // while. Its day is read once, here, and its order is the forum's of now.
  const TEnrForum& forum = *State_->Forums[f];
  const TDateTime today = Clock ? Clock() : Today();
  const int sortCol = forum.SortCol;
  const bool sortDesc = forum.SortDesc;
  Runner_->StartWork(kBoardGaugeColour,
                     [this, f, r, today, sortCol, sortDesc, prefix = ParsePrefix()](
                         const std::atomic<bool>& stop, const TFetchRunner::TProgress& step) {
                       TParseWatch watch;
                       watch.Stopped = [&stop] { return stop.load(); };
                       if (step)
                         watch.Progress = [&step](std::size_t done, std::size_t total) {
                           step(static_cast<std::int64_t>(done), static_cast<std::int64_t>(total));
                         };
                       auto parse = std::make_shared<TBoardParse>(ParseBoardFile(
                           r.Path, prefix, [today] { return today; }, watch));
                       if (stop) return std::function<void()>();
                       SortDiscussions(parse->Discs, sortCol, sortDesc);
                       TBoardSorted sorted{sortCol, sortDesc};
                       return std::function<void()>(
                           [this, f, r, parse, sorted] { FinishBoard(f, r, parse.get(), sorted); });
                     });
}

void TfmMainQFB::FinishBoard(int f, const TFetchResult& r, TBoardParse* parse,
                             TBoardSorted sorted) {
  TForumPage& fp = *ForumPages_[f];
  TEnrForum& forum = *State_->Forums[f];
  bool visible = r.Code != TFetchCode::kFailed;
  if (visible) fp.ShowBoard(QString());  // its discussion may say why it is not shown
  if (parse) {
    TBusyPointer busy;
    fp.ClearDiscussion();  // the grid and the blocks point at the records that go now
    const TBoardResult br = TakeBoard(forum, std::move(*parse), State_->DiscAuthors);
    if (br.Found && !ApplySeen(forum)) SayMarksLost(this, *State_->Seen);
    // A header clicked during the parse asks another order.
    const bool inOrder = sorted.Col == forum.SortCol && sorted.Desc == forum.SortDesc;
    if (br.Found)
      fp.FillDiscussionGrid(inOrder);
    else
      fp.DiscModel()->Reload();  // the records are gone; the page is hidden
    if (btRechDansDisc->isChecked()) SetSearchChoices(State_->DiscAuthors);
    if (br.Found)
      SelectCurrentDiscussion();
    else
      visible = false;
  }
  BoardShown_[f] = true;
  ShowSeen(f);  // the forum's own node too: the selection may be a heading clicked since
  if (!visible) fp.ShowBoard(FailureText(TFailedPage::Board, r, Runner_->LastStopped()));
  setWindowTitle(QStringLiteral("QFB - News Lumivore - %1 (%2)")
                     .arg(ToQ(ForumName(f)))
                     .arg(static_cast<int>(forum.Discs.size())));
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
  fp.SetCurrentDiscRow(n + 1);
  OpenDiscussion(n + 1);
}

void TfmMainQFB::OpenDiscussion(int newRow) {
  TEnrForum& forum = *State_->Forums[State_->CurrentForum];
  const int count = static_cast<int>(forum.Discs.size());
  if (newRow < 1 || newRow > count) return;
  TEnrDisc& d = *forum.Discs[newRow - 1];
  LeaveDiscussion();
  State_->MessSearchMemory.Reset();
  StopImageLoader();
  FetchForumPage(TPageKind::kTopic, forum.Code, d.TopicId, true,
                 [this, f = State_->CurrentForum, n = newRow - 1](const TFetchResult& r) {
                   ShowTopicResult(f, n, r);
                 });
}

void TfmMainQFB::ShowTopicResult(int f, int discIndex, const TFetchResult& r) {
  TForumPage& fp = *ForumPages_[f];
  TEnrForum& forum = *State_->Forums[f];
  // Nothing else moves the records while their download runs: input waits.
  TEnrDisc& d = *forum.Discs[discIndex];
  if (r.Code != TFetchCode::kFailed && ReadDiscussion(fp, d, r.Path)) {
    // What leaving it stores counts the board's last date as seen too.
    NoteOpened(d);
    if (r.Code == TFetchCode::kReady) {
      d.NbMess = static_cast<std::int32_t>(d.Messages.size());
      d.LastDate = d.Messages.back()->PostDate;
    }
    fp.ShowDiscussion(d, forum.Code);
    ArchiveShown(f, d);
  } else if (!ShowArchivedCopy(f, discIndex, r)) {
    fp.ShowTopicFailure(d, FailureText(TFailedPage::Topic, r, Runner_->LastStopped()));
  }
}

void TfmMainQFB::btRafraichirClick() {
  if (!State_->Online) {
    // The samples never change: say so rather than seem to do nothing.
    ShowStatus(LocalRefreshText());
    return;
  }
  // The forum shown, whatever the tree's selection (a heading, since).
  pcQFB->setCurrentIndex(State_->CurrentForum);
  State_->CacheAllowed = false;
  const TEnrForum& forum = *State_->Forums[State_->CurrentForum];
  std::error_code ec;
  // A board that could not be had has no file: it is asked for again too.
  std::filesystem::remove(CacheFileName(State_->CacheDir, TPageKind::kBoard, forum.Code, "", 0, 0),
                          ec);
  pcQFBChanging();
  pcQFBChange();
  // The board and the discussion it opens are both asked for anew.
  Runner_->WhenIdle([this] { State_->CacheAllowed = true; });
}

void TfmMainQFB::ShowStatus(const QString& text) {
  const bool first = findChild<QStatusBar*>() == nullptr;
  QStatusBar* bar = statusBar();
  if (first) {
    // Shown only while it has something to say.
    connect(bar, &QStatusBar::messageChanged, bar, [bar](const QString& now) {
      if (now.isEmpty()) bar->hide();
    });
  }
  bar->show();
  bar->showMessage(text, 10000);
}

// A discussion shown is archived; one that cannot be had is shown from the
// archive.
void TfmMainQFB::ArchiveShown(int forumIndex, const TEnrDisc& disc) {
  // The samples of local mode are no discussion read.
  if (!State_->Online) return;
  TArchive& archive = *State_->Archive;
  archive.Archive(State_->Forums[forumIndex]->Code, disc, Now());
  // Found when the worker opened it, which is after an earlier write.
  if (const std::string aside = archive.TakeSetAside(); !aside.empty())
    ShowStatus(QStringLiteral("L'archive « %1 » était endommagée : elle a été mise de côté sous "
                              "le nom « %2 » et une nouvelle a été commencée%3.")
                   .arg(ToQ(archive.Path()), ToQ(aside),
                        archive.Recovered() > 0
                            ? QStringLiteral(", avec les %1 discussions encore lisibles")
                                  .arg(archive.Recovered())
                            : QString()));
}

bool TfmMainQFB::ShowArchivedCopy(int forumIndex, int discIndex, const TFetchResult& r) {
  if (!State_->Online || r.Code != TFetchCode::kFailed || Runner_->LastStopped()) return false;
  TEnrForum& forum = *State_->Forums[forumIndex];
  if (discIndex < 0 || discIndex >= static_cast<int>(forum.Discs.size())) return false;
  TEnrDisc& d = *forum.Discs[discIndex];
  std::optional<TArchivedDisc> copy = State_->Archive->Load(forum.Code, d.TopicId);
  if (!copy || copy->Messages.empty()) return false;

  TForumPage& fp = *ForumPages_[forumIndex];
  fp.ClearDiscussion();  // its grid and blocks may point at the messages freed here
  ReleaseMessages(d);
  TakeArchivedMessages(*copy, d);
  State_->MessAuthors.clear();
  for (const auto& m : d.Messages)
    if (std::find(State_->MessAuthors.begin(), State_->MessAuthors.end(), m->Author) ==
        State_->MessAuthors.end())
      State_->MessAuthors.push_back(m->Author);
  if (btRechDansMess->isChecked()) SetSearchChoices(State_->MessAuthors);
  NoteOpened(d);
  fp.ShowDiscussion(d, forum.Code, ToQ(ArchivedCopyLine(copy->SavedAt, r.Reason)));
  return true;
}

bool TfmMainQFB::ReadDiscussion(TForumPage& fp, TEnrDisc& disc, const std::string& fileName) {
  TBusyPointer busy;
  fp.ClearDiscussion();  // its grid and blocks may point at the messages freed here
  ReleaseMessages(disc);
  State_->MessAuthors.clear();
  const bool ok = ParseTopicPage(disc, fileName, ParsePrefix(), State_->MessAuthors, Clock);
  if (ok) SortMessages(disc);
  if (btRechDansMess->isChecked()) SetSearchChoices(State_->MessAuthors);
  return ok;
}

// ---- What was read ----

bool TfmMainQFB::ApplySeen(TEnrForum& forum) {
  TSeenStore& store = *State_->Seen;
  ApplyFollows(forum, store.Follows(forum.Code));
  TakeResumePoint(forum);
  const auto fresh = ApplySeenMarks(forum, store.Marks(forum.Code), store.Baseline(forum.Code));
  return !fresh || store.SetBaseline(forum.Code, *fresh);
}

void TfmMainQFB::NoteOpened(const TEnrDisc& disc) {
  Open_.Forum = State_->CurrentForum;
  Open_.TopicId = disc.TopicId;
  Open_.Seen = SeenOnLeaving(disc);
  // Passing over rows with the keys is not reading them: a discussion
  // counts once it stayed shown a while, or was reached to be read.
  const bool readOn = ReadOnTo_ == std::make_pair(Open_.Forum, Open_.TopicId);
  ReadOnTo_ = {-1, std::string()};
  Open_.Store = readOn || State_->Params.ReadDelay <= 0;
  ReadTimer_->stop();
  if (!Open_.Store) ReadTimer_->start(State_->Params.ReadDelay * 1000);
}

void TfmMainQFB::LeaveDiscussion() {
  ReadTimer_->stop();
  const TOpenDiscussion left = std::exchange(Open_, TOpenDiscussion{});
  if (left.Forum < 0 || !left.Store) return;
  TEnrForum& forum = *State_->Forums[left.Forum];
  if (!State_->Seen->Mark(forum.Code, left.TopicId, left.Seen))
    SayMarksLost(isVisible() ? this : nullptr, *State_->Seen);
  if (TEnrDisc* d = DiscOfTopic(forum, left.TopicId)) d->ReadUpTo = left.Seen.Date;
  ShowSeen(left.Forum);
}

void TfmMainQFB::MarkDiscussionRead(int row) {
  TEnrForum& forum = *State_->Forums[State_->CurrentForum];
  if (row < 1 || row > static_cast<int>(forum.Discs.size())) return;
  TEnrDisc* d = forum.Discs[row - 1].get();
  TSeenMark mark{d->LastDate, d->NbMess};
  if (Open_.Forum == State_->CurrentForum && Open_.TopicId == d->TopicId) {
    mark = SeenOnLeaving(*d);
    mark.Date = std::max(mark.Date, Open_.Seen.Date);
    Open_.Seen = mark;
    Open_.Store = true;
  }
  if (!State_->Seen->Mark(forum.Code, d->TopicId, mark)) SayMarksLost(this, *State_->Seen);
  d->ReadUpTo = mark.Date;
  ShowSeen(State_->CurrentForum);
}

void TfmMainQFB::MarkForumRead() {
  TEnrForum& forum = *State_->Forums[State_->CurrentForum];
  if (forum.Discs.empty()) return;
  KeepForUndo(State_->CurrentForum);
  TDateTime upTo = 0;
  for (const auto& d : forum.Discs) {
    upTo = std::max(upTo, d->LastDate);
    if (!d->Messages.empty()) upTo = std::max(upTo, d->Messages.back()->PostDate);
  }
  if (!State_->Seen->MarkForumRead(forum.Code, upTo)) SayMarksLost(this, *State_->Seen);
  for (auto& d : forum.Discs) d->ReadUpTo = std::max(d->ReadUpTo, upTo);
  if (Open_.Forum == State_->CurrentForum) Open_.Store = true;
  ShowSeen(State_->CurrentForum);
}

void TfmMainQFB::MarkUnreadFrom(int messRow) {
  TEnrDisc* d = CurrentDiscussion();
  if (!d || messRow < 1 || messRow > static_cast<int>(d->Messages.size())) return;
  TEnrForum& forum = *State_->Forums[State_->CurrentForum];
  const TSeenMark mark = UnreadFrom(*d, messRow - 1);
  if (!State_->Seen->Mark(forum.Code, d->TopicId, mark)) SayMarksLost(this, *State_->Seen);
  d->ReadUpTo = mark.Date;
  // Leaving it now must not undo the mark.
  if (Open_.Forum == State_->CurrentForum && Open_.TopicId == d->TopicId) {
    Open_.Store = false;
    ReadTimer_->stop();
  }
  ShowSeen(State_->CurrentForum);
}

QTreeWidgetItem* TfmMainQFB::ForumNode(int forumIndex) const {
  for (QTreeWidgetItemIterator it(tvQFB); *it; ++it)
    if ((*it)->data(0, Qt::UserRole).toInt() == forumIndex) return *it;
  return nullptr;
}

void TfmMainQFB::ShowSeen(int forumIndex) {
  ForumPages_[forumIndex]->RefreshMarks();
  UpdateForumNode(forumIndex);
}

}  // namespace qfb
