// The views subscribed to the reading session: the forum pages, the tree,
// the status bar and the window's title draw what it says changed.
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "forum/Catalogue.h"
#include "ui/common/Dialogs.h"
#include "ui/common/FailureText.h"
#include "ui/common/FetchRunner.h"
#include "ui/common/QtText.h"
#include "ui/controls/ExpColPanel.h"
#include "ui/main/DiscPictures.h"
#include "ui/main/ForumPage.h"
#include "ui/main/MainWindow.h"
#include "ui/main/Tray.h"

namespace qfb {

// Marks or choices that cannot be kept are said once, at the first one
// lost; the reader goes on with them for this session.
void TfmMainQFB::SaySeenLost(QWidget* window, TSeenStore& store, const QString& what) {
  const std::string why = store.TakeFailure();
  if (why.empty()) return;
  TDialogs::ShowError(
      window, QStringLiteral("Attention"),
      QStringLiteral("%1 dans « %2 » : %3.").arg(what, ToQ(store.Path()), ToQ(why)));
}

void TfmMainQFB::WireSession() {
  TReadingSession* s = Session_.get();
  s->Clock = [this] { return Clock ? Clock() : Today(); };
  s->CurrentRowOf = [this](int f) { return ForumPages_[f]->CurrentDiscRow(); };
  connect(s, &TReadingSession::PicturesToStop, this, [this] { StopImageLoader(); });
  connect(s, &TReadingSession::ForumChosen, this, [this](int f) {
    if (pcQFB->currentIndex() != f) pcQFB->setCurrentIndex(f);
    if (QTreeWidgetItem* node = ForumNode(f); node && tvQFB->currentItem() != node) {
      const QSignalBlocker quiet(tvQFB);
      tvQFB->setCurrentItem(node);
    }
    if (ForumPages_[f]->Panel()->LargHautRef() == 0) ForumPages_[f]->Panel()->SetLargHautRef(300);
  });
  connect(s, &TReadingSession::BoardCame, this,
          [this](int f) { ForumPages_[f]->ShowBoard(QString()); });
  connect(s, &TReadingSession::RecordsGoing, this,
          [this](int f) { ForumPages_[f]->ClearDiscussion(); });
  connect(s, &TReadingSession::BoardRead, this, [this](int f, bool found, bool inOrder) {
    if (found)
      ForumPages_[f]->FillDiscussionGrid(inOrder);
    else
      ForumPages_[f]->DiscModel()->Reload();  // the records are gone; the page is hidden
    Search_->DiscussionsRead();
  });
  connect(s, &TReadingSession::BoardDone, this, &TfmMainQFB::ShowBoardDone);
  connect(s, &TReadingSession::RowChosen, this,
          [this](int f, int row) { ForumPages_[f]->SetCurrentDiscRow(row); });
  connect(s, &TReadingSession::MessageChosen, this, [this](int f, int row) {
    ForumPages_[f]->SetCurrentMessRow(row);
    ForumPages_[f]->ScrollToMessage(0, row);
  });
  connect(s, &TReadingSession::MessagesRead, Search_, &TSearchBox::MessagesRead);
  connect(s, &TReadingSession::DiscussionShown, this,
          [this](int f, TEnrDisc* d, const QString& copyNote) {
            ForumPages_[f]->ShowDiscussion(*d, State_->Forums[f]->Code, copyNote);
          });
  connect(s, &TReadingSession::DiscussionFailed, this,
          [this](int f, const TEnrDisc* d, const TFetchResult& r, bool stopped) {
            ForumPages_[f]->ShowTopicFailure(*d, FailureText(TFailedPage::Topic, r, stopped));
          });
  connect(s, &TReadingSession::MarksChanged, this, [this](int f) { ShowSeen(f); });
  connect(s, &TReadingSession::NewsChanged, this, [this](int f) { UpdateForumNode(f); });
  connect(s, &TReadingSession::UndoChanged, this, [this] {
    for (int f = 0; f < kForumCount; ++f)
      ForumPages_[f]->SetUndoAvailable(Session_->UndoForum() == f);
  });
  connect(s, &TReadingSession::SeenLost, this, [this](const QString& what) {
    SaySeenLost(isVisible() ? this : nullptr, *State_->Seen, what);
  });
  connect(s, &TReadingSession::FollowedNews, this,
          [this](const QString& title, const QString& text, int f, const QString& topicId) {
            Notifier_->Notify(title, text, {f, topicId.toStdString()});
          });
  connect(s, &TReadingSession::StatusToSay, this, &TfmMainQFB::ShowStatus);
  s->WatchArchiveWrites();
}

void TfmMainQFB::ShowBoardDone(int f, const TFetchResult& r, bool shown, bool stopped) {
  if (!shown) ForumPages_[f]->ShowBoard(FailureText(TFailedPage::Board, r, stopped));
  setWindowTitle(QStringLiteral("QFB - News Lumivore - %1 (%2)")
                     .arg(ToQ(ForumName(f)))
                     .arg(static_cast<int>(State_->Forums[f]->Discs.size())));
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
  Session_->ShowForum(f);
}

void TfmMainQFB::btRafraichirClick() {
  // The forum shown, whatever the tree's selection (a heading, since).
  if (State_->Online) pcQFB->setCurrentIndex(State_->CurrentForum);
  // The samples never change: say so rather than seem to do nothing.
  if (!Session_->Refresh()) ShowStatus(LocalRefreshText());
}

void TfmMainQFB::ShowStatus(const QString& text) {
  const bool first = findChild<QStatusBar*>() == nullptr;
  QStatusBar* bar = statusBar();
  if (first) {
    // Shown only while it has something to say.
    connect(bar, &QStatusBar::messageChanged, bar, [bar](const QString& now) {
      bar->setToolTip(now);  // whole, when the window is narrower than the line
      if (now.isEmpty()) bar->hide();
    });
  }
  bar->show();
  bar->showMessage(text, 10000);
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

void TfmMainQFB::UpdateForumNode(int f) {
  QTreeWidgetItem* node = ForumNode(f);
  if (!node) return;
  const int news = Session_->NewDiscussions(f);
  QStringList counts;
  if (Session_->BoardShown(f)) counts << QString::number(State_->Forums[f]->Discs.size());
  if (news > 0)
    counts << (news == 1 ? QStringLiteral("1 nouvelle") : QStringLiteral("%1 nouvelles").arg(news));
  QString text = ToQ(ForumName(f));
  if (!counts.isEmpty()) text += QStringLiteral(" (") + counts.join(QStringLiteral(", ")) + ')';
  if (node->text(0) != text) node->setText(0, text);
  if (node->toolTip(0) != Session_->CheckNote(f)) node->setToolTip(0, Session_->CheckNote(f));
  // The tree's own font: an item without one reports the application's.
  QFont font = tvQFB->font();
  font.setBold(news > 0);
  if (node->font(0) != font) node->setFont(0, font);
  Tray_->SetCount(Session_->NewDiscussionsEverywhere());
}

bool TfmMainQFB::eventFilter(QObject* watched, QEvent* event) {
  // A click on the forum already chosen: whether it asks for its board
  // again is known from where the press fell.
  if (watched == tvQFB->viewport() && event->type() == QEvent::MouseButtonPress) {
    const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
    PressedOnCurrent_ = tvQFB->itemAt(pos) == tvQFB->currentItem();
  }
  return QMainWindow::eventFilter(watched, event);
}

QString TfmMainQFB::ArchiveLineText(int forumIndex) const {
  return ForumPages_[forumIndex]->CopyNoteText();
}

}  // namespace qfb
