#pragma once
// What the user is reading, with no widget: the forum shown and its board,
// the discussion shown, the read marks and their undo, follow and ignore,
// the news found by the background check, where the last session ended, and
// the archive's writes. It fetches and parses through the page runner and
// says by its signals what changed; the views draw what they are told and
// call it for what the user asks.
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "forum/Catalogue.h"
#include "forum/ForumText.h"
#include "forum/Records.h"
#include "forum/SeenMark.h"
#include "net/FetchPage.h"

class QTimer;

namespace qfb {

class TMainState;
class TPageRunner;
class TSeenStore;
struct TBoardParse;

class TReadingSession final : public QObject {
  Q_OBJECT
 public:
  TReadingSession(TMainState& state, TPageRunner& runner, QObject* parent = nullptr);
  ~TReadingSession() override;

  // The day that relative forum dates ("Aujourd'hui", "Hier") count from:
  // the machine's day while empty.
  TodayFunc Clock;
  // The row (from 1, 0 for none) a view shows as current in a forum; while
  // none is set, the row the session chose last.
  std::function<int(int forum)> CurrentRowOf;

  // ---- The forum and discussion shown ----
  int CurrentForum() const;
  // The forum's board: the discussion shown is left, the board asked for
  // (from the cache when the page had rows), parsed, then announced.
  void ShowForum(int forum);
  // The current discussion is kept to be chosen again.
  void KeepCurrentDiscussion();
  // The board and the discussion it opens asked for anew; false in local
  // mode, where the samples never change.
  bool Refresh();
  // The discussion kept (else the first), made current and opened.
  void SelectCurrentDiscussion();
  void OpenDiscussion(int row);  // from 1, in the current forum
  // The current discussion of the current forum, or null.
  TEnrDisc* CurrentDiscussion();
  static TEnrDisc* DiscOfTopic(TEnrForum& forum, const std::string& topicId);
  // The base address the pages are read with.
  const std::string& ParsePrefix() const;

  // ---- What was read ----
  // After a board parse (a visit, or a background check's copy): the
  // forum's marks, in one query; the first one stores its baseline. False
  // when that baseline could not be kept.
  bool ApplySeen(TEnrForum& forum);
  // Stores what the user saw of the discussion open until now.
  void LeaveDiscussion();
  void MarkDiscussionRead(int row);  // from 1, in the current forum
  void MarkForumRead();              // the current forum
  // "Annuler": the forum last marked read gets back the marks it had, once.
  void UndoMarkForumRead();
  bool CanUndo() const { return Undo_.has_value(); }
  int UndoForum() const { return Undo_ ? Undo_->Forum : -1; }
  // Follow or ignore, or take it back; row from 1, in the current forum.
  void SetFollow(int row, TFollow follow);
  void MarkUnreadFrom(int messRow);  // from 1, in the open discussion

  // ---- What is new ----
  // A background check's board of a forum; null when it failed (reason
  // says why) or found the page unchanged.
  void BoardChecked(int forum, bool ok, const std::string& reason, bool unchanged,
                    std::shared_ptr<TEnrForum> board);
  // The forum's discussions with new messages: those of its board shown
  // (in the grid's order), then those only its last check has seen.
  std::vector<const TEnrDisc*> News(int forum) const;
  int NewDiscussions(int forum) const { return static_cast<int>(News(forum).size()); }
  int NewDiscussionsEverywhere() const;
  bool BoardShown(int forum) const { return BoardShown_[static_cast<size_t>(forum)]; }
  // When the forum was last checked, and why that failed.
  const QString& CheckNote(int forum) const { return CheckNote_[static_cast<size_t>(forum)]; }
  // Space and N: the next discussion with new messages, in this forum, then
  // in the next forums in tree order; false when there is none.
  bool OpenNextNew();
  // "Ouvrir" on a notice: the forum's board, opened on that discussion (the
  // board asked again when it does not list it yet).
  void OpenNotified(int forum, const std::string& topicId);

  // ---- Where the last session ended ----
  // Its forum's sort now, its discussion and message when that forum's
  // board is read.
  void RestoreResumePoint(int forum);
  // The point to keep: the forum on show, and the message key of the
  // discussion its page shows (shown: that discussion, or null).
  void NoteResumePoint(int forum, const TEnrDisc* shown, const std::string& shownMessageKey);

  // ---- The archive ----
  // A discussion shown from the forum is kept.
  void ArchiveShown(int forum, const TEnrDisc& disc);
  // A discussion that could not be had, shown from the archive; false when
  // it cannot be (not archived, stopped by the user, local mode).
  bool ShowArchivedCopy(int forum, int discIndex, const TFetchResult& r);
  // A result of the archive's search: its forum's board first, then its
  // discussion (from the board, else from the archive), then its message.
  void OpenFromArchive(const std::string& forumCode, const std::string& topicId, int message,
                       const std::string& author, TDateTime date);
  // A discussion that could not be archived is said, once for a run of
  // failures.
  void WatchArchiveWrites();

