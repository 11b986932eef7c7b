// What is new: every forum checked in the background, the counts in the
// tree and the tray, reading on with one key, followed and ignored
// discussions, undoing "Marquer le forum comme lu", and resuming where the
// last session ended.
#include <QDateTime>
#include <QKeySequence>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <string_view>
#include <unordered_set>

#include "forum/Catalogue.h"
#include "forum/Unread.h"
#include "ui/common/Dialogs.h"
#include "ui/common/FetchRunner.h"
#include "ui/common/QtText.h"
#include "ui/main/DesktopNotifier.h"
#include "ui/main/ForumCheck.h"
#include "ui/main/ForumPage.h"
#include "ui/main/MainWindow.h"
#include "ui/main/MessagePanel.h"
#include "ui/main/Tray.h"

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

void SayChoiceLost(QWidget* window, TSeenStore& store) {
  TfmMainQFB::SaySeenLost(
      window, store,
      QStringLiteral("Les discussions lues et suivies ne peuvent pas être enregistrées"));
}

}  // namespace

void TfmMainQFB::BuildKeys() {
  // Window-wide, so that they work whatever has focus; a text field takes
  // its own letters and spaces first.
  auto* space = new QShortcut(QKeySequence(Qt::Key_Space), this);
  connect(space, &QShortcut::activated, this, [this] { ReadOn(true); });
  auto* next = new QShortcut(QKeySequence(Qt::Key_N), this);
  connect(next, &QShortcut::activated, this, [this] { ReadOn(false); });
  ReadTimer_ = new QTimer(this);
  ReadTimer_->setSingleShot(true);
  connect(ReadTimer_, &QTimer::timeout, this, [this] {
    if (Open_.Forum >= 0) Open_.Store = true;
  });
  Check_ = new TForumCheck(this, *State_);
  connect(Check_, &TForumCheck::Checked, this,
          [this](const std::shared_ptr<TCheckedBoard>& board) { BoardChecked(board); });
  // A text field keeps its own Ctrl+Z: it takes the key before any shortcut.
  auto* undo = new QShortcut(QKeySequence::Undo, this);
  connect(undo, &QShortcut::activated, this, [this] { UndoMarkForumRead(); });
  Tray_ = new TTray(this);
  connect(Tray_, &TTray::Activated, this, [this] { BringBack(); });
  UseNotificationBus(TDesktopNotifier::SessionBus());
}

void TfmMainQFB::SetNotifier(std::unique_ptr<INotifier> notifier) {
  OwnNotifier_ = std::move(notifier);
  Notifier_ = OwnNotifier_ ? OwnNotifier_.get() : Desktop_;
}

void TfmMainQFB::UseNotificationBus(const QDBusConnection& bus) {
  delete Desktop_;
  Desktop_ = new TDesktopNotifier(bus, Tray_, this);
  connect(Desktop_, &TDesktopNotifier::OpenAsked, this,
          [this](int f, const QString& topicId) { OpenNotified(f, topicId.toStdString()); });
  if (!OwnNotifier_) Notifier_ = Desktop_;
}

void TfmMainQFB::OpenNotified(int f, const std::string& topicId) {
  BringBack();
  if (f < 0 || f >= kForumCount) return;
  TEnrForum& forum = *State_->Forums[f];
  // Its board opens on it: no other discussion is opened on the way.
  if (const auto& c = Checked_[f]; c && c->Board)
    if (const TEnrDisc* d = DiscOfTopic(*c->Board, topicId)) forum.CurrentTitle = d->Title;
  if (f != State_->CurrentForum) {
    if (QTreeWidgetItem* node = ForumNode(f)) tvQFB->setCurrentItem(node);
  } else if (!DiscOfTopic(forum, topicId)) {
    btRafraichirClick();  // started since the board was shown
  }
  Runner_->WhenIdle([this, f, topicId] {
    if (f != State_->CurrentForum) return;  // the user went elsewhere meanwhile
    const auto& discs = State_->Forums[f]->Discs;
    for (std::size_t i = 0; i < discs.size(); ++i)
      if (discs[i]->TopicId == topicId) {
        const int row = static_cast<int>(i) + 1;
        if (ForumPages_[f]->CurrentDiscRow() == row && Open_.Forum == f && Open_.TopicId == topicId)
          return;  // the board opened on it
        ForumPages_[f]->SetCurrentDiscRow(row);
        OpenDiscussion(row);
        return;
      }
  });
}

