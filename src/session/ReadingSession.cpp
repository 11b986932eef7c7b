// The forum and discussion shown: a board or a discussion asked for,
// parsed, and announced.
#include "session/ReadingSession.h"

#include <QTimer>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <utility>

#include "forum/BoardParser.h"
#include "forum/DiscSort.h"
#include "forum/ForumAddress.h"
#include "forum/ForumPaging.h"
#include "forum/TopicParser.h"
#include "net/Cache.h"
#include "session/PageRunner.h"
#include "settings/MainState.h"
#include "text/DateTime.h"

namespace qfb {

namespace {

constexpr TColour kBoardGaugeColour = 0x0000FF;  // red
constexpr TColour kTopicGaugeColour = 0x008000;  // green

}  // namespace

TReadingSession::TReadingSession(TMainState& state, TPageRunner& runner, QObject* parent)
    : QObject(parent), State_(state), Runner_(runner) {
  ReadTimer_ = new QTimer(this);
  ReadTimer_->setSingleShot(true);
  connect(ReadTimer_, &QTimer::timeout, this, [this] {
    if (Open_.Forum >= 0) Open_.Store = true;
  });
}

TReadingSession::~TReadingSession() = default;

int TReadingSession::CurrentForum() const { return State_.CurrentForum; }

TEnrDisc* TReadingSession::DiscOfTopic(TEnrForum& forum, const std::string& topicId) {
  for (auto& d : forum.Discs)
    if (d->TopicId == topicId) return d.get();
  return nullptr;
}

int TReadingSession::CurrentRow(int f) const {
  return CurrentRowOf ? CurrentRowOf(f) : Chosen_[static_cast<size_t>(f)];
}

void TReadingSession::ChooseRow(int f, int row) {
  Chosen_[static_cast<size_t>(f)] = row;
  emit RowChosen(f, row);
}

TEnrDisc* TReadingSession::CurrentDiscussion() {
  const int row = CurrentRow(State_.CurrentForum);
  auto& discs = State_.Forums[State_.CurrentForum]->Discs;
  if (row < 1 || row > static_cast<int>(discs.size())) return nullptr;
  return discs[row - 1].get();
}

void TReadingSession::FetchForumPage(TPageKind kind, const std::string& code,
                                     const std::string& topicId, bool useCache,
                                     std::function<void(const TFetchResult&)> done) {
  const bool board = kind == TPageKind::kBoard;
  TFetchRequest req;
  req.Kind = kind;
  req.Code = code;
  req.Name = topicId;
  req.Gauge = Runner_.Gauge();
  req.Colour = board ? kBoardGaugeColour : kTopicGaugeColour;
  req.UseCache = useCache;
  req.Address = board ? BoardAddress(State_.Params.PrefURL) : TopicAddress(State_.Params.PrefURL);
  req.ItemsPerPage = board ? State_.Params.NbDiscPForum : State_.Params.NbMessPDisc;
  req.LocalFile = State_.LocalDir + (board ? kLocalBoardSample : kLocalTopicSample);
  req.Paging = &ForumPaging();
  Runner_.Start(
      req, [this] { emit PicturesToStop(); }, std::move(done));
}

const std::string& TReadingSession::ParsePrefix() const {
  // The samples link to the address they were saved from, whatever the
  // settings name: a demo run's loopback address must not empty them.
  static const std::string samples = kDefaultPrefURL;
  return State_.Online ? State_.Params.PrefURL : samples;
}

void TReadingSession::KeepCurrentDiscussion() {
  TEnrForum& forum = *State_.Forums[State_.CurrentForum];
  if (forum.Discs.empty()) return;
  if (TEnrDisc* d = CurrentDiscussion())
    Kept_[static_cast<size_t>(State_.CurrentForum)] = d->TopicId;
}

void TReadingSession::ShowForum(int f) {
  State_.CurrentForum = f;
  State_.DiscSearchMemory.Reset();
  LeaveDiscussion();  // another forum, or this one again (refresh)
  emit ForumChosen(f);
  emit PicturesToStop();
  // A board already shown is read from the cache when it may be.
  FetchForumPage(TPageKind::kBoard, State_.Forums[f]->Code, std::string(),
                 HadRows_[static_cast<size_t>(f)],
                 [this, f](const TFetchResult& r) { ShowBoardResult(f, r); });
}

void TReadingSession::ShowBoardResult(int f, const TFetchResult& r) {
  if (r.Code != TFetchCode::kReady) {
    FinishBoard(f, r, nullptr, TBoardSorted{});
    return;
  }
  // Parsed on a worker, the caller's thread live meanwhile: a huge board
  // takes a while. Its day is read once, here, and its order is the
  // forum's of now.
  const TEnrForum& forum = *State_.Forums[f];
  const TDateTime today = Clock ? Clock() : Today();
  const int sortCol = forum.SortCol;
  const bool sortDesc = forum.SortDesc;
  Runner_.StartWork(kBoardGaugeColour,
                    [this, f, r, today, sortCol, sortDesc, prefix = ParsePrefix()](
                        const std::atomic<bool>& stop, const TPageRunner::TProgress& step) {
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

void TReadingSession::FinishBoard(int f, const TFetchResult& r, TBoardParse* parse,
                                  TBoardSorted sorted) {
  TEnrForum& forum = *State_.Forums[f];
  bool visible = r.Code != TFetchCode::kFailed;
  if (visible) emit BoardCame(f);  // its discussion may say why it is not shown
  if (parse) {
    TPageRunner::TBusy busy(Runner_);
    emit RecordsGoing(f);  // the views point at the records that go now
    const TBoardResult br = TakeBoard(forum, std::move(*parse), State_.DiscAuthors);
    if (br.Found && !ApplySeen(forum)) MarksLost();
    // A header clicked during the parse asks another order.
    const bool inOrder = sorted.Col == forum.SortCol && sorted.Desc == forum.SortDesc;
    if (br.Found) HadRows_[static_cast<size_t>(f)] = true;
    emit BoardRead(f, br.Found, inOrder);
    if (br.Found)
      SelectCurrentDiscussion();
    else
      visible = false;
  }
  BoardShown_[static_cast<size_t>(f)] = true;
  emit MarksChanged(f);  // the forum's own node too
  emit BoardDone(f, r, visible, Runner_.LastStopped());
}

void TReadingSession::SelectCurrentDiscussion() {
  TEnrForum& forum = *State_.Forums[State_.CurrentForum];
  // By its topic number: another discussion may have the same title.
  const std::string& kept = Kept_[static_cast<size_t>(State_.CurrentForum)];
  int n = 0;
  if (!kept.empty()) {
    for (size_t i = 0; i < forum.Discs.size(); ++i)
      if (forum.Discs[i]->TopicId == kept) {
        n = static_cast<int>(i);
        break;
      }
  }
  ChooseRow(State_.CurrentForum, n + 1);
  OpenDiscussion(n + 1);
}

void TReadingSession::OpenDiscussion(int newRow) {
  TEnrForum& forum = *State_.Forums[State_.CurrentForum];
  const int count = static_cast<int>(forum.Discs.size());
  if (newRow < 1 || newRow > count) return;
  Chosen_[static_cast<size_t>(State_.CurrentForum)] = newRow;
  TEnrDisc& d = *forum.Discs[newRow - 1];
  LeaveDiscussion();
  State_.MessSearchMemory.Reset();
  emit PicturesToStop();
  FetchForumPage(TPageKind::kTopic, forum.Code, d.TopicId, true,
                 [this, f = State_.CurrentForum, n = newRow - 1](const TFetchResult& r) {
                   ShowTopicResult(f, n, r);
                 });
}

void TReadingSession::ShowTopicResult(int f, int discIndex, const TFetchResult& r) {
  TEnrForum& forum = *State_.Forums[f];
  // Nothing else moves the records while their download runs: input waits.
  TEnrDisc& d = *forum.Discs[discIndex];
  const bool read = r.Code != TFetchCode::kFailed && ReadDiscussion(f, d, r.Path);
  // A cached copy serves only when the board agrees with it: one a previous
  // run left, or unreadable, is asked for anew.
  if (r.FromCache && !(read && AgreesWithBoard(d))) {
    FetchForumPage(
        TPageKind::kTopic, forum.Code, d.TopicId, false,
        [this, f, discIndex](const TFetchResult& again) { ShowTopicResult(f, discIndex, again); });
    return;
  }
  if (read) {
    // What leaving it stores counts the board's last date as seen too.
    NoteOpened(d);
    if (r.Code == TFetchCode::kReady) {
      d.NbMess = static_cast<std::int32_t>(d.Messages.size());
      d.LastDate = d.Messages.back()->PostDate;
    }
    emit DiscussionShown(f, &d, QString());
    ArchiveShown(f, d);
  } else if (!ShowArchivedCopy(f, discIndex, r)) {
    emit DiscussionFailed(f, &d, r, Runner_.LastStopped());
  }
}

bool TReadingSession::ReadDiscussion(int f, TEnrDisc& disc, const std::string& fileName) {
  TPageRunner::TBusy busy(Runner_);
  emit RecordsGoing(f);  // the views may point at the messages freed here
  ReleaseMessages(disc);
  State_.MessAuthors.clear();
  const bool ok = ParseTopicPage(disc, fileName, ParsePrefix(), State_.MessAuthors, Clock);
  if (ok) SortMessages(disc);
  emit MessagesRead(f);
  return ok;
}

bool TReadingSession::Refresh() {
  if (!State_.Online) return false;
  State_.CacheAllowed = false;
  const TEnrForum& forum = *State_.Forums[State_.CurrentForum];
  std::error_code ec;
  // A board that could not be had has no file: it is asked for again too.
  std::filesystem::remove(CacheFileName(State_.CacheDir, TPageKind::kBoard, forum.Code, "", 0, 0),
                          ec);
  KeepCurrentDiscussion();
  ShowForum(State_.CurrentForum);
  // The board and the discussion it opens are both asked for anew.
  Runner_.WhenIdle([this] { State_.CacheAllowed = true; });
  return true;
}

}  // namespace qfb
