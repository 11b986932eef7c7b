/*
 * Builds the reader's main window, fills it, places it on the screen and closes it down. The
 * constructor makes the parts in the order they need each other: the shared state, the command
 * panel with its gauge, the fetch runner that takes the gauge, the pictures, the session, then the
 * pages and the tree. A choice in the tree or on a page goes to the session, whose signals come
 * back to the views through WireSession. The first showing selects the stored forum, which loads
 * its board. Closing saves the settings, and destruction then waits for the workers.
 */
#include "ui/main/MainWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/common/Dialogs.h"
#include "ui/common/OpenUrl.h"
#include "ui/common/QtText.h"
#include "ui/controls/ExpColPanel.h"
#include "net/FetchPage.h"
#include "ui/common/Pictures.h"
#include "ui/common/FetchRunner.h"
#include "ui/common/HeapTrim.h"
#include "ui/common/MenuKey.h"
#include "ui/common/Notice.h"
#include "ui/common/WindowPlace.h"
#include "ui/main/DiscPictures.h"
#include "ui/main/ForumCheck.h"
#include "ui/main/ForumPage.h"
#include "ui/main/MessagePanel.h"
#include "ui/main/Tray.h"
#include "ui/main/WheelRouter.h"
#include "ui/main/CommandControls.h"

#include <QApplication>
#include <QTimer>
#include <QTreeWidgetItemIterator>

namespace qfb {

namespace {

// Handed to TMainState as a function. A size of 0 or less becomes 8 points, because QFont refuses
// a point size that is not positive.
int MessageLineSpacing(int points) {
  QFont f(QStringLiteral("Tahoma"));
  f.setPointSize(points > 0 ? points : 8);
  return QFontMetrics(f).lineSpacing();
}

}  // namespace

// encodeName gives the path in the bytes the file system uses, so that a folder with accents is
// still found. The rest is left to the other constructor.
TfmMainQFB::TfmMainQFB(const QString& programDir, QWidget* parent)
    : TfmMainQFB(FilesBeside(QFile::encodeName(programDir).toStdString()), parent) {}

TfmMainQFB::TfmMainQFB(const TProgramFiles& files, QWidget* parent) : QMainWindow(parent) {
  new THeapTrim(this);
  setObjectName(QStringLiteral("fmMainQFB"));
  setWindowIcon(ProgramIcon());
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  // These flags replace the default ones. No maximise button is among them, as the width cannot
  // grow.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

  // Comes before everything that is handed *State_. Being declared before Runner_ and Session_, it
  // is destroyed after them, but before the child widgets, which go in the base class's
  // destructor.
  State_ = std::make_unique<TMainState>(files, MessageLineSpacing);
  // Installed on the application, these filters see the events of every window in this thread. Qt
  // asks the last one installed first, so the menu key's filter comes before the wheel's.
  qApp->installEventFilter(new TWheelHandler(this));
  qApp->installEventFilter(new TMenuKeyFilter(this));

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  setCentralWidget(central);

  // Must precede the runner, which takes ggTrtLong: the pointer is null until the panel is built.
  BuildCommandPanel();
  Runner_ = std::make_unique<TFetchRunner>(this, *State_, ggTrtLong);
  Pictures_ = new TDiscPictures(this, *State_, *Runner_);
  connect(Pictures_, &TDiscPictures::Status, this, &TfmMainQFB::ShowStatus);
  Session_ = std::make_unique<TReadingSession>(*State_, *Runner_);
  BuildKeys();
  // The panel was created as a child of the window; the layout moves it under central. Added
  // first, it sits on top, and the pages take the remaining height through their stretch of 1.
  layout->addWidget(pnCommandes);
  pcQFB = new QStackedWidget(central);
  pcQFB->setObjectName(QStringLiteral("pcQFB"));
  layout->addWidget(pcQFB, 1);

  // Built in ascending order, so that a page's index in pcQFB is its forum's index; tvQFBChange
  // and SaveSettings use one for the other.
  for (int i = 0; i < kForumCount; ++i) BuildForumPage(i);
  // The pages hold the address of the array, so it can be filled after them. Kinds start at 1 and
  // slot 0 stays a null picture.
  for (int k = 1; k <= 3; ++k) LinkPictures_[k] = LinkKindPicture(k);
  BuildForumTree();
  WireSession();
  // Connected after the tree is filled, so that adding nodes cannot open a forum, and after
  // WireSession, so that the views already listen when the session speaks.
  connect(tvQFB, &QTreeWidget::currentItemChanged, this, &TfmMainQFB::tvQFBChange);
  // The forum whose board could not be had, clicked again: asked again.
  tvQFB->viewport()->installEventFilter(this);
  // By the time itemClicked arrives, the press has already moved the current item, so comparing
  // nodes here would not tell a second click from a first. PressedOnCurrent_ was noted by
  // eventFilter before the tree handled the press: going from one forum to another leaves it
  // false, and the board is not asked for twice.
  connect(tvQFB, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) {
    if (!PressedOnCurrent_ || node != tvQFB->currentItem()) return;
    // The current node can differ from the forum shown: it may be a heading, or a forum waiting
    // for a transfer to end.
    if (node->data(0, Qt::UserRole).toInt() != State_->CurrentForum) return;
    if (CurrentPage().BoardFailed()) Session_->ShowForum(State_->CurrentForum);
  });