void TfmMainQFB::BringBack() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void TfmMainQFB::OptionsApplied() {
  Check_->Clock = Clock;
  Check_->SetPeriod(State_->Params.CheckMinutes);
}

void TfmMainQFB::BoardChecked(const std::shared_ptr<TCheckedBoard>& board) {
  const int f = board->Forum;
  if (f < 0 || f >= kForumCount) return;
  TEnrForum& forum = *State_->Forums[f];
  QString note =
      QStringLiteral("Dernière vérification : %1")
          .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy à HH:mm")));
  if (!board->Ok) {
    // A failed check keeps what the last one found; the next period retries.
    CheckNote_[f] = note + QStringLiteral(" — échec : ") + ToQ(board->Reason);
    UpdateForumNode(f);
    return;
  }
  CheckNote_[f] = note;
  if (board->Unchanged || !board->Board || board->Board->Code != forum.Code) {
    UpdateForumNode(f);  // what the last round found still holds
    return;
  }
  // As a visit does; a failure is said by the next visit, never by a check.
  ApplySeen(*board->Board);
  Checked_[f] = board;
  NotifyFollowed(f, *board->Board);
  if (!forum.Discs.empty()) {
    TakeCheckedCounts(forum, *board->Board);
    ForumPages_[f]->RefreshMarks();
  }
  UpdateForumNode(f);
}

std::vector<const TEnrDisc*> TfmMainQFB::News(int f) const {
  std::vector<const TEnrDisc*> out;
  // Discussions started since the board was shown count too; those it shows
  // are known better from it. The check's page is the short list: a board
  // of 150,000 discussions is not gathered into a set at each mark.
  std::vector<const TEnrDisc*> checked;
  std::unordered_set<std::string_view> unseen;
  if (const auto& c = Checked_[f]; c && c->Board)
    for (const auto& d : c->Board->Discs)
      if (HasUnread(*d)) {
        checked.push_back(d.get());
        unseen.insert(d->TopicId);
      }
  for (const auto& d : State_->Forums[f]->Discs) {
    if (!unseen.empty()) unseen.erase(d->TopicId);
    if (HasUnread(*d)) out.push_back(d.get());
  }
  for (const TEnrDisc* d : checked)
    if (unseen.count(d->TopicId)) out.push_back(d);
  return out;
}

int TfmMainQFB::NewDiscussions(int f) const { return static_cast<int>(News(f).size()); }

void TfmMainQFB::UpdateForumNode(int f) {
  QTreeWidgetItem* node = ForumNode(f);
  if (!node) return;
  const int news = NewDiscussions(f);
  QStringList counts;
  if (BoardShown_[f]) counts << QString::number(State_->Forums[f]->Discs.size());
  if (news > 0)
    counts << (news == 1 ? QStringLiteral("1 nouvelle") : QStringLiteral("%1 nouvelles").arg(news));
  QString text = ToQ(ForumName(f));
  if (!counts.isEmpty()) text += QStringLiteral(" (") + counts.join(QStringLiteral(", ")) + ')';
  if (node->text(0) != text) node->setText(0, text);
  if (node->toolTip(0) != CheckNote_[f]) node->setToolTip(0, CheckNote_[f]);
  // The tree's own font: an item without one reports the application's.
  QFont font = tvQFB->font();
  font.setBold(news > 0);
  if (node->font(0) != font) node->setFont(0, font);
  UpdateTray();
}