 signals:
  // A download starts or must stop: the pictures of the discussion shown
  // stop loading.
  void PicturesToStop();
  // The forum to show: its view comes up.
  void ForumChosen(int forum);
  // The board's page came: the board shows again, whatever its parse finds.
  void BoardCame(int forum);
  // The records of the forum's board or discussion are about to go: nothing
  // of them may stay on screen.
  void RecordsGoing(int forum);
  // The board's records were read anew: found (sorted already when inOrder),
  // or none found.
  void BoardRead(int forum, bool found, bool inOrder);
  // A board was shown or could not be; stopped: by the user.
  void BoardDone(int forum, const TFetchResult& r, bool shown, bool stopped);
  // The row the session chose in a forum (from 1).
  void RowChosen(int forum, int row);
  // The message the archive's search found (from 1).
  void MessageChosen(int forum, int row);
  // A discussion's messages were read anew.
  void MessagesRead(int forum);
  // A discussion shown; copyNote: the line over an archived copy.
  void DiscussionShown(int forum, TEnrDisc* disc, const QString& copyNote);
  // A discussion could not be had; stopped: by the user.
  void DiscussionFailed(int forum, const TEnrDisc* disc, const TFetchResult& r, bool stopped);
  // Bold titles, new-message marks and counts of a forum changed.
  void MarksChanged(int forum);
  // Only the check's news of a forum changed: its node and the tray.
  void NewsChanged(int forum);
  // Whether a forum has something to undo changed.
  void UndoChanged();
  // Marks or choices could not be kept: what was lost.
  void SeenLost(const QString& what);
  // A followed discussion has messages not said yet, in this session or an
  // earlier one.
  void FollowedNews(const QString& title, const QString& text, int forum, const QString& topicId);
  // A passing word for the user.
  void StatusToSay(const QString& text);

 private:
  void FetchForumPage(TPageKind kind, const std::string& code, const std::string& topicId,
                      bool useCache, std::function<void(const TFetchResult&)> done);
  void ShowBoardResult(int forum, const TFetchResult& r);
  struct TBoardSorted {
    int Col = 0;
    bool Desc = false;
  };
  void FinishBoard(int forum, const TFetchResult& r, TBoardParse* parse, TBoardSorted sorted);
  void ShowTopicResult(int forum, int discIndex, const TFetchResult& r);
  bool ReadDiscussion(int forum, TEnrDisc& disc, const std::string& fileName);
  void NoteOpened(const TEnrDisc& disc);
  int CurrentRow(int forum) const;
  void ChooseRow(int forum, int row);
  void MarksLost();
  void ChoiceLost();
  void NotifyFollowed(int forum, const TEnrForum& board);
  void KeepForUndo(int forum);
  void TakeResumePoint(TEnrForum& forum);
  void OpenArchivedTopic(int forum, const std::string& topicId, int message,
                         const std::string& author, TDateTime date);

  TMainState& State_;
  TPageRunner& Runner_;
  // The discussion on show, what leaving it stores, and whether it does
  // (not after the user marked part of it unread).
  struct TOpenDiscussion {
    int Forum = -1;
    std::string TopicId;
    TSeenMark Seen;
    bool Store = false;
  };
  TOpenDiscussion Open_;
  // What "Marquer le forum comme lu" changed, to put back once: the stored
  // baseline and marks, and the records' (by topic).
  struct TForumUndo {
    int Forum = -1;
    std::optional<TDateTime> Baseline;
    TSeenMarks Marks;
    std::map<std::string, TDateTime> ReadUpTo;
    std::string OpenTopic;
    bool OpenStore = false;
    bool TimerRunning = false;
  };
  std::optional<TForumUndo> Undo_;
  // Followed discussions' newest message already notified, by forum and
  // topic.
  std::map<std::pair<int, std::string>, TDateTime> Notified_;
  std::array<bool, kForumCount> AnnouncedRead_{};  // Notified_ has QFB.db's
  // The discussion and message to show when the forum's board comes.
  int ResumeForum_ = -1;
  // Reached with Space or N: read at once when shown.
  std::pair<int, std::string> ReadOnTo_{-1, std::string()};
  QTimer* ReadTimer_ = nullptr;
  // Per forum: the last check's board, when it could be had; when it was
  // checked and why it failed; whether its board was shown this session;
  // the row chosen last.
  std::array<std::shared_ptr<TEnrForum>, kForumCount> Checked_{};
  std::array<QString, kForumCount> CheckNote_{};
  std::array<bool, kForumCount> BoardShown_{};
  std::array<int, kForumCount> Chosen_{};
  // Per forum: the discussion to choose when its board comes, by topic.
  std::array<std::string, kForumCount> Kept_{};
  // Per forum: its grid was given discussions once (its board is read from
  // the cache when shown again).
  std::array<bool, kForumCount> HadRows_{};
};

}  // namespace qfb