  // Equal minimum and maximum widths fix the width. The 640 is a starting height, which
  // PlaceWindow replaces when there is a screen.
  setMinimumSize(kWidth, kMinHeight);
  setMaximumWidth(kWidth);
  resize(kWidth, 640);
  PlaceWindow();
  // No caption until a forum is shown. An empty one would be replaced by
  // the program's name on X11; a blank one shows nothing.
  setWindowTitle(QStringLiteral(" "));
}

// After a normal close, the leaving is asked a second time and SaveSettings returns at once. The
// settings come before StopWorkers, so they are on their way to disk before any waiting.
TfmMainQFB::~TfmMainQFB() {
  Session_->LeaveDiscussion();  // a window closed without its Quit button
  // Hidden while the members live: hiding the grids asks their models, which
  // read LinkPictures_.
  hide();
  // Off the screen now, not when the program has ended.
  QGuiApplication::sync();
  SaveSettings();
  StopWorkers();  // no picture step once the panels go
}

void TfmMainQFB::SaveSettings() {
  if (SettingsSaved_) return;
  // Set before the work, so a failed save is neither tried nor reported again by the destructor.
  SettingsSaved_ = true;
  // Nothing shown yet: the point stays for next time.
  if (const int f = pcQFB->currentIndex(); Activated_ && f >= 0 && f < kForumCount)
    Session_->NoteResumePoint(f, ForumPages_[f]->Shown(), ForumPages_[f]->ShownMessageKey());
  // Saves the page shown rather than the tree's selection, which may be a heading. The box is kept
  // for a plain write failure: FirstActivation speaks for unreadable and foreign settings. It has
  // no parent, since the window may already be hidden.
  if (!State_->SaveAtExit(pcQFB->currentIndex()) && !State_->SettingsUnreadable() &&
      !State_->SettingsForeign())
    TDialogs::ShowError(nullptr, QStringLiteral("Attention"),
                        QStringLiteral("Les paramètres n'ont pas pu être enregistrés "
                                       "dans « %1 ».")
                            .arg(ToQ(State_->IniFile->FileName())));
}

// The two limits follow one another: 1000 ms for the pictures, then 3000 ms for the archive, so
// about 4 seconds in all.
void TfmMainQFB::StopWorkers() {
  // A worker that does not stop in time is left to end with the program.
  Pictures_->StopAllWithin(kQuitWaitMs);
  // The last discussion shown gets its time to be archived; past it, the
  // write is rolled back and the file stays whole.
  State_->Archive->Stop(kArchiveQuitWaitMs);
}

IProgressSink* TfmMainQFB::GaugeSink() const { return Runner_->Gauge(); }

std::optional<TFetchCode> TfmMainQFB::LastFetchResult() const { return Runner_->LastResult(); }

