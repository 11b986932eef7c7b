// What is new: every forum checked in the background, the counts in the
// tree, and reading on with one key.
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
#include "ui/common/QtText.h"
#include "ui/main/ForumCheck.h"
#include "ui/main/ForumPage.h"
#include "ui/main/MainWindow.h"
#include "ui/main/MessagePanel.h"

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
