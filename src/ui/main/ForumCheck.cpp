/*
 * Checks the first board page of the forums in State_ in the background, round by round. CheckNow
 * copies what the workers need into a shared TRound, and up to six threads take forum indexes from
 * its atomic counter, fetch and parse. Results and thread ends come back as queued calls on the
 * object's own thread, where Note plans the retries and WorkerDone joins the threads after the
 * last one. Stop_ is the current round's stop flag, and its address tells that round from earlier
 * ones.
 */
#include "ui/main/ForumCheck.h"

#include <algorithm>
#include <filesystem>

#include "forum/BoardParser.h"
#include "forum/Catalogue.h"
#include "forum/ForumPaging.h"
#include "text/Lines.h"
#include "net/FetchPage.h"
#include "settings/MainState.h"

namespace qfb {

namespace {

// Filled by CheckNow before the first worker starts, then read without a lock; Next alone changes
// afterwards. The workers share its ownership, so it lasts as long as one of them needs it.
struct TRound {
  TFetchContext Context;
  std::string PrefUrl;
  int ItemsPerPage = 0;
  std::vector<std::string> Codes;
  std::vector<bool> Waiting;  // forums that sit this round out
  TodayFunc Clock;
  std::atomic<int> Next{0};
};

// Each forum downloads into a folder of its own under the cache: nothing
// clashes with the pages the user asks for, nor with the other forums.
std::string CheckFolder(const std::string& cacheDir, const std::string& code) {
  return cacheDir + "Check/" + code + "/";
}

// A check reads the first page alone, and asks for it again only when it
// changed: the answer "not modified" costs no more than its headers.
class TFirstPageOnly final : public IPagingPolicy {
 public:
  int PageCount(TPageKind, const TLines&) const override { return 1; }
  bool SameAsCached(TPageKind, const TLines&, const TLines&) const override { return false; }
  std::unique_ptr<IRecordScan> HasRecords(TPageKind kind) const override {
    return ForumPaging().HasRecords(kind);
  }
};

std::shared_ptr<TCheckedBoard> CheckOne(const TRound& round, int f) {
  auto out = std::make_shared<TCheckedBoard>();
  out->Forum = f;
  const std::string& code = round.Codes[f];
  TFetchContext ctx = round.Context;
  ctx.CacheDir = CheckFolder(round.Context.CacheDir, code);
  std::error_code ec;
  std::filesystem::create_directories(ctx.CacheDir, ec);
  TFetchRequest req;
  req.Kind = TPageKind::kBoard;
  req.Code = code;
  req.Address = BoardAddress(round.PrefUrl);
  req.ItemsPerPage = round.ItemsPerPage;
  static const TFirstPageOnly firstPageOnly;
  req.Paging = &firstPageOnly;
  req.MaxBytes = TForumCheck::kMaxFirstPageBytes;
  req.UseCache = true;       // the last round's copy, asked with its validators
  ctx.CacheAllowed = false;  // ... but never served without asking
  const TFetchResult r = FetchPage(ctx, req);
  if (r.Code == TFetchCode::kFailed) {
    // Still empty after both when the round was stopped: Note relies on that to count no failure.
    out->Reason = r.ErrorText.empty() ? r.Reason : r.ErrorText;
    return out;
  }
  if (r.Code == TFetchCode::kUnchanged) {
    out->Ok = out->Unchanged = true;
    return out;
  }
  out->Board = std::make_unique<TEnrForum>(code);
  TStringList authors;
  out->Ok = ParseBoard(*out->Board, r.Path, round.PrefUrl, authors, round.Clock).Found;
  // A page that came but holds no discussions counts as failed, and this reason makes Note put off
  // the next try.
  if (!out->Ok) out->Reason = "page sans discussions";
  return out;
}

void RemoveCheckFiles(const std::string& cacheDir, const std::string& code) {
  std::error_code ec;
  const std::string folder = CheckFolder(cacheDir, code);
  const std::string board = CacheFileName(folder, TPageKind::kBoard, code, "", 0, 0);
  std::filesystem::remove(board, ec);
  std::filesystem::remove(ValidatorFileName(board), ec);
  std::filesystem::remove(folder + kDownloadFileName, ec);
  std::filesystem::remove(folder, ec);              // only when empty
  std::filesystem::remove(cacheDir + "Check", ec);  // idem
}

}  // namespace

TForumCheck::TForumCheck(QObject* parent, const TMainState& state)
    : QObject(parent), State_(state) {
  connect(&Timer_, &QTimer::timeout, this, [this] { CheckNow(); });
}

TForumCheck::~TForumCheck() { RemoveFiles(); }

void TForumCheck::RemoveFiles() {
  // The workers must have ended first: one still running could write its files again after they
  // were deleted.
  Stop();
  // The settings may be gone by now: what the rounds used was kept.
  for (const auto& [cacheDir, code] : Made_) RemoveCheckFiles(cacheDir, code);
  Made_.clear();
}

int TForumCheck::RetryRounds(int failures, int minutes) {
  // A day's rounds cap the doubling: with 60 minutes the cap is 24, so failures 1 to 5 give 2, 4,
  // 8, 16 and 24. From 30 failures on the shift is not computed, which keeps it within an int.
  const int day = minutes > 0 ? std::max(1, 24 * 60 / minutes) : 1 << 10;
  return failures >= 30 ? day : std::min(day, 1 << std::max(1, failures));
}

QDateTime TForumCheck::NextTry(const std::string& code) const {
  const auto it = Retry_.find(code);
  return it == Retry_.end() ? QDateTime() : it->second.At;
}

void TForumCheck::Note(const std::string& code, const TCheckedBoard& board) {
  if (board.Ok) {
    Retry_.erase(code);
    return;
  }
  if (board.Reason.empty()) return;  // stopped, not failed
  TRetry& r = Retry_[code];
  ++r.Failures;
  const int rounds = RetryRounds(r.Failures, Minutes_);
  // After a failure in round 5 with a wait of 2, Round is 7: round 6 leaves the forum out and
  // round 7 asks it again.
  r.Round = Round_ + rounds;
  r.At = Minutes_ > 0 ? RoundStart_.addSecs(std::int64_t{rounds} * Minutes_ * 60) : QDateTime();
}

void TForumCheck::SetPeriod(int minutes) {
  Timer_.stop();
  Minutes_ = std::max(0, minutes);
  if (minutes <= 0) return;
  Timer_.start(minutes * 60 * 1000);
  CheckNow();
}

void TForumCheck::CheckNow() {
  // The samples of local mode never change.
  if (Running() || !State_.Online) return;
  auto round = std::make_shared<TRound>();
  // A new flag for each round: calls still queued from an earlier one hold the old pointer and no
  // longer match Stop_.
  Stop_ = std::make_shared<std::atomic<bool>>(false);
  round->Context.Online = true;
  round->Context.CacheDir = State_.CacheDir;
  round->Context.CheckAbort = [stop = Stop_] { return stop->load(); };
  round->PrefUrl = State_.Params.PrefURL;
  round->ItemsPerPage = State_.Params.NbDiscPForum;
  round->Clock = Clock;
  ++Round_;
  RoundStart_ = QDateTime::currentDateTime();
  for (const auto& forum : State_.Forums) {
    round->Codes.push_back(forum->Code);
    const auto retry = Retry_.find(forum->Code);
    round->Waiting.push_back(retry != Retry_.end() && retry->second.Round > Round_);
    Made_.emplace(State_.CacheDir, forum->Code);
  }
  const int workers = std::min<int>(kWorkers, static_cast<int>(round->Codes.size()));
  Running_ = workers;
  for (int w = 0; w < workers; ++w) {
    Workers_.emplace_back([this, round, stop = Stop_] {
      for (int f = round->Next++; f < static_cast<int>(round->Codes.size()) && !stop->load();
           f = round->Next++) {
        if (round->Waiting[f]) continue;
        auto board = CheckOne(*round, f);
        if (stop->load()) break;
        QMetaObject::invokeMethod(
            this,
            [this, board, stop, code = round->Codes[f]] {
              // A late result of an earlier round is still announced but leaves the retry counts
              // alone.
              if (stop == Stop_) Note(code, *board);
              emit Checked(board);
            },
            Qt::QueuedConnection);
      }
      QMetaObject::invokeMethod(
          this, [this, stop] { WorkerDone(stop); }, Qt::QueuedConnection);
    });
  }
}

// Runs once for each worker that ends: of six, the first five only lower Running_, and the sixth
// joins them all and ends the round. Running_ is already 0 after Stop, so a stopped round emits no
// RoundEnded.
void TForumCheck::WorkerDone(const std::shared_ptr<std::atomic<bool>>& round) {
  // A stopped round's workers were waited for already.
  if (round != Stop_ || Running_ == 0 || --Running_ > 0) return;
  Join();
  emit RoundEnded();
}

void TForumCheck::Join() {
  for (std::thread& t : Workers_)
    if (t.joinable()) t.join();
  Workers_.clear();
  Running_ = 0;
}

// Blocks until the workers have returned. Stop_ keeps naming the stopped round until the next
// CheckNow.
void TForumCheck::Stop() {
  if (Stop_) Stop_->store(true);
  Join();
}

}  // namespace qfb
