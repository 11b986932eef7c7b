// What was read: marks kept between sessions, bold titles, the menus that
// mark discussions read or unread.
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <utility>

#include "forum/Unread.h"
#include "ui/common/Dialogs.h"
#include "ui/common/QtText.h"
#include "ui/main/ForumPage.h"
#include "ui/main/GridModels.h"
#include "ui/main/MainWindow.h"
#include "ui/main/MessagePanel.h"

namespace qfb {

namespace {

// Looks a discussion up by its topic id, and gives null when the forum's list no longer holds it.
TEnrDisc* DiscOfTopic(TEnrForum& forum, const std::string& topicId) {
  for (auto& d : forum.Discs)
    if (d->TopicId == topicId) return d.get();
  return nullptr;
}

// Marks that cannot be kept are said once, at the first one lost; the
// reader goes on without them.
void SayMarksLost(QWidget* window, TSeenStore& store) {
  const std::string why = store.TakeFailure();
  if (why.empty()) return;
  TDialogs::ShowError(window, QStringLiteral("Attention"),
                      QStringLiteral("Les messages lus ne peuvent pas être enregistrés "
                                     "dans « %1 » : %2.")
                          .arg(ToQ(store.Path()), ToQ(why)));
}

}  // namespace

void TfmMainQFB::ApplySeen(int forumIndex) {
  TEnrForum& forum = *State_->Forums[forumIndex];
  TSeenStore& store = *State_->Seen;
  // A value comes back only when there is a new baseline to keep; otherwise the store is left as
  // it is.
  const auto fresh = ApplySeenMarks(forum, store.Marks(forum.Code), store.Baseline(forum.Code));
  if (fresh && !store.SetBaseline(forum.Code, *fresh)) SayMarksLost(this, store);
}

// Keeps the forum's index and the topic id, not a pointer, so that LeaveDiscussion can find the
// discussion again even if the list has changed. The mark is worked out at opening and written on
// leaving.
void TfmMainQFB::NoteOpened(const TEnrDisc& disc) {
  Open_.Forum = State_->CurrentForum;
  Open_.TopicId = disc.TopicId;
  Open_.Seen = SeenOnLeaving(disc);
  Open_.Store = true;
}

void TfmMainQFB::LeaveDiscussion() {
  // Open_ is emptied before anything else, so a second call finds a negative forum and does
  // nothing, even if it comes while an error is on show.
  const TOpenDiscussion left = std::exchange(Open_, TOpenDiscussion{});
  if (left.Forum < 0 || !left.Store) return;
  TEnrForum& forum = *State_->Forums[left.Forum];
  // A hidden window cannot serve as parent for the error, which then stands alone.
  if (!State_->Seen->Mark(forum.Code, left.TopicId, left.Seen))
    SayMarksLost(isVisible() ? this : nullptr, *State_->Seen);
  // The mark is stored even if the topic has left the list; only the record in memory is then
  // skipped.
  if (TEnrDisc* d = DiscOfTopic(forum, left.TopicId)) d->ReadUpTo = left.Seen.Date;
  ShowSeen(left.Forum);
}

void TfmMainQFB::MarkDiscussionRead() {
  TEnrDisc* d = CurrentDiscussion();
  if (!d) return;
  TEnrForum& forum = *State_->Forums[State_->CurrentForum];
  // A discussion that is not the open one is marked from what the list says of it: its last date
  // and its message count.
  TSeenMark mark{d->LastDate, d->NbMess};
  // For the open discussion the mark comes from its present state and is never dated earlier than
  // the one noted at opening. Open_ takes the same mark, otherwise leaving would write the older
  // one over it.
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
  TDateTime upTo = 0;
  // A loaded discussion may hold a message later than the list's date, so both are compared. Only
  // the last message is looked at, which relies on the messages being in date order.
  for (const auto& d : forum.Discs) {
    upTo = std::max(upTo, d->LastDate);
    if (!d->Messages.empty()) upTo = std::max(upTo, d->Messages.back()->PostDate);
  }
  if (!State_->Seen->MarkForumRead(forum.Code, upTo)) SayMarksLost(this, *State_->Seen);
  // The larger date wins, so a discussion already read further is not taken back.
  for (auto& d : forum.Discs) d->ReadUpTo = std::max(d->ReadUpTo, upTo);
  if (Open_.Forum == State_->CurrentForum) Open_.Store = true;
  ShowSeen(State_->CurrentForum);
}

// messRow counts from 1, as the grid's rows do: row 3 marks message 2 of the list, and what
// follows it, unread. A row outside the discussion is ignored.
void TfmMainQFB::MarkUnreadFrom(int messRow) {
  TEnrDisc* d = CurrentDiscussion();
  if (!d || messRow < 1 || messRow > static_cast<int>(d->Messages.size())) return;
  TEnrForum& forum = *State_->Forums[State_->CurrentForum];
  const TSeenMark mark = UnreadFrom(*d, messRow - 1);
  if (!State_->Seen->Mark(forum.Code, d->TopicId, mark)) SayMarksLost(this, *State_->Seen);
  d->ReadUpTo = mark.Date;
  // Leaving it now must not undo the mark.
  if (Open_.Forum == State_->CurrentForum && Open_.TopicId == d->TopicId) Open_.Store = false;
  ShowSeen(State_->CurrentForum);
}

QTreeWidgetItem* TfmMainQFB::ForumNode(int forumIndex) const {
  for (QTreeWidgetItemIterator it(tvQFB); *it; ++it)
    if ((*it)->data(0, Qt::UserRole).toInt() == forumIndex) return *it;
  return nullptr;
}

// Brings the page's grid and the forum's title in the tree in line with the marks. The title is
// bold while any discussion of the forum is unread, so this must run after ReadUpTo has changed.
void TfmMainQFB::ShowSeen(int forumIndex) {
  ForumPages_[forumIndex]->RefreshMarks();
  if (QTreeWidgetItem* node = ForumNode(forumIndex)) {
    // The tree's own font: an item without one reports the application's.
    QFont f = tvQFB->font();
    f.setBold(AnyUnread(*State_->Forums[forumIndex]));
    if (node->font(0) != f) node->setFont(0, f);
  }
}

}  // namespace qfb
