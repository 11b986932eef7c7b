// What the user saw, kept between sessions: the marks a discussion leaves,
// those the menus set, following and ignoring, and undoing "Marquer le
// forum comme lu".
#include <QTimer>
#include <algorithm>
#include <utility>

#include "forum/Unread.h"
#include "session/ReadingSession.h"
#include "settings/MainState.h"
#include "settings/SeenStore.h"

namespace qfb {

void TReadingSession::MarksLost() {
  emit SeenLost(QStringLiteral("Les messages lus ne peuvent pas être enregistrés"));
}

void TReadingSession::ChoiceLost() {
  emit SeenLost(QStringLiteral("Les discussions lues et suivies ne peuvent pas être enregistrées"));
}

bool TReadingSession::ApplySeen(TEnrForum& forum) {
  TSeenStore& store = *State_.Seen;
  ApplyFollows(forum, store.Follows(forum.Code));
  TakeResumePoint(forum);
  const auto fresh = ApplySeenMarks(forum, store.Marks(forum.Code), store.Baseline(forum.Code));
  return !fresh || store.SetBaseline(forum.Code, *fresh);
}

void TReadingSession::NoteOpened(const TEnrDisc& disc) {
  Open_.Forum = State_.CurrentForum;
  Open_.TopicId = disc.TopicId;
  Open_.Seen = SeenOnLeaving(disc);
  // Passing over rows with the keys is not reading them: a discussion
  // counts once it stayed shown a while, or was reached to be read.
  const bool readOn = ReadOnTo_ == std::make_pair(Open_.Forum, Open_.TopicId);
  ReadOnTo_ = {-1, std::string()};
  Open_.Store = readOn || State_.Params.ReadDelay <= 0;
  ReadTimer_->stop();
  if (!Open_.Store) ReadTimer_->start(State_.Params.ReadDelay * 1000);
}

void TReadingSession::LeaveDiscussion() {
  ReadTimer_->stop();
  const TOpenDiscussion left = std::exchange(Open_, TOpenDiscussion{});
  if (left.Forum < 0 || !left.Store) return;
  TEnrForum& forum = *State_.Forums[left.Forum];
  if (!State_.Seen->Mark(forum.Code, left.TopicId, left.Seen)) MarksLost();
  if (TEnrDisc* d = DiscOfTopic(forum, left.TopicId)) d->ReadUpTo = left.Seen.Date;
  emit MarksChanged(left.Forum);
}

void TReadingSession::MarkDiscussionRead(int row) {
  TEnrForum& forum = *State_.Forums[State_.CurrentForum];
  if (row < 1 || row > static_cast<int>(forum.Discs.size())) return;
  TEnrDisc* d = forum.Discs[row - 1].get();
  TSeenMark mark{d->LastDate, d->NbMess};
  if (Open_.Forum == State_.CurrentForum && Open_.TopicId == d->TopicId) {
    mark = SeenOnLeaving(*d);
    mark.Date = std::max(mark.Date, Open_.Seen.Date);
    Open_.Seen = mark;
    Open_.Store = true;
  }
  if (!State_.Seen->Mark(forum.Code, d->TopicId, mark)) MarksLost();
  d->ReadUpTo = mark.Date;
  emit MarksChanged(State_.CurrentForum);
}

void TReadingSession::MarkForumRead() {
  TEnrForum& forum = *State_.Forums[State_.CurrentForum];
  if (forum.Discs.empty()) return;
  KeepForUndo(State_.CurrentForum);
  TDateTime upTo = 0;
  for (const auto& d : forum.Discs) {
    upTo = std::max(upTo, d->LastDate);
    if (!d->Messages.empty()) upTo = std::max(upTo, d->Messages.back()->PostDate);
  }
  if (!State_.Seen->MarkForumRead(forum.Code, upTo)) MarksLost();
  for (auto& d : forum.Discs) d->ReadUpTo = std::max(d->ReadUpTo, upTo);
  if (Open_.Forum == State_.CurrentForum) Open_.Store = true;
  emit MarksChanged(State_.CurrentForum);
}

void TReadingSession::MarkUnreadFrom(int messRow) {
  TEnrDisc* d = CurrentDiscussion();
  if (!d || messRow < 1 || messRow > static_cast<int>(d->Messages.size())) return;
  TEnrForum& forum = *State_.Forums[State_.CurrentForum];
  const TSeenMark mark = UnreadFrom(*d, messRow - 1);
  if (!State_.Seen->Mark(forum.Code, d->TopicId, mark)) MarksLost();
  d->ReadUpTo = mark.Date;
  // Leaving it now must not undo the mark.
  if (Open_.Forum == State_.CurrentForum && Open_.TopicId == d->TopicId) {
    Open_.Store = false;
    ReadTimer_->stop();
  }
  emit MarksChanged(State_.CurrentForum);
}

void TReadingSession::SetFollow(int row, TFollow follow) {
  const int f = State_.CurrentForum;
  TEnrForum& forum = *State_.Forums[f];
  if (row < 1 || row > static_cast<int>(forum.Discs.size())) return;
  TEnrDisc& d = *forum.Discs[row - 1];
  if (!State_.Seen->SetFollow(forum.Code, d.TopicId, follow)) ChoiceLost();
  d.Follow = follow;
  // The check's copy too: the counts read it for discussions off the board.
  if (const auto& c = Checked_[static_cast<size_t>(f)])
    for (auto& other : c->Discs)  // every row of it: a board may list it twice
      if (other->TopicId == d.TopicId) other->Follow = follow;
  // What is there now was seen when it was chosen: only later messages are
  // notified.
  if (follow == TFollow::kFollowed) {
    TDateTime& said = Notified_[{f, d.TopicId}];
    said = std::max(d.LastDate, said);
    if (!State_.Seen->SetAnnounced(forum.Code, d.TopicId, said)) ChoiceLost();
  }
  emit MarksChanged(f);
}

void TReadingSession::KeepForUndo(int f) {
  TEnrForum& forum = *State_.Forums[f];
  TForumUndo u;
  u.Forum = f;
  u.Baseline = State_.Seen->Baseline(forum.Code);
  u.Marks = State_.Seen->Marks(forum.Code);
  if (const auto& c = Checked_[static_cast<size_t>(f)])
    for (const auto& d : c->Discs) u.ReadUpTo[d->TopicId] = d->ReadUpTo;
  for (const auto& d : forum.Discs) u.ReadUpTo[d->TopicId] = d->ReadUpTo;
  if (Open_.Forum == f) {
    u.OpenTopic = Open_.TopicId;
    u.OpenStore = Open_.Store;
    u.TimerRunning = ReadTimer_->isActive();
  }
  Undo_ = std::move(u);
  emit UndoChanged();
}

void TReadingSession::UndoMarkForumRead() {
  if (!Undo_) return;
  const TForumUndo u = std::move(*Undo_);
  Undo_.reset();
  emit UndoChanged();
  TEnrForum& forum = *State_.Forums[u.Forum];
  if (!State_.Seen->RestoreForum(forum.Code, u.Baseline, u.Marks)) ChoiceLost();
  // The records as they were; one read again since comes from the marks.
  const auto restore = [&u](TEnrForum& records) {
    for (auto& d : records.Discs) {
      const auto kept = u.ReadUpTo.find(d->TopicId);
      const auto mark = u.Marks.find(d->TopicId);
      d->ReadUpTo = kept != u.ReadUpTo.end()
                        ? kept->second
                        : ReadUpTo(mark == u.Marks.end() ? nullptr : &mark->second, u.Baseline);
    }
  };
  restore(forum);
  if (const auto& c = Checked_[static_cast<size_t>(u.Forum)]) restore(*c);
  // The discussion open then is stored on leaving only if it would have
  // been: it was read long enough, before or since.
  if (Open_.Forum == u.Forum && Open_.TopicId == u.OpenTopic)
    Open_.Store = u.OpenStore || (u.TimerRunning && !ReadTimer_->isActive());
  emit MarksChanged(u.Forum);
}

}  // namespace qfb
