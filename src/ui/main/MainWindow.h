#pragma once
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "forum/ForumText.h"
#include "net/FetchPage.h"
#include "settings/MainState.h"
#include "settings/ProgramFiles.h"

class QCheckBox;
class QComboBox;
class QDBusConnection;
class QGroupBox;
class QAction;
class QImage;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableView;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QTimer;

namespace qfb {

struct TBoardParse;
struct TCheckedBoard;
class TDiscPictures;
class TForumCheck;
class TExpColPanel;
class TFetchRunner;
class TForumPage;
class TTray;
class TSeenStore;
class INotifier;
class TDesktopNotifier;

// The reader's main window. Its width is fixed; the height can go down to 400.
class TfmMainQFB final : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr int kWidth = 1024;
  static constexpr int kMinHeight = 400;
  // Quitting waits no longer for the picture workers.
  static constexpr int kQuitWaitMs = 1000;
  static constexpr int kArchiveQuitWaitMs = 3000;

  // programDir: where QFB.ini, local.txt, Cache/ and Local/ live.
  explicit TfmMainQFB(const QString& programDir, QWidget* parent = nullptr);
  // files: the folders chosen at start, for this window and every other.
  explicit TfmMainQFB(const TProgramFiles& files, QWidget* parent = nullptr);
  ~TfmMainQFB() override;

  TMainState& State() { return *State_; }
  TForumPage& ForumPage(int i) { return *ForumPages_[i]; }
  TDiscPictures& Pictures() { return *Pictures_; }
  TFetchRunner& Fetcher() { return *Runner_; }
  TForumCheck& Check() { return *Check_; }
  QTreeWidget* Tree() const { return tvQFB; }
  QStackedWidget* Pages() const { return pcQFB; }
  QProgressBar* Gauge() const { return ggTrtLong; }

  // Navigation between forums and discussions.
  void tvQFBChange(QTreeWidgetItem* node);
  void pcQFBChanging();
  void pcQFBChange();
  void SelectCurrentDiscussion();
  void OpenDiscussion(int row);  // from 1
  void btRafraichirClick();
  // A passing word in the status bar (nothing to refresh in local mode).
  void ShowStatus(const QString& text);
  void SortByColumn(int column);  // 1..4, the current forum
  void StopImageLoader();
  IProgressSink* GaugeSink() const;

  // Search ("&Recherche") and copy ("&Copier vers le presse-papiers").
  void btRechDansClick();
  void UpdateSearchButtons();
  void RunSearch(bool forward);
  void UpdateCopyControls();
  void btCopierPPClick();
  void btBonusClick();
  void btArchiveClick();
  void btOptionsClick();
  void btAProposClick();
  // The separator chosen for copies, which the Bonus window copies with too.
  QString CopySeparator() const;
  // The text the copy button puts on the clipboard; empty when there is
  // nothing to copy.
  std::string BuildCopyText();

  // What was read, kept between sessions.
  // After a board parse (a visit, or a background check's copy): the
  // forum's marks, in one query; the first one stores its baseline. False
  // when that baseline could not be kept.
  bool ApplySeen(TEnrForum& forum);
  // Stores what the user saw of the discussion open until now.
  void LeaveDiscussion();
  void MarkDiscussionRead(int row);  // from 1, in the current forum
  void MarkForumRead();              // the current forum
  // Ctrl+Z, "Annuler": the forum last marked read gets back the marks it
  // had, once.
  void UndoMarkForumRead();
  bool CanUndo() const { return Undo_.has_value(); }
  // "Suivre cette discussion", "Ignorer cette discussion" and taking them
  // back; row from 1, in the current forum.
  void SetFollow(int row, TFollow follow);
  void MarkUnreadFrom(int messRow);  // from 1, in the open discussion
  // QFB.db's first failure, in a box: what could not be kept, where, why.
  static void SaySeenLost(QWidget* window, TSeenStore& store, const QString& what);
  // Bold titles, new-message marks and the forum's node, as the records say.
  void ShowSeen(int forumIndex);