int TfmMainQFB::NewDiscussionsEverywhere() const {
  int n = 0;
  for (int f = 0; f < kForumCount; ++f) n += NewDiscussions(f);
  return n;
}

void TfmMainQFB::UpdateTray() { Tray_->SetCount(NewDiscussionsEverywhere()); }

void TfmMainQFB::NotifyFollowed(int f, const TEnrForum& board) {
  const std::string& code = State_->Forums[f]->Code;
  // What earlier sessions said is not said again.
  if (!AnnouncedRead_[f]) {
    AnnouncedRead_[f] = true;
    for (const auto& [topic, date] : State_->Seen->Announced(code)) {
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
    if (!State_->Seen->SetAnnounced(code, d->TopicId, said)) SayChoiceLost(this, *State_->Seen);
    Notifier_->Notify(QStringLiteral("Nouveaux messages"),
                      QStringLiteral("« %1 »\n%2").arg(ToQ(d->Title), ToQ(ForumName(f))),
                      {f, d->TopicId});
  }
}

// ---- Following, ignoring, undoing ----

void TfmMainQFB::SetFollow(int row, TFollow follow) {
  const int f = State_->CurrentForum;
  TEnrForum& forum = *State_->Forums[f];
  if (row < 1 || row > static_cast<int>(forum.Discs.size())) return;
  TEnrDisc& d = *forum.Discs[row - 1];
  if (!State_->Seen->SetFollow(forum.Code, d.TopicId, follow)) SayChoiceLost(this, *State_->Seen);
  d.Follow = follow;
  // The check's copy too: the counts read it for discussions off the board.
  if (const auto& c = Checked_[f]; c && c->Board)
    for (auto& other : c->Board->Discs)  // every row of it: a board may list it twice
      if (other->TopicId == d.TopicId) other->Follow = follow;
  // What is there now was seen when it was chosen: only later messages are
  // notified.
  if (follow == TFollow::kFollowed) {
    TDateTime& said = Notified_[{f, d.TopicId}];
    said = std::max(d.LastDate, said);
    if (!State_->Seen->SetAnnounced(forum.Code, d.TopicId, said))
      SayChoiceLost(this, *State_->Seen);
  }
  ShowSeen(f);
}

void TfmMainQFB::KeepForUndo(int f) {
  TEnrForum& forum = *State_->Forums[f];
  TForumUndo u;
  u.Forum = f;
  u.Baseline = State_->Seen->Baseline(forum.Code);
  u.Marks = State_->Seen->Marks(forum.Code);
  if (const auto& c = Checked_[f]; c && c->Board)
    for (const auto& d : c->Board->Discs) u.ReadUpTo[d->TopicId] = d->ReadUpTo;
  for (const auto& d : forum.Discs) u.ReadUpTo[d->TopicId] = d->ReadUpTo;
  if (Open_.Forum == f) {
    u.OpenTopic = Open_.TopicId;
    u.OpenStore = Open_.Store;
    u.TimerRunning = ReadTimer_->isActive();
  }
  Undo_ = std::move(u);
  ShowUndoAvailable();
}

void TfmMainQFB::ShowUndoAvailable() {
  for (int f = 0; f < kForumCount; ++f)
    ForumPages_[f]->SetUndoAvailable(Undo_ && Undo_->Forum == f);
}

void TfmMainQFB::UndoMarkForumRead() {
  if (!Undo_) return;
  const TForumUndo u = std::move(*Undo_);
  Undo_.reset();
  ShowUndoAvailable();
  TEnrForum& forum = *State_->Forums[u.Forum];
  if (!State_->Seen->RestoreForum(forum.Code, u.Baseline, u.Marks))
    SayChoiceLost(this, *State_->Seen);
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
  if (const auto& c = Checked_[u.Forum]; c && c->Board) restore(*c->Board);
  // The discussion open then is stored on leaving only if it would have
  // been: it was read long enough, before or since.
  if (Open_.Forum == u.Forum && Open_.TopicId == u.OpenTopic)
    Open_.Store = u.OpenStore || (u.TimerRunning && !ReadTimer_->isActive());
  ShowSeen(u.Forum);
}

// ---- Where the last session ended ----

void TfmMainQFB::RestoreResumePoint(int f) {
  if (f < 0 || f >= kForumCount) return;
  const TMainState::TResumePoint& r = State_->Resume;
  TEnrForum& forum = *State_->Forums[f];
  if (r.SortCol != 0) {
    forum.SortCol = r.SortCol;
    forum.SortDesc = r.SortDesc;
  }
  if (!r.Topic.empty()) ResumeForum_ = f;
}

void TfmMainQFB::TakeResumePoint(TEnrForum& forum) {
  if (ResumeForum_ < 0 || &forum != State_->Forums[ResumeForum_].get()) return;
  ResumeForum_ = -1;
  if (TEnrDisc* d = DiscOfTopic(forum, State_->Resume.Topic)) {
    forum.CurrentTitle = d->Title;
    d->MessKey = State_->Resume.Message;
  }
}

void TfmMainQFB::NoteResumePoint() {
  const int f = pcQFB->currentIndex();
  // Nothing shown yet of the forum to resume: the point stays for next time.
  if (!Activated_ || f == ResumeForum_ || f < 0 || f >= kForumCount) return;
  TMainState::TResumePoint& r = State_->Resume;
  const TEnrForum& forum = *State_->Forums[f];
  r.SortCol = forum.SortCol;
  r.SortDesc = forum.SortDesc;
  const TEnrDisc* d = f == State_->CurrentForum ? CurrentDiscussion() : nullptr;
  r.Topic = d ? d->TopicId : std::string();
  if (!d)
    r.Message.clear();
  else
    r.Message = ForumPages_[f]->Shown() == d ? ForumPages_[f]->ShownMessageKey() : d->MessKey;
}

bool TfmMainQFB::OpenNextNew() {
  const int current = State_->CurrentForum;
  TForumPage& page = *ForumPages_[current];
  TEnrForum& forum = *State_->Forums[current];
  const int count = static_cast<int>(forum.Discs.size());
  const int row = page.CurrentDiscRow();
  // This forum first: the rows after the current one, then those before.
  for (int step = 1; step <= count; ++step) {
    const int candidate = (row - 1 + step) % count + 1;  // every row when none is current
    if (candidate == row || !HasUnread(*forum.Discs[candidate - 1])) continue;
    ReadOnTo_ = {current, forum.Discs[candidate - 1]->TopicId};
    page.SetCurrentDiscRow(candidate);
    OpenDiscussion(candidate);
    return true;
  }
  // Then the next forums, in the tree's order.
  std::vector<int> order;
  for (QTreeWidgetItemIterator it(tvQFB); *it; ++it) {
    const int f = (*it)->data(0, Qt::UserRole).toInt();
    if (f >= 0 && f < kForumCount) order.push_back(f);
  }
  const auto at = std::find(order.begin(), order.end(), current);
  if (at == order.end()) return false;
  std::rotate(order.begin(), at, order.end());
  for (size_t i = 1; i < order.size(); ++i) {
    const int f = order[i];
    const auto news = News(f);
    if (news.empty()) continue;
    State_->Forums[f]->CurrentTitle = news.front()->Title;  // the board opens on it
    ReadOnTo_ = {f, news.front()->TopicId};
    tvQFB->setCurrentItem(ForumNode(f));
    return true;
  }
  return false;
}

void TfmMainQFB::ReadOn(bool scrollFirst) {
  if (scrollFirst) {
    QScrollBar* bar = CurrentPage().MessPanel()->verticalScrollBar();
    if (CurrentPage().MessPanel()->isVisible() && bar->value() < bar->maximum()) {
      bar->setValue(std::min(bar->maximum(), bar->value() + bar->pageStep()));
      return;
    }
  }
  if (!OpenNextNew()) ShowStatus(QStringLiteral("Aucun nouveau message"));
}

}  // namespace qfb