// Children stand at fixed pixel positions, which the fixed width allows: the last column starts at
// 928 and is 81 wide, ending at 1009 of 1024. Tree (24 + 105), gauge (5 + 124) and Quit button (88
// + 41) share a bottom edge at 129; keep these sums when moving one.
void TfmMainQFB::BuildCommandPanel() {
  pnCommandes = new TExpColPanel(this);
  pnCommandes->setObjectName(QStringLiteral("pnCommandes"));
  pnCommandes->SetAlign(TExpColPanel::alTop);
  pnCommandes->SetLargHautRef(140);
  QWidget* p = pnCommandes;

  stForum = MakeLabel(p, QStringLiteral("&Forum"), 8, 8);
  tvQFB = new QTreeWidget(p);
  tvQFB->setObjectName(QStringLiteral("tvQFB"));
  tvQFB->setAccessibleName(QStringLiteral("Forums"));
  tvQFB->setGeometry(8, 24, 337, 105);
  tvQFB->setHeaderHidden(true);
  tvQFB->setIndentation(19);
  tvQFB->setEditTriggers(QAbstractItemView::NoEditTriggers);
  QFont treeFont(QStringLiteral("Tahoma"));
  // In pixels, unlike the window's 8 points, so the text keeps its proportion to the 16-pixel
  // icons whatever the screen's resolution.
  treeFont.setPixelSize(12);
  tvQFB->setFont(treeFont);
  tvQFB->setIconSize(QSize(16, 16));
  // The label's Alt+F then gives the focus to the tree.
  stForum->setBuddy(tvQFB);

  // Passed as functions because neither the pages nor Session_ exist yet. They look up the current
  // ones at each call, and must not be called before the constructor has built them.
  const auto page = [this]() -> TForumPage& { return CurrentPage(); };
  const auto discussion = [this] { return CurrentDiscussion(); };
  Search_ = new TSearchBox(p, *State_, page, discussion);
  ggTrtLong = new QProgressBar(p);
  ggTrtLong->setObjectName(QStringLiteral("ggTrtLong"));
  ggTrtLong->setAccessibleName(QStringLiteral("Avancement du téléchargement"));
  ggTrtLong->setOrientation(Qt::Vertical);
  ggTrtLong->setTextVisible(false);
  ggTrtLong->setGeometry(585, 5, 7, 124);
  ggTrtLong->hide();

  Copy_ = new TCopyBox(p, *State_, page, discussion, [this] {
    return tvQFB->currentItem() ? tvQFB->currentItem()->text(0) : QString();
  });
  btRafraichir = MakeButton(p, "btRafraichir", QStringLiteral("R&afraîchir"), 760, 5, 81, 57,
                            ButtonPicture(TButtonPicture::Refresh), true);
  btBonus = MakeButton(p, "btBonus", QStringLiteral("&Bonus..."), 760, 72, 81, 57,
                       ButtonPicture(TButtonPicture::Bonus), true);
  btArchive = MakeButton(p, "btArchive", QStringLiteral("Arc&hive..."), 844, 5, 81, 57,
                         ButtonPicture(TButtonPicture::Archive), true);
  btArchive->setToolTip(QStringLiteral("Rechercher dans l'archive (Ctrl+Maj+F)"));
  btOptions = MakeButton(p, "btOptions", QStringLiteral("&Options..."), 928, 8, 81, 41,
                         ButtonPicture(TButtonPicture::Options), true);
  btAPropos = MakeButton(p, "btAPropos", QStringLiteral("à &propos..."), 928, 56, 81, 25,
                         ButtonPicture(TButtonPicture::About), false);
  btQuitter = MakeButton(p, "btQuitter", QStringLiteral("&Quitter"), 928, 88, 81, 41,
                         ButtonPicture(TButtonPicture::Quit), true);
  ConnectCommands();

  // Unfolding shows every child again; the gauge stays hidden until a download.
  connect(pnCommandes, &TExpColPanel::OnExpanded, this, [this] { ggTrtLong->hide(); });
}

void TfmMainQFB::ConnectCommands() {
  // Quit goes through close(), so it takes the same way out as the title bar's button, closeEvent
  // included.
  connect(btQuitter, &QToolButton::clicked, this, &QWidget::close);
  connect(btRafraichir, &QToolButton::clicked, this, [this] { btRafraichirClick(); });
  connect(btBonus, &QToolButton::clicked, this, [this] { btBonusClick(); });
  connect(btOptions, &QToolButton::clicked, this, [this] { btOptionsClick(); });
  connect(btArchive, &QToolButton::clicked, this, [this] { btArchiveClick(); });
  connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), this),
          &QShortcut::activated, this, [this] { btArchiveClick(); });
  connect(btAPropos, &QToolButton::clicked, this, [this] { btAProposClick(); });
}

