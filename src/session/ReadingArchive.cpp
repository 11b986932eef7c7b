// The archive of discussions read: every discussion shown is kept, one
// that cannot be had is shown from it, a result of its search is opened,
// and its write failures are said.
#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <memory>

#include "forum/TopicParser.h"
#include "session/PageRunner.h"
#include "session/QtText.h"
#include "session/ReadingSession.h"
#include "settings/Archive.h"
#include "settings/MainState.h"
#include "text/DateTime.h"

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

void TReadingSession::ArchiveShown(int f, const TEnrDisc& disc) {
  // The samples of local mode are no discussion read.
  if (!State_.Online) return;
  TArchive& archive = *State_.Archive;
  archive.Archive(State_.Forums[f]->Code, disc, Now());
  // Found when the worker opened it, which is after an earlier write.
  if (const std::string aside = archive.TakeSetAside(); !aside.empty())
    emit StatusToSay(
        QStringLiteral("L'archive « %1 » était endommagée : elle a été mise de côté sous "
                       "le nom « %2 » et une nouvelle a été commencée%3.")
            .arg(ToQ(archive.Path()), ToQ(aside),
                 archive.Recovered() > 0
                     ? QStringLiteral(", avec les %1 discussions encore lisibles")
                           .arg(archive.Recovered())
                     : QString()));
}

bool TReadingSession::ShowArchivedCopy(int f, int discIndex, const TFetchResult& r) {
  if (!State_.Online || r.Code != TFetchCode::kFailed || Runner_.LastStopped()) return false;
  TEnrForum& forum = *State_.Forums[f];
  if (discIndex < 0 || discIndex >= static_cast<int>(forum.Discs.size())) return false;
  TEnrDisc& d = *forum.Discs[discIndex];
  std::optional<TArchivedDisc> copy = State_.Archive->Load(forum.Code, d.TopicId);
  if (!copy || copy->Messages.empty()) return false;

  emit RecordsGoing(f);  // the views may point at the messages freed here
  ReleaseMessages(d);
  TakeArchivedMessages(*copy, d);
  State_.MessAuthors.clear();
  for (const auto& m : d.Messages)
    if (std::find(State_.MessAuthors.begin(), State_.MessAuthors.end(), m->Author) ==
        State_.MessAuthors.end())
      State_.MessAuthors.push_back(m->Author);
  emit MessagesRead(f);
  NoteOpened(d);
  emit DiscussionShown(f, &d, ToQ(ArchivedCopyLine(copy->SavedAt, r.Reason)));
  return true;
}

void TReadingSession::WatchArchiveWrites() {
  // Told on the writer's thread; the session may be gone when it arrives.
  QPointer<TReadingSession> self(this);
  const QString path = ToQ(State_.Archive->Path());
  State_.Archive->SetFailureSink([self, path](const std::string& why) {
    const QString text =
        QStringLiteral("Archive : la discussion n'a pas pu être enregistrée dans « %1 » (%2).")
            .arg(path, ToQ(why));
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, text] {
          if (self) emit self->StatusToSay(text);
        },
        Qt::QueuedConnection);
  });
}

void TReadingSession::OpenFromArchive(const std::string& forumCode, const std::string& topicId,
                                      int message, const std::string& author, TDateTime date) {
  int f = -1;
  for (int i = 0; i < kForumCount; ++i)
    if (State_.Forums[i]->Code == forumCode) f = i;
  if (f < 0) {
    emit StatusToSay(QStringLiteral("Le forum de cette discussion n'est plus dans la liste."));
    return;
  }
  if (f != State_.CurrentForum) ShowForum(f);  // its board first
  Runner_.WhenIdle([this, f, topicId, message, author, date] {
    OpenArchivedTopic(f, topicId, message, author, date);
  });
}

void TReadingSession::OpenArchivedTopic(int f, const std::string& topicId, int message,
                                        const std::string& author, TDateTime date) {
  if (f != State_.CurrentForum) return;  // the user went elsewhere meanwhile
  TEnrForum& forum = *State_.Forums[f];
  int row = TopicRow(forum, topicId);
  if (row == 0) {
    // Gone from the board's pages, or the board could not be had: the
    // discussion joins the grid as the archive knows it.
    std::optional<TArchivedDisc> copy = State_.Archive->Load(forum.Code, topicId);
    if (!copy || copy->Messages.empty()) {
      emit StatusToSay(QStringLiteral("Cette discussion n'est plus dans l'archive."));
      return;
    }
    auto d = std::make_unique<TEnrDisc>();
    d->TopicId = topicId;
    d->Title = copy->Title;
    d->Author = copy->Messages.front()->Author;
    d->NbMess = static_cast<std::int32_t>(copy->Messages.size());
    d->LastDate = copy->Messages.back()->PostDate;
    forum.Discs.insert(forum.Discs.begin(), std::move(d));
    HadRows_[static_cast<size_t>(f)] = true;
    emit BoardCame(f);
    emit BoardRead(f, true, false);
    row = TopicRow(forum, topicId);
  }
  ChooseRow(f, row);
  OpenDiscussion(row);
  Runner_.WhenIdle([this, f, topicId, message, author, date] {
    if (f != State_.CurrentForum) return;
    TEnrForum& now = *State_.Forums[f];
    const int r = TopicRow(now, topicId);
    if (r == 0 || CurrentRow(f) != r) return;
    const int m = MessageRow(*now.Discs[r - 1], message, author, date);
    if (m > 0) emit MessageChosen(f, m);
  });
}

}  // namespace qfb
