// A result of the archive's search, opened in the main window, and the
// archive's write failures said. (Every discussion shown is archived, and
// one that cannot be had is shown from the archive, on the way of a click:
// MainWindowNavigation.cpp.)
#include <QApplication>
#include <QPointer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

#include "forum/TopicParser.h"
#include "settings/Archive.h"
#include "ui/common/FetchRunner.h"
#include "ui/common/QtText.h"
#include "ui/main/ForumPage.h"
#include "ui/main/MainWindow.h"
#include "ui/main/MessagePanel.h"

namespace qfb {

namespace {

// The message the search found: by its author and date, the archived
// order only when the discussion has no such message any more.
int MessageRow(const TEnrDisc& d, int message, const std::string& author, TDateTime date) {
  for (std::size_t i = 0; i < d.Messages.size(); ++i)
    if (d.Messages[i]->Author == author && std::abs(d.Messages[i]->PostDate - date) < 1e-6)
      return static_cast<int>(i) + 1;
  if (message >= 0 && message < static_cast<int>(d.Messages.size())) return message + 1;
  return d.Messages.empty() ? 0 : 1;
}

int TopicRow(const TEnrForum& forum, const std::string& topicId) {
  for (std::size_t i = 0; i < forum.Discs.size(); ++i)
    if (forum.Discs[i]->TopicId == topicId) return static_cast<int>(i) + 1;
  return 0;
}

}  // namespace

void TfmMainQFB::WatchArchiveWrites() {
  // Told on the writer's thread; the window may be gone when it arrives.
  QPointer<TfmMainQFB> self(this);
  const QString path = ToQ(State_->Archive->Path());
  State_->Archive->SetFailureSink([self, path](const std::string& why) {
    const QString text =
        QStringLiteral("Archive : la discussion n'a pas pu être enregistrée dans « %1 » (%2).")
            .arg(path, ToQ(why));
    QMetaObject::invokeMethod(
        qApp,
        [self, text] {
          if (self) self->ShowStatus(text);
        },
        Qt::QueuedConnection);
  });
}

QString TfmMainQFB::ArchiveLineText(int forumIndex) const {
  return ForumPages_[forumIndex]->CopyNoteText();
}

void TfmMainQFB::OpenFromArchive(const std::string& forumCode, const std::string& topicId,
                                 int message, const std::string& author, TDateTime date) {
  int f = -1;
  for (int i = 0; i < kForumCount; ++i)
    if (State_->Forums[i]->Code == forumCode) f = i;
  if (f < 0) {
    ShowStatus(QStringLiteral("Le forum de cette discussion n'est plus dans la liste."));
    return;
  }
  auto open = [this, f, topicId, message, author, date] {
    OpenArchivedTopic(f, topicId, message, author, date);
  };
  QTreeWidgetItem* node = ForumNode(f);
  if (f != State_->CurrentForum && node) tvQFB->setCurrentItem(node);  // its board first
  Runner_->WhenIdle(open);
}

void TfmMainQFB::OpenArchivedTopic(int f, const std::string& topicId, int message,
                                   const std::string& author, TDateTime date) {
  if (f != State_->CurrentForum) return;  // the user went elsewhere meanwhile
  TEnrForum& forum = *State_->Forums[f];
  TForumPage& fp = *ForumPages_[f];
  int row = TopicRow(forum, topicId);
  if (row == 0) {
    // Gone from the board's pages, or the board could not be had: the
    // discussion joins the grid as the archive knows it.
    std::optional<TArchivedDisc> copy = State_->Archive->Load(forum.Code, topicId);
    if (!copy || copy->Messages.empty()) {
      ShowStatus(QStringLiteral("Cette discussion n'est plus dans l'archive."));
      return;
    }
    auto d = std::make_unique<TEnrDisc>();
    d->TopicId = topicId;
    d->Title = copy->Title;
    d->Author = copy->Messages.front()->Author;
    d->NbMess = static_cast<std::int32_t>(copy->Messages.size());
    d->LastDate = copy->Messages.back()->PostDate;
    forum.Discs.insert(forum.Discs.begin(), std::move(d));
    fp.ShowBoard(QString());
    fp.FillDiscussionGrid();
    row = TopicRow(forum, topicId);
  }
  fp.SetCurrentDiscRow(row);
  OpenDiscussion(row);
  Runner_->WhenIdle([this, f, topicId, message, author, date] {
    if (f != State_->CurrentForum) return;
    TEnrForum& now = *State_->Forums[f];
    const int r = TopicRow(now, topicId);
    if (r == 0 || ForumPages_[f]->CurrentDiscRow() != r) return;
    const int m = MessageRow(*now.Discs[r - 1], message, author, date);
    if (m <= 0) return;
    ForumPages_[f]->SetCurrentMessRow(m);
    ForumPages_[f]->ScrollToMessage(0, m);
  });
}

}  // namespace qfb