  // What is new (MainWindowNews.cpp).
  // Discussions of the forum with new messages, from its board shown this
  // session and from the last background check.
  int NewDiscussions(int forumIndex) const;
  // Space (scroll first) and N: on to the next discussion with new messages,
  // in this forum, then in the next forums in tree order.
  void ReadOn(bool scrollFirst);
  // The settings changed in the Options dialog.
  void OptionsApplied();
  // Discussions with new messages in every forum, as the tray shows them.
  int NewDiscussionsEverywhere() const;
  TTray& Tray() { return *Tray_; }
  // Who says a followed discussion's news: the desktop's notifications
  // (the tray's balloon where there are none) unless replaced.
  void SetNotifier(std::unique_ptr<INotifier> notifier);
  // The bus the desktop's notifications are asked on: the session bus
  // unless replaced.
  void UseNotificationBus(const QDBusConnection& bus);
  TDesktopNotifier& DesktopNotifier() { return *Desktop_; }
  // "Ouvrir" on a notice: the window forward, on that discussion at its
  // first new message.
  void OpenNotified(int forumIndex, const std::string& topicId);
  // The archive of discussions read (MainWindowArchive.cpp).
  // A discussion shown from the forum: kept, and its page's archive line
  // hidden.
  void ArchiveShown(int forumIndex, const TEnrDisc& disc);
  // A discussion that could not be had, shown from the archive with a line
  // saying so; false when it cannot be (not archived, stopped by the user,
  // local mode), and the caller says why as before.
  bool ShowArchivedCopy(int forumIndex, int discIndex, const TFetchResult& r);
  // A result of the archive's search: its forum, its discussion (from the
  // forum when it can be had, else from the archive), then its message.
  void OpenFromArchive(const std::string& forumCode, const std::string& topicId, int message,
                       const std::string& author, TDateTime date);
  // The line over an archived copy on that forum's page; empty when none.
  QString ArchiveLineText(int forumIndex) const;
  // A discussion that could not be archived is said on the status bar,
  // once for a run of failures.
  void WatchArchiveWrites();

  // The current discussion of the current forum, or null.
  TEnrDisc* CurrentDiscussion();
  // Last result of FetchPage, for tests.
  std::optional<TFetchCode> LastFetchResult() const;
  // The day that relative forum dates ("Aujourd'hui", "Hier") count from:
  // the machine's day while empty.
  TodayFunc Clock;

 signals:
  // The buttons of the other windows: the program opens them.
  void BonusAsked();
  void OptionsAsked();
  void ArchiveAsked();
  void AboutAsked();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;

 private:
  void BuildCommandPanel();
  void BuildSearchBox(QWidget* p);
  void BuildCopyBox(QWidget* p);
  void ConnectCommands();
  void BuildForumTree();
  void BuildForumPage(int i);
  void PlaceWindow();
  // Once, at close or destruction, whichever comes first.
  void SaveSettings();
  void StopWorkers();
  void FirstActivation();
  // A board or topic of the current forum, with the gauge and Escape; done
  // finishes the navigation when the download has ended.
  void FetchForumPage(TPageKind kind, const std::string& code, const std::string& topicId,
                      bool useCache, std::function<void(const TFetchResult&)> done);
  void ShowBoardResult(int forumIndex, const TFetchResult& r);
  // The order a board was sorted in off the window's thread.
  struct TBoardSorted {
    int Col = 0;
    bool Desc = false;
  };
  // The board fetched, with the records of its parse when it was read anew.
  void FinishBoard(int forumIndex, const TFetchResult& r, TBoardParse* parse, TBoardSorted sorted);
  void ShowTopicResult(int forumIndex, int discIndex, const TFetchResult& r);
  // The discussion's messages read anew from fileName, sorted; false when
  // the page holds none.
  bool ReadDiscussion(TForumPage& page, TEnrDisc& disc, const std::string& fileName);
  // The search box offers these authors, sorted.
  void SetSearchChoices(const TStringList& authors);
  TForumPage& CurrentPage() { return *ForumPages_[State_->CurrentForum]; }
  // The base address the pages are read with.
  const std::string& ParsePrefix() const;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void SearchDiscussionsStep(bool forward);
  void SearchMessagesStep(bool forward);
  void ShowTextMatch(QWidget* textBox, int start, int length);