// A parent must come before its children in ForumNodes(), since items[node.Parent] is read while
// the vector is still growing. The tree owns the nodes; the vector just finds parents by position.
void TfmMainQFB::BuildForumTree() {
  tvQFB->setUpdatesEnabled(false);
  std::vector<QTreeWidgetItem*> items;
  const auto& nodes = ForumNodes();
  for (int n = 0; n < kForumNodeCount; ++n) {
    const TForumNode& node = nodes[n];
    auto* item =
        node.Parent < 0 ? new QTreeWidgetItem(tvQFB) : new QTreeWidgetItem(items[node.Parent]);
    item->setText(0, ToQ(node.Text));
    // The picture goes by the node's position in the list, not by its forum index, so headings
    // have one too.
    item->setIcon(0, QIcon(TreeNodePicture(n)));
    item->setData(0, Qt::UserRole, node.ForumIndex);  // -1 for a heading
    items.push_back(item);
  }
  tvQFB->setUpdatesEnabled(true);
  tvQFB->expandAll();
}

// Needs Session_ and Pictures_ to exist already. The pages outlive the session at destruction;
// with s as the receiver or context, Qt drops these connections when it goes.
void TfmMainQFB::BuildForumPage(int i) {
  auto* page =
      new TForumPage(pcQFB, i, *State_->Forums[i], *State_, &LinkPictures_, Pictures_, GaugeSink());
  ForumPages_[i] = page;
  TReadingSession* s = Session_.get();
  connect(page, &TForumPage::DiscussionChanged, s,
          [s](int, int newRow) { s->OpenDiscussion(newRow); });
  connect(page, &TForumPage::SortRequested, this, [this](int column) { SortByColumn(column); });
  connect(page, &TForumPage::MarkReadAsked, s, &TReadingSession::MarkDiscussionRead);
  connect(page, &TForumPage::MarkForumReadAsked, s, &TReadingSession::MarkForumRead);
  connect(page, &TForumPage::MarkUnreadFromAsked, s, &TReadingSession::MarkUnreadFrom);
  connect(page, &TForumPage::UndoAsked, s, &TReadingSession::UndoMarkForumRead);
  connect(page, &TForumPage::FollowAsked, s, &TReadingSession::SetFollow);
  TMessagePanel* panel = page->MessPanel();
  connect(panel, &TMessagePanel::SaveAllPicturesAsked, Pictures_, &TDiscPictures::SaveAllPictures);
  connect(panel, &TMessagePanel::ContactSheetAsked, Pictures_,
          [this] { Pictures_->OpenContactSheet(); });
  connect(panel, &TMessagePanel::LinkClicked, this, [](const std::string& u) { OpenAddress(u); });
  // The forum and discussion are read at the moment of the click. Without a current discussion
  // there is no topic to give the viewer, and nothing opens.
  connect(panel, &TMessagePanel::PictureLinkClicked, this,
          [this](const std::string& url, int message) {
            if (const TEnrDisc* d = CurrentDiscussion())
              Pictures_->OpenImageViewer(url, State_->Forums[State_->CurrentForum]->Code, message,
                                         -1, d->TopicId);
          });
  pcQFB->addWidget(page);
}

// The other windows are the program's to open: this one only asks.
void TfmMainQFB::btBonusClick() { emit BonusAsked(); }
void TfmMainQFB::btOptionsClick() { emit OptionsAsked(); }
void TfmMainQFB::btArchiveClick() { emit ArchiveAsked(); }
void TfmMainQFB::btAProposClick() { emit AboutAsked(); }

void TfmMainQFB::PlaceWindow() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect frame = frameGeometry(), client = geometry();
  // Thickness of the frame on each side: a frame starting at x = 100 around an inside starting at
  // 108 gives a left margin of 8. All four are 0 until the window manager has framed the window,
  // which is why event() asks for a second placing.
  const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                         frame.right() - client.right(), frame.bottom() - client.bottom());
  const TWindowPlace place =
      PlaceOnScreen(screen->geometry(), screen->availableGeometry(), margins, kWidth, kMinHeight);
  // move() places the frame, title bar included; setGeometry() would place
  // the inside and push the title bar off the top of the screen.
  resize(place.ClientSize);
  move(place.FramePos);
}

