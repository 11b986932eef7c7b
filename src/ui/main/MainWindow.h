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
#include "session/ReadingSession.h"
#include "ui/main/CopyBox.h"
#include "ui/main/SearchBox.h"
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

  // What the user reads, which the window's parts show.
  TReadingSession& Session() { return *Session_; }

  // Navigation between forums and discussions.
  void tvQFBChange(QTreeWidgetItem* node);
  void OpenDiscussion(int row) { Session_->OpenDiscussion(row); }  // from 1
  void btRafraichirClick();
  // A passing word in the status bar (nothing to refresh in local mode).
  void ShowStatus(const QString& text);
  void SortByColumn(int column);  // 1..4, the current forum
  void StopImageLoader();
  IProgressSink* GaugeSink() const;

  // Search ("&Recherche") and copy ("&Copier vers le presse-papiers").
  void btRechDansClick() { Search_->btRechDansClick(); }
  void UpdateSearchButtons() { Search_->UpdateSearchButtons(); }
  void RunSearch(bool forward) { Search_->RunSearch(forward); }
  void UpdateCopyControls() { Copy_->UpdateCopyControls(); }
  void btCopierPPClick() { Copy_->btCopierPPClick(); }
  void btBonusClick();
  void btArchiveClick();
  void btOptionsClick();
  void btAProposClick();
  // The separator chosen for copies, which the Bonus window copies with too.
  QString CopySeparator() const { return Copy_->CopySeparator(); }
  // The text the copy button puts on the clipboard; empty when there is
  // nothing to copy.
  std::string BuildCopyText() { return Copy_->BuildCopyText(); }

  void MarkDiscussionRead(int row) { Session_->MarkDiscussionRead(row); }  // from 1
  // QFB.db's first failure, in a box: what could not be kept, where, why.
  static void SaySeenLost(QWidget* window, TSeenStore& store, const QString& what);
  // Space (scroll first) and N: on to the next discussion with new messages,
  // in this forum, then in the next forums in tree order.
  void ReadOn(bool scrollFirst);
  // The settings changed in the Options dialog.
  void OptionsApplied();
  // Discussions with new messages in every forum, as the tray shows them.
  int NewDiscussionsEverywhere() const { return Session_->NewDiscussionsEverywhere(); }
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
  void OpenNotified(int forumIndex, const std::string& topicId) {
    BringBack();
    Session_->OpenNotified(forumIndex, topicId);
  }
  void ArchiveShown(int forumIndex, const TEnrDisc& disc) {
    Session_->ArchiveShown(forumIndex, disc);
  }
  // A result of the archive's search: its forum, its discussion (from the
  // forum when it can be had, else from the archive), then its message.
  void OpenFromArchive(const std::string& forumCode, const std::string& topicId, int message,
                       const std::string& author, TDateTime date) {
    Session_->OpenFromArchive(forumCode, topicId, message, author, date);
  }
  // The line over an archived copy on that forum's page; empty when none.
  QString ArchiveLineText(int forumIndex) const;

  // The current discussion of the current forum, or null.
  TEnrDisc* CurrentDiscussion() { return Session_->CurrentDiscussion(); }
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
  void ConnectCommands();
  void BuildForumTree();
  void BuildForumPage(int i);
  void PlaceWindow();
  // Once, at close or destruction, whichever comes first.
  void SaveSettings();
  void StopWorkers();
  void FirstActivation();
  // The views subscribe to the session.
  void WireSession();
  void ShowBoardDone(int forumIndex, const TFetchResult& r, bool shown, bool stopped);
  TForumPage& CurrentPage() { return *ForumPages_[State_->CurrentForum]; }
  bool eventFilter(QObject* watched, QEvent* event) override;
  QTreeWidgetItem* ForumNode(int forumIndex) const;
  // Bold titles, new-message marks and the forum's node, as the records say.
  void ShowSeen(int forumIndex);
  // The forum's node: its name, its discussions, how many have news; bold
  // when some have.
  void UpdateForumNode(int forumIndex);
  void BuildKeys();
  void BringBack();

  TTray* Tray_ = nullptr;
  TDesktopNotifier* Desktop_ = nullptr;
  std::unique_ptr<INotifier> OwnNotifier_;
  INotifier* Notifier_ = nullptr;
  std::unique_ptr<TMainState> State_;
  std::array<TForumPage*, kForumCount> ForumPages_{};
  std::array<QPixmap, 4> LinkPictures_;  // [1..3], by link kind
  bool Activated_ = false;
  bool SettingsSaved_ = false;
  bool PressedOnCurrent_ = false;  // the tree's last press fell on its current node
  bool FramePlaced_ = false;
  std::unique_ptr<TFetchRunner> Runner_;
  std::unique_ptr<TReadingSession> Session_;
  TForumCheck* Check_ = nullptr;
  TDiscPictures* Pictures_ = nullptr;

  TExpColPanel* pnCommandes = nullptr;
  QLabel* stForum = nullptr;
  QTreeWidget* tvQFB = nullptr;
  TSearchBox* Search_ = nullptr;
  QProgressBar* ggTrtLong = nullptr;
  TCopyBox* Copy_ = nullptr;
  QToolButton* btRafraichir = nullptr;
  QToolButton* btBonus = nullptr;
  QToolButton* btArchive = nullptr;
  QToolButton* btOptions = nullptr;
  QToolButton* btAPropos = nullptr;
  QToolButton* btQuitter = nullptr;
  QStackedWidget* pcQFB = nullptr;
};

}  // namespace qfb