  // The discussion on show, what leaving it stores, and whether it does
  // (not after the user marked part of it unread).
  struct TOpenDiscussion {
    int Forum = -1;
    std::string TopicId;
    TSeenMark Seen;
    bool Store = false;
  };
  void NoteOpened(const TEnrDisc& disc);
  QTreeWidgetItem* ForumNode(int forumIndex) const;
  void BoardChecked(const std::shared_ptr<TCheckedBoard>& board);
  // The forum's node: its name, its discussions, how many have news; bold
  // when some have.
  void UpdateForumNode(int forumIndex);
  // The forum's discussions with new messages: those of its board shown
  // (in the grid's order), then those only its last check has seen.
  std::vector<const TEnrDisc*> News(int forumIndex) const;
  bool OpenNextNew();
  void BuildKeys();
  // A check's board: a notice for each of its followed discussions with
  // messages not said yet, in this session or an earlier one.
  void NotifyFollowed(int forumIndex, const TEnrForum& board);
  void UpdateTray();
  void BringBack();
  void KeepForUndo(int forumIndex);
  void ShowUndoAvailable();
  // Where the last session ended: its forum's sort now, its discussion and
  // message when that forum's board is read (TakeResumePoint, from
  // ApplySeen).
  void RestoreResumePoint(int forumIndex);
  void TakeResumePoint(TEnrForum& forum);
  static TEnrDisc* DiscOfTopic(TEnrForum& forum, const std::string& topicId);
  void NoteResumePoint();
  void OpenArchivedTopic(int forumIndex, const std::string& topicId, int message,
                         const std::string& author, TDateTime date);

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
  TTray* Tray_ = nullptr;
  TDesktopNotifier* Desktop_ = nullptr;
  std::unique_ptr<INotifier> OwnNotifier_;
  INotifier* Notifier_ = nullptr;
  // The discussion and message to show when the forum's board comes.
  int ResumeForum_ = -1;
  // Reached with Space or N: read at once when shown.
  std::pair<int, std::string> ReadOnTo_{-1, std::string()};
  QTimer* ReadTimer_ = nullptr;
  std::unique_ptr<TMainState> State_;
  std::array<TForumPage*, kForumCount> ForumPages_{};
  std::array<QPixmap, 4> LinkPictures_;  // [1..3], by link kind
  bool Activated_ = false;
  bool SettingsSaved_ = false;
  bool PressedOnCurrent_ = false;  // the tree's last press fell on its current node
  bool FramePlaced_ = false;
  std::unique_ptr<TFetchRunner> Runner_;
  TForumCheck* Check_ = nullptr;
  // Per forum: the last check's board, when it could be had; when it was
  // checked and why it failed; whether its board was shown this session.
  std::array<std::shared_ptr<TCheckedBoard>, kForumCount> Checked_{};
  std::array<QString, kForumCount> CheckNote_{};
  std::array<bool, kForumCount> BoardShown_{};
  TDiscPictures* Pictures_ = nullptr;

  TExpColPanel* pnCommandes = nullptr;
  QLabel* stForum = nullptr;
  QTreeWidget* tvQFB = nullptr;
  QGroupBox* gbRech = nullptr;
  QToolButton* btRechDansDisc = nullptr;
  QToolButton* btRechDansMess = nullptr;
  QCheckBox* cbRechTitre = nullptr;
  QCheckBox* cbRechAuteur = nullptr;
  QCheckBox* cbRechTexte = nullptr;
  QComboBox* cbRech = nullptr;
  QToolButton* btRechPrec = nullptr;
  QToolButton* btRechSuiv = nullptr;
  QProgressBar* ggTrtLong = nullptr;
  QGroupBox* gbCopierPP = nullptr;
  QComboBox* cbCopierPP = nullptr;
  QComboBox* cbCopierPPSeparateur = nullptr;
  QCheckBox* cbCopierPPTitre = nullptr;
  QCheckBox* cbCopierPPAuteurDate = nullptr;
  QCheckBox* cbCopierPPTexte = nullptr;
  QToolButton* btCopierPP = nullptr;
  QToolButton* btRafraichir = nullptr;
  QToolButton* btBonus = nullptr;
  QToolButton* btArchive = nullptr;
  QToolButton* btOptions = nullptr;
  QToolButton* btAPropos = nullptr;
  QToolButton* btQuitter = nullptr;
  QStackedWidget* pcQFB = nullptr;
};

}  // namespace qfb
