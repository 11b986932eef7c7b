// What is new: the background check's boards, the counts they give,
// reading on to the next discussion with news, and resuming where the last
// session ended.
#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "forum/Catalogue.h"
#include "forum/Unread.h"
#include "session/PageRunner.h"
#include "session/QtText.h"
#include "session/ReadingSession.h"
#include "settings/MainState.h"
#include "settings/SeenStore.h"

namespace qfb {

namespace {

// The board shown keeps its rows: a check only brings its counts and dates
// up to date, so that nothing moves under the user.
void TakeCheckedCounts(TEnrForum& shown, const TEnrForum& checked) {
  for (const auto& c : checked.Discs)
    for (auto& d : shown.Discs)
      if (d->TopicId == c->TopicId) {
        d->LastDate = std::max(d->LastDate, c->LastDate);
        d->NbMess = std::max(d->NbMess, c->NbMess);
        break;
      }
}

}  // namespace

void TReadingSession::BoardChecked(int f, bool ok, const std::string& reason, bool unchanged,
                                   std::shared_ptr<TEnrForum> board) {
  if (f < 0 || f >= kForumCount) return;
  TEnrForum& forum = *State_.Forums[f];
  QString& note = CheckNote_[static_cast<size_t>(f)];
  note = QStringLiteral("Dernière vérification : %1")
             .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy à HH:mm")));
  if (!ok) {
    // A failed check keeps what the last one found; the next period retries.
    note += QStringLiteral(" — échec : ") + ToQ(reason);
    emit NewsChanged(f);
    return;
  }
  if (unchanged || !board || board->Code != forum.Code) {
    emit NewsChanged(f);  // what the last round found still holds
    return;
  }
  // As a visit does; a failure is said by the next visit, never by a check.
  ApplySeen(*board);
  Checked_[static_cast<size_t>(f)] = board;
  NotifyFollowed(f, *board);
  if (!forum.Discs.empty()) {
    TakeCheckedCounts(forum, *board);
    emit MarksChanged(f);
    return;
  }
  emit NewsChanged(f);
}

std::vector<const TEnrDisc*> TReadingSession::News(int f) const {
  std::vector<const TEnrDisc*> out;
  // Discussions started since the board was shown count too; those it shows
  // are known better from it. The check's page is the short list: a board
  // of 150,000 discussions is not gathered into a set at each mark.
  std::vector<const TEnrDisc*> checked;
  std::unordered_set<std::string_view> unseen;
  if (const auto& c = Checked_[static_cast<size_t>(f)])
    for (const auto& d : c->Discs)
      if (HasUnread(*d)) {
        checked.push_back(d.get());
        unseen.insert(d->TopicId);
      }
  for (const auto& d : State_.Forums[f]->Discs) {
    if (!unseen.empty()) unseen.erase(d->TopicId);
    if (HasUnread(*d)) out.push_back(d.get());
  }
  for (const TEnrDisc* d : checked)
    if (unseen.count(d->TopicId)) out.push_back(d);
  return out;
}

int TReadingSession::NewDiscussionsEverywhere() const {
  int n = 0;
  for (int f = 0; f < kForumCount; ++f) n += NewDiscussions(f);
  return n;
}

void TReadingSession::NotifyFollowed(int f, const TEnrForum& board) {
  const std::string& code = State_.Forums[f]->Code;
  // What earlier sessions said is not said again.
  if (!AnnouncedRead_[static_cast<size_t>(f)]) {
    AnnouncedRead_[static_cast<size_t>(f)] = true;
    for (const auto& [topic, date] : State_.Seen->Announced(code)) {
      TDateTime& said = Notified_[{f, topic}];
      said = std::max(said, date);
    }
  }
  for (const auto& d : board.Discs) {
    if (d->Follow != TFollow::kFollowed || !HasUnread(*d)) continue;
    // Each message once: what was said or read is not said again.
    TDateTime& said = Notified_[{f, d->TopicId}];
    // The one on show: what it shows is being read, not news.
    if (Open_.Forum == f && Open_.TopicId == d->TopicId) said = std::max(said, Open_.Seen.Date);
    if (d->LastDate <= said) continue;
    said = d->LastDate;
    if (!State_.Seen->SetAnnounced(code, d->TopicId, said)) ChoiceLost();
    emit FollowedNews(QStringLiteral("Nouveaux messages"),
                      QStringLiteral("« %1 »\n%2").arg(ToQ(d->Title), ToQ(ForumName(f))), f,
                      QString::fromStdString(d->TopicId));
  }
}

void TReadingSession::OpenNotified(int f, const std::string& topicId) {
  if (f < 0 || f >= kForumCount) return;
  // Its board opens on it: no other discussion is opened on the way.
  Kept_[static_cast<size_t>(f)] = topicId;
  if (f != State_.CurrentForum) {
    ShowForum(f);
  } else if (!DiscOfTopic(*State_.Forums[f], topicId) && Refresh()) {
    Kept_[static_cast<size_t>(f)] = topicId;  // started since the board was shown
  }
  Runner_.WhenIdle([this, f, topicId] {
    if (f != State_.CurrentForum) return;  // the user went elsewhere meanwhile
    const auto& discs = State_.Forums[f]->Discs;
    for (std::size_t i = 0; i < discs.size(); ++i)
      if (discs[i]->TopicId == topicId) {
        const int row = static_cast<int>(i) + 1;
        if (CurrentRow(f) == row && Open_.Forum == f && Open_.TopicId == topicId)
          return;  // the board opened on it
        ChooseRow(f, row);
        OpenDiscussion(row);
        return;
      }
  });
}

bool TReadingSession::OpenNextNew() {
  const int current = State_.CurrentForum;
  TEnrForum& forum = *State_.Forums[current];
  const int count = static_cast<int>(forum.Discs.size());
  const int row = CurrentRow(current);
  // This forum first: the rows after the current one, then those before.
  for (int step = 1; step <= count; ++step) {
    const int candidate = (row - 1 + step) % count + 1;  // every row when none is current
    if (candidate == row || !HasUnread(*forum.Discs[candidate - 1])) continue;
    ReadOnTo_ = {current, forum.Discs[candidate - 1]->TopicId};
    ChooseRow(current, candidate);
    OpenDiscussion(candidate);
    return true;
  }
  // Then the next forums, in the tree's order.
  std::vector<int> order;
  for (const TForumNode& node : ForumNodes())
    if (node.ForumIndex >= 0 && node.ForumIndex < kForumCount) order.push_back(node.ForumIndex);
  const auto at = std::find(order.begin(), order.end(), current);
  if (at == order.end()) return false;
  std::rotate(order.begin(), at, order.end());
  for (size_t i = 1; i < order.size(); ++i) {
    const int f = order[i];
    const auto news = News(f);
    if (news.empty()) continue;
    Kept_[static_cast<size_t>(f)] = news.front()->TopicId;  // the board opens on it
    ReadOnTo_ = {f, news.front()->TopicId};
    ShowForum(f);
    return true;
  }
  return false;
}

// ---- Where the last session ended ----

void TReadingSession::RestoreResumePoint(int f) {
  if (f < 0 || f >= kForumCount) return;
  const TMainState::TResumePoint& r = State_.Resume;
  TEnrForum& forum = *State_.Forums[f];
  if (r.SortCol != 0) {
    forum.SortCol = r.SortCol;
    forum.SortDesc = r.SortDesc;
  }
  if (!r.Topic.empty()) ResumeForum_ = f;
}

void TReadingSession::TakeResumePoint(TEnrForum& forum) {
  if (ResumeForum_ < 0 || &forum != State_.Forums[ResumeForum_].get()) return;
  const int f = std::exchange(ResumeForum_, -1);
  if (TEnrDisc* d = DiscOfTopic(forum, State_.Resume.Topic)) {
    Kept_[static_cast<size_t>(f)] = d->TopicId;
    d->MessKey = State_.Resume.Message;
  }
}

void TReadingSession::NoteResumePoint(int f, const TEnrDisc* shown,
                                      const std::string& shownMessageKey) {
  // Nothing shown yet of the forum to resume: the point stays for next time.
  if (f == ResumeForum_ || f < 0 || f >= kForumCount) return;
  TMainState::TResumePoint& r = State_.Resume;
  const TEnrForum& forum = *State_.Forums[f];
  r.SortCol = forum.SortCol;
  r.SortDesc = forum.SortDesc;
  const TEnrDisc* d = f == State_.CurrentForum ? CurrentDiscussion() : nullptr;
  r.Topic = d ? d->TopicId : std::string();
  if (!d)
    r.Message.clear();
  else
    r.Message = shown == d ? shownMessageKey : d->MessKey;
}

}  // namespace qfb