bool TfmMainQFB::event(QEvent* e) {
  // The frame is known only once the window manager has framed the window:
  // the height is fitted to it then, once.
  if (!FramePlaced_ && isVisible() && (e->type() == QEvent::Move || e->type() == QEvent::Resize) &&
      frameGeometry() != geometry()) {
    // Set before the placing, whose own resize and move send more of these events and would
    // otherwise ask for it again.
    FramePlaced_ = true;
    // Put off to the event loop, so that the window is not resized from within the handling of its
    // own move or resize.
    QTimer::singleShot(0, this, [this] { PlaceWindow(); });
  }
  return QMainWindow::event(e);
}

// Qt sends this again when a hidden window is shown once more; Activated_ keeps the start-up work
// to the first time. SaveSettings reads it too, before noting a resume point.
void TfmMainQFB::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (!Activated_) {
    Activated_ = true;
    // After the first paint, so that the window shows while the board loads.
    QTimer::singleShot(0, this, [this] { FirstActivation(); });
  }
}

void TfmMainQFB::FirstActivation() {
  if (State_->SettingsUnreadable())
    TDialogs::ShowError(this, QStringLiteral("Attention"),
                        QStringLiteral("Les paramètres de « %1 » n'ont pas pu "
                                       "être lus : les réglages par défaut sont "
                                       "utilisés et ne seront pas enregistrés.")
                            .arg(ToQ(State_->IniFile->FileName())));
  if (State_->SettingsForeign())
    TDialogs::ShowError(this, QStringLiteral("Attention"),
                        QStringLiteral("Le fichier de réglages « %1 » n'est pas un "
                                       "fichier de réglages de QFB : il ne sera pas "
                                       "modifié.")
                            .arg(ToQ(State_->IniFile->FileName())));
  if (!State_->Seen->SetAsideAs().empty())
    TDialogs::ShowError(this, QStringLiteral("Attention"),
                        QStringLiteral("Le fichier des discussions lues « %1 » était "
                                       "endommagé : il a été mis de côté sous le "
                                       "nom « %2 » et un nouveau a été commencé.")
                            .arg(ToQ(State_->Seen->Path()), ToQ(State_->Seen->SetAsideAs())));
  // Looks for the stored forum in tree order. Headings carry -1, so without the n >= 0 test a
  // stored index of -1 would select the first heading. When nothing matches, the node at position
  // 1, the second one, is taken; the early break can leave it unset, but then chosen is set.
  const int n = State_->StoredForumIndex();
  QTreeWidgetItem* chosen = nullptr;
  QTreeWidgetItem* second = nullptr;
  int position = 0;
  for (QTreeWidgetItemIterator it(tvQFB); *it; ++it, ++position) {
    if (position == 1) second = *it;
    if ((*it)->data(0, Qt::UserRole).toInt() == n && n >= 0) {
      chosen = *it;
      break;
    }
  }
  // Must come before setCurrentItem, which calls tvQFBChange at once and so may have the session
  // show the forum before the next line.
  if (chosen) Session_->RestoreResumePoint(n);
  tvQFB->setCurrentItem(chosen ? chosen : second);
  OptionsApplied();  // the first check of every forum, and the next ones
}

// The destructor repeats the first two steps for a window destroyed without being closed.
void TfmMainQFB::closeEvent(QCloseEvent* e) {
  Session_->LeaveDiscussion();
  // The settings are safe before anything is waited for; the workers are
  // waited for once the window is gone.
  SaveSettings();
  Pictures_->StopLoader();
  Check_->RemoveFiles();
  // In local mode the cache folder is left as it is.
  if (State_->Online) ClearCache(State_->CacheDir);
  QMainWindow::closeEvent(e);
}

void TfmMainQFB::SortByColumn(int column) { CurrentPage().SortByColumn(column); }
// WireSession ties this to PicturesToStop: the session is built from the state and the runner, and
// is given no pictures object to stop itself.
void TfmMainQFB::StopImageLoader() { Pictures_->StopLoader(); }

}  // namespace qfb
