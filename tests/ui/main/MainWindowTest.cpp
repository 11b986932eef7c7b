// The main window against a forum served on loopback: navigation, grids,
// refresh, and the settings file it leaves behind.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <filesystem>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include "ui/TreeNode.h"
#include "ui/controls/ExpColPanel.h"
#include "ui/main/ForumPage.h"
#include "ui/main/MainWindow.h"
#include "ui/main/MessagePanel.h"
#include "app/SingleInstance.h"
#include "support/ForumSite.h"
#include "support/TempDir.h"
#include "ui/Pump.h"
#include "ui/common/Dialogs.h"
#include "ui/common/FetchRunner.h"
#include "ui/common/QtText.h"
#include "ui/common/Flash.h"
#include "ui/main/MessagePanel.h"
#include "ui/main/WheelRouter.h"

namespace qfb {
namespace {

using test::ForumSite;
using test::LoopbackServer;
using test::TempDir;

using test::Node;

// Forum 1 ("Critique photo", code 22): a board of two site pages of 3
// discussions, each discussion a topic of one page of 4 messages.
// The window's downloads end by a signal: the test waits for them, as the
// user does.
void Settle(TfmMainQFB& w) {
  // Runs the event loop, since the end of a download is a signal that needs it. A wait that fails
  // is recorded but does not stop the test, so the checks after it still run.
  EXPECT_TRUE(test::PumpUntil([&] { return w.Fetcher().Downloading() == 0; }));
}

// Forum 1 chosen in the tree, then, given a row from 0, that discussion
// picked; each download waited for.
TForumPage& ShowCritique(TfmMainQFB& w, int row = -1) {
  // Item 2 of the tree is forum 1, item 1 being forum 0. Choosing it is enough to start the
  // download of its board.
  w.Tree()->setCurrentItem(Node(w.Tree(), 2));
  Settle(w);
  TForumPage& fp = w.ForumPage(1);
  // Row 0 is a real choice, so the default of -1 stands for no row. The board must be in before
  // this, or the grid would have no row to select.
  if (row >= 0) {
    fp.DiscGrid()->selectRow(row);
    Settle(w);
  }
  return fp;
}

// A forum on loopback and a window whose folder is a temporary one. SetUp fills the site, starts
// the server and writes the settings; a test then calls Open, which must come last because the
// window takes the server's address from QFB.ini. The window is a local of the test, so it is gone
// before the server and the folder.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site_.SetBoard("22", {test::BoardPage(site_.PrefURL(), "22", 1, 2, 3),
                          test::BoardPage(site_.PrefURL(), "22", 2, 2, 3)});
    for (int page = 1; page <= 2; ++page)
      for (int n = 1; n <= 3; ++n) {
        // The page and the rank make the topic's id: page 2, discussion 3 gives 2 * 100 + 3, so
        // "22203". All six topics are served, so a test may open any row.
        const std::string id = "22" + std::to_string(page * 100 + n);
        site_.SetTopic(id, {test::TopicPage(site_.PrefURL(), id, 1, 1, 1, 4)});
      }
    server_.Start();
    // Three discussions a page, as the board pages above are built, in place of the 50 a first run
    // writes.
    test::WriteAll(dir_.file("QFB.ini"),
                   "[URL]\r\ncPrefURL=" + site_.PrefURL() + "\r\n[GENERAL]\r\nnNbDiscPForum=3\r\n");
  }

  std::unique_ptr<TfmMainQFB> Open() {
    auto w = std::make_unique<TfmMainQFB>(QString::fromStdString(dir_.path()));
    w->resize(TfmMainQFB::kWidth, 700);
    return w;
  }

  // One full download of the board counts 2, one for each of its pages, so a refresh after it
  // brings the total to 4.
  size_t BoardRequests() const {
    size_t n = 0;
    for (const auto& p : site_.PagePaths())
      if (p.find("board,22.") != std::string::npos) ++n;
    return n;
  }

  // The order matters: the site is built on the server, so it is declared after it and destroyed
  // before it.
  TempDir dir_;
  LoopbackServer server_;
  ForumSite site_{server_, 3, 40};
};

// Choosing the forum alone is enough: its first discussion becomes the current one and its
// messages are downloaded too, without a row being picked.
TEST_F(MainWindowTest, ShowsAForumAndOpensItsCurrentDiscussion) {
  auto w = Open();
  w->Tree()->setCurrentItem(Node(w->Tree(), 2));  // "Critique photo"
  Settle(*w);
  EXPECT_EQ(w->State().CurrentForum, 1);
  // The 6 is the board's two pages of 3 discussions, counted together.
  EXPECT_EQ(w->windowTitle(), QStringLiteral("QFB - News Lumivore - Critique photo (6)"));
  EXPECT_EQ(Node(w->Tree(), 2)->text(0), QStringLiteral("Critique photo (6)"));
  TForumPage& fp = w->ForumPage(1);
  EXPECT_EQ(fp.DiscModel()->rowCount(), 6);
  EXPECT_EQ(BoardRequests(), 2u);
  // Sorted newest first: the board's dates grow with the discussion number.
  TEnrDisc* d = w->CurrentDiscussion();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d, w->State().Forums[1]->Discs[0].get());
  EXPECT_EQ(fp.MessModel()->rowCount(), 4);
  EXPECT_EQ(fp.MessModel()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
            QStringLiteral("\"%1\" (4)").arg(ToQ(d->Title)));
  EXPECT_EQ(d->NbMess, 4);
}

TEST_F(MainWindowTest, SecondShowUsesTheCachedBoardAndHeadingsChangeNothing) {
  auto w = Open();
  w->Tree()->setCurrentItem(Node(w->Tree(), 2));
  Settle(*w);
  w->Tree()->setCurrentItem(Node(w->Tree(), 1));  // forum 0 has no board: said in its place
  Settle(*w);
  EXPECT_EQ(w->State().CurrentForum, 0);
  // The window is not shown in this test, so isVisible would be false for every widget;
  // isVisibleTo tells whether the panel itself was hidden.
  EXPECT_FALSE(w->ForumPage(0).Panel()->isVisibleTo(w.get()));
  EXPECT_FALSE(w->ForumPage(0).NoticeText().isEmpty());
  w->Tree()->setCurrentItem(Node(w->Tree(), 2));
  Settle(*w);
  // Still the 2 requests of the first show: coming back to the forum asked the server for no board
  // page.
  EXPECT_EQ(BoardRequests(), 2u);
  const QString title = w->windowTitle();
  // A heading has no forum behind it, so the forum, its page and the title all stay those of the
  // last real choice.
  w->Tree()->setCurrentItem(Node(w->Tree(), 19));  // "L'agora", a heading
  Settle(*w);
  EXPECT_EQ(w->State().CurrentForum, 1);
  EXPECT_EQ(w->Pages()->currentIndex(), 1);
  EXPECT_EQ(w->windowTitle(), title);
}

TEST_F(MainWindowTest, SortingKeepsTheCurrentDiscussionWithoutReopeningIt) {
  auto w = Open();
  // A row away from the top: with six discussions, row 2 goes to row 3 when the order is reversed,
  // so the current one has to be followed as it moves.
  TForumPage& fp = ShowCritique(*w, 2);
  TEnrDisc* current = w->CurrentDiscussion();
  const size_t requests = server_.RequestCount();
  w->LastFetchResult();

  // Columns count from 1 here and from 0 in the grid's header, so column 4 is section 3 below. The
  // forum begins on this column, newest first, and asking for it again reverses it.
  w->SortByColumn(4);  // same column: oldest first now
  auto& discs = w->State().Forums[1]->Discs;
  EXPECT_FALSE(w->State().Forums[1]->SortDesc);
  EXPECT_LT(discs.front()->LastDate, discs.back()->LastDate);
  EXPECT_EQ(w->CurrentDiscussion(), current);
  EXPECT_EQ(fp.DiscGrid()->horizontalHeader()->sortIndicatorSection(), 3);
  EXPECT_EQ(fp.DiscGrid()->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);

  w->SortByColumn(3);  // another column: ascending
  EXPECT_EQ(w->State().Forums[1]->SortCol, 3);
  // Equal counts are allowed, as several discussions may have the same number of messages.
  for (size_t i = 1; i < discs.size(); ++i) EXPECT_LE(discs[i - 1]->NbMess, discs[i]->NbMess);
  EXPECT_EQ(w->CurrentDiscussion(), current);
  EXPECT_EQ(server_.RequestCount(), requests);  // nothing fetched, nothing reopened
}

TEST_F(MainWindowTest, RefreshDownloadsTheBoardAgainAndKeepsTheDiscussionByTitle) {
  auto w = Open();
  TForumPage& fp = ShowCritique(*w, 4);
  // A copy of the title, not a pointer to the discussion: the record may not outlive the refresh.
  const std::string title = w->CurrentDiscussion()->Title;
  w->btRafraichirClick();
  Settle(*w);
  // Two pages for the first show and two more for the refresh, which must not be content with the
  // cached board.
  EXPECT_EQ(BoardRequests(), 4u);
  ASSERT_NE(w->CurrentDiscussion(), nullptr);
  EXPECT_EQ(w->CurrentDiscussion()->Title, title);
  EXPECT_TRUE(w->State().CacheAllowed);
}

TEST_F(MainWindowTest, ChoosingADiscussionAgainComesBackToItsMessage) {
  auto w = Open();
  TForumPage& fp = ShowCritique(*w, 0);
  fp.MessGrid()->selectRow(2);
  const TEnrContDisc* chosen = fp.MessModel()->Message(2);
  // Author and date identify the message by value, since the row is filled again after another
  // discussion has been shown and the pointer may no longer be good.
  const std::string key = chosen->Author + DateTimeText(chosen->PostDate);
  fp.DiscGrid()->selectRow(1);
  Settle(*w);
  fp.DiscGrid()->selectRow(0);
  Settle(*w);
  EXPECT_EQ(fp.MessGrid()->currentIndex().row(), 2);
  const TEnrContDisc* again = fp.MessModel()->Message(2);
  EXPECT_EQ(again->Author + DateTimeText(again->PostDate), key);
}

TEST_F(MainWindowTest, TitleColumnIsAtMost300PixelsWide) {
  auto w = Open();
  TForumPage& fp = ShowCritique(*w);
  EXPECT_LT(fp.DiscGrid()->columnWidth(0), 300);
  // 400 capitals W pass 300 pixels by far. The title is changed directly in the record, so the
  // grid has to be filled again before its columns are measured.
  w->State().Forums[1]->Discs[0]->Title = std::string(400, 'W');
  w->ForumPage(1).FillDiscussionGrid();
  EXPECT_EQ(fp.DiscGrid()->columnWidth(0), 300);
  int sum = 0;
  for (int c = 0; c < 4; ++c) sum += fp.DiscGrid()->columnWidth(c);
  EXPECT_EQ(fp.DiscGrid()->width(), sum + 22);
}

TEST_F(MainWindowTest, SearchMovesTheCurrentRowAndCopyFillsTheClipboard) {
  // No time between the steps of the blinking, so a search does not slow the test.
  FlashStepMs() = 0;
  auto w = Open();
  TForumPage& fp = ShowCritique(*w, 0);
  auto* box = w->findChild<QComboBox*>(QStringLiteral("cbRech"));
  auto* next = w->findChild<QToolButton*>(QStringLiteral("btRechSuiv"));
  ASSERT_TRUE(box && next);
  EXPECT_FALSE(next->isEnabled());
  box->setEditText(QStringLiteral("sujet 22-1-2"));  // lower case finds the capital
  EXPECT_TRUE(next->isEnabled());
  // sendEvent handles the key before it returns and does not take ownership, so an event on the
  // stack will do.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(box, &enter);  // Enter in the box searches forward
  ASSERT_NE(w->CurrentDiscussion(), nullptr);
  // The current discussion changes during the key press itself; its messages come only with the
  // download, hence the wait before the model is checked.
  EXPECT_EQ(w->CurrentDiscussion()->Title, "Sujet 22-1-2");
  Settle(*w);
  EXPECT_EQ(fp.MessModel()->Discussion(), w->CurrentDiscussion());  // opened

  w->findChild<QToolButton*>(QStringLiteral("btCopierPP"))->click();
  const QString copied = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(
      copied.startsWith(QStringLiteral("Critique photo (6)\r\n\r\nTitre|Auteur|Nb|Date|\r\n")))
      << copied.toStdString();
  // Three line ends before the rows (the forum's name, the empty line, the column titles), then
  // one for each of the 6 discussions: 9.
  EXPECT_EQ(copied.count(QStringLiteral("\r\n")), 3 + 6);
}

TEST_F(MainWindowTest, MessageSearchFindsTextAndSelectsIt) {
  FlashStepMs() = 0;
  auto w = Open();
  w->show();
  // The forum the window opens with, first.
  ASSERT_TRUE(
      test::PumpUntil([&] { return w->Tree()->currentItem() && w->Fetcher().Downloading() == 0; }));
  TForumPage& fp = ShowCritique(*w);
  w->findChild<QToolButton*>(QStringLiteral("btRechDansMess"))->click();
  auto* text = w->findChild<QCheckBox*>(QStringLiteral("cbRechTexte"));
  ASSERT_TRUE(text->isEnabled());
  text->setChecked(true);
  // With the title unticked, a match can only come from the text of a message.
  w->findChild<QCheckBox*>(QStringLiteral("cbRechTitre"))->setChecked(false);
  auto* box = w->findChild<QComboBox*>(QStringLiteral("cbRech"));
  box->setEditText(QStringLiteral("MESSAGE 3"));
  w->findChild<QToolButton*>(QStringLiteral("btRechSuiv"))->click();
  const int row = fp.MessGrid()->currentIndex().row();
  const TEnrContDisc* m = fp.MessModel()->Message(row);
  ASSERT_NE(m, nullptr);
  ASSERT_FALSE(m->Texts.empty());
  EXPECT_EQ(m->Texts[0].Text, "Texte du message 3");
  auto* textBox = fp.MessPanel()->findChild<TMessageTextBox*>(QStringLiteral("mmTexte%1").arg(row));
  ASSERT_NE(textBox, nullptr);
  // In "Texte du message 3" the word sought begins after "Texte du ", which is 9 characters, so
  // the position counts from 0.
  EXPECT_EQ(textBox->SelStart(), 9);
  EXPECT_EQ(textBox->SelLength(), 0);  // the blinking ends with nothing selected
}

// The server holds its answer for up to 20 seconds while two Escapes are posted, at 300 and 600
// ms. The first question is answered No and the download goes on; the second is answered Yes and
// it ends.
TEST(MainWindowDownload, EscapeAndYesStopsAStalledBoard) {
  TempDir dir;
  LoopbackServer server;
  server.Routes().Get(R"(/forum/.*)", [&server](const httplib::Request&, httplib::Response& res) {
    server.WaitForRelease(std::chrono::seconds(20));
    res.set_content("trop tard", "text/html");
  });
  server.Start();
  // The window opens "Critique photo" as it is shown.
  test::WriteAll(dir.file("QFB.ini"),
                 "[URL]\r\ncPrefURL=" + server.Url("/forum/") + "\r\n[GENERAL]\r\nnNumForum=1\r\n");
  TfmMainQFB w(QString::fromStdString(dir.path()));
  // The texts shown and the answers to come are shared by all tests, so what earlier ones left is
  // cleared. Answers are used in the order they are queued.
  TDialogs::ShownTexts().clear();
  TDialogs::NextAnswers().push_back(QMessageBox::No);   // the first Escape: go on
  TDialogs::NextAnswers().push_back(QMessageBox::Yes);  // the second: stop
  for (int i = 0; i < 2; ++i) {
    QTimer::singleShot(300 + 300 * i, &w, [&w] {
      // Allocated with new because postEvent takes ownership and the event is deleted once
      // delivered.
      QKeyEvent* esc = new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QCoreApplication::postEvent(&w, esc);
    });
  }
  QElapsedTimer t;
  t.start();
  w.show();
  // Both conditions are needed: before the download starts, the count of downloads is zero as
  // well.
  EXPECT_TRUE(test::PumpUntil(
      [&] { return w.LastFetchResult().has_value() && w.Fetcher().Downloading() == 0; }));
  // Well under the 20 seconds the server would hold the request, so the end can only come from the
  // user's stop.
  EXPECT_LT(t.elapsed(), 10000);
  EXPECT_EQ(w.LastFetchResult(), TFetchCode::kFailed);
  EXPECT_EQ(TDialogs::ShownTexts(),
            QStringList({QStringLiteral("Interrompre le téléchargement ?"),
                         QStringLiteral("Interrompre le téléchargement ?")}));
  // The grids give way to the word that the download was stopped.
  EXPECT_FALSE(w.ForumPage(1).Panel()->isVisibleTo(&w));
  EXPECT_TRUE(w.ForumPage(1).NoticeText().startsWith(QStringLiteral("Téléchargement interrompu. ")))
      << w.ForumPage(1).NoticeText().toStdString();
  // A stopped board must leave nothing in the cache, or the next show would take it for a
  // downloaded one.
  EXPECT_FALSE(std::filesystem::exists(w.State().CacheDir + "22.htm"));
  // Lets the held request finish now, so that the server can end without waiting out the 20
  // seconds.
  server.Release();
}

// A box shown after a download must answer the user: Escape closes it. Here
// the cache folder cannot be made (a file stands in its place).
TEST_F(MainWindowTest, DownloadErrorBoxAnswersTheKeyboard) {
  test::WriteAll(dir_.file("Cache"), "a file where the cache folder goes");
  auto w = Open();
  QStringList seen;
  bool stuck = false;
  QElapsedTimer since;
  since.start();
  QTimer poll;
  // A modal box runs its own event loop and keeps the test's code waiting, so only a timer can
  // look at the box and press its keys.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    // Another text means another box, so the 3 seconds start again for it.
    if (seen.isEmpty() || seen.back() != box->text()) {
      seen << box->text();
      since.restart();
    }
    if (since.elapsed() > 3000) {  // Escape went nowhere
      stuck = true;
      // Closes the box by code, so that a box deaf to Escape fails the test instead of hanging it.
      box->done(0);
      return;
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &press);
    QCoreApplication::sendEvent(box, &release);
  });
  poll.start(50);
  w->show();
  w->Tree()->setCurrentItem(Node(w->Tree(), 2));
  Settle(*w);
  EXPECT_TRUE(test::PumpUntil([&] {
    return w->Fetcher().Downloading() == 0 && !seen.isEmpty() && !QApplication::activeModalWidget();
  }));
  poll.stop();
  EXPECT_FALSE(stuck);
  ASSERT_FALSE(seen.isEmpty());
  EXPECT_TRUE(seen[0].startsWith(QStringLiteral("Impossible de créer le fichier")))
      << seen[0].toStdString();
  EXPECT_TRUE(seen[0].contains(QStringLiteral("n'est pas un dossier"))) << seen[0].toStdString();
  EXPECT_EQ(w->LastFetchResult(), TFetchCode::kFailed);
}

// Settings that cannot be read are said so once and never written over;
// a save that fails at exit is said too.
TEST(MainWindowSettings, UnreadableOrUnsavableSettingsAreReported) {
  {
    // This file puts the window in local mode, so no download adds a box of its own to the count.
    TempDir dir;
    test::WriteAll(dir.file("local.txt"), "x");
    // A folder under the settings file's name: it exists, but cannot be read as a file.
    std::filesystem::create_directories(dir.file("QFB.ini"));
    TDialogs::ShownTexts().clear();
    // More answers than the one box expected, so that a second box would appear in the count.
    TDialogs::NextAnswers().assign(3, QMessageBox::Ok);
    {
      TfmMainQFB w(QString::fromStdString(dir.path()));
      w.show();
      test::PumpUntil([] { return !TDialogs::ShownTexts().isEmpty(); }, 5000);
    }
    // Counted after the window is destroyed, so this also shows that its end adds no second
    // message.
    ASSERT_EQ(TDialogs::ShownTexts().size(), 1);
    EXPECT_TRUE(TDialogs::ShownTexts()[0].contains(QStringLiteral("n'ont pas pu être lus")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("QFB.ini")));
  }
  {
    TempDir dir;
    test::WriteAll(dir.file("local.txt"), "x");
    TDialogs::ShownTexts().clear();
    TDialogs::NextAnswers().assign(3, QMessageBox::Ok);
    {
      TfmMainQFB w(QString::fromStdString(dir.path()));
      // Made once the window has read its settings, so only the save done at its destruction meets
      // the folder.
      std::filesystem::create_directories(dir.file("QFB.ini.tmp"));  // the save cannot be written
    }
    ASSERT_EQ(TDialogs::ShownTexts().size(), 1);
    EXPECT_TRUE(TDialogs::ShownTexts()[0].startsWith(
        QStringLiteral("Les paramètres n'ont pas pu être enregistrés")));
  }
  // Unused answers would otherwise be given to the boxes of later tests.
  TDialogs::NextAnswers().clear();
}

// The window is built and destroyed without being shown; its destruction writes the file. The
// whole content is compared, so order, defaults and line ends all count.
TEST(MainWindowSettings, AFirstRunWritesEverySettingInOrder) {
  TempDir dir;
  test::WriteAll(dir.file("local.txt"), "x");
  { TfmMainQFB w(QString::fromStdString(dir.path())); }
  std::string expected =
      "[GENERAL]\r\nkcVersion=v 1.00\r\nnNumForum=0\r\nnNbDiscPForum=50\r\nnNbMessPDisc=40\r\n"
      "lAffImg=1\r\nnMaxLHImg=200\r\nnTaillePolice=8\r\nnVerifMinutes=10\r\nnDelaiLu=2\r\n"
      "nTailleMaxArchive=500\r\n[URL]\r\n";
  const char* codes[] = {"9",  "22", "24", "25", "8",  "19", "6", "4", "35", "36",
                         "14", "33", "34", "37", "38", "5",  "7", "3", "17", "2"};
  // The index is the forum's number: cURL1=22 is forum 1, the "Critique photo" board of the tests
  // above.
  for (int i = 0; i < 20; ++i) expected += "cURL" + std::to_string(i) + "=" + codes[i] + "\r\n";
  expected += std::string("cPrefURL=") + kDefaultPrefURL + "\r\n";
  EXPECT_EQ(test::ReadAll(dir.file("QFB.ini")), expected);
}

TEST(WheelRouting, EachControlGetsItsStep) {
  QWidget page;
  QTableView grid(&page);
  QTreeWidget tree(&page);
  QScrollArea panel(&page);
  panel.setProperty("tag", -1);
  auto* inner = new QWidget;
  auto* label = new QLabel(QStringLiteral("texte"), inner);
  panel.setWidget(inner);
  QLabel other(&page);

  // Qt delivers the wheel to the viewport inside a scrolling widget, so the route has to find its
  // way back to the grid.
  EXPECT_EQ(RouteWheel(grid.viewport()).Action, TWheelAction::ScrollLine);
  EXPECT_EQ(RouteWheel(grid.viewport()).Target, &grid);
  EXPECT_EQ(RouteWheel(tree.viewport()).Action, TWheelAction::FocusTree);
  // The label lies two levels down, inside the panel's content, and the route still climbs to the
  // panel.
  EXPECT_EQ(RouteWheel(label).Action, TWheelAction::ScrollPage);
  EXPECT_EQ(RouteWheel(label).Target, &panel);
  EXPECT_EQ(RouteWheel(&other).Action, TWheelAction::PassOn);

  // Content of 5000 pixels in a panel of 200 gives the bar a range to move in; without one it
  // would stay at 0.
  inner->resize(100, 5000);
  panel.resize(100, 200);
  page.resize(300, 300);
  page.show();
  // -120 is one notch of a wheel turned towards the user, so the panel goes down by one page from
  // the top.
  ApplyWheelRoute(RouteWheel(label), -120);
  EXPECT_EQ(panel.verticalScrollBar()->value(), panel.verticalScrollBar()->pageStep());
}

TEST(SingleInstance, ASecondStartKnocksAndEnds) {
  // The process number keeps two runs of the tests at the same time from finding each other.
  const QString name = QStringLiteral("qfbtest-%1").arg(QCoreApplication::applicationPid());
  TSingleInstance first(name);
  // This call comes before the second start: the first must have found nobody for the name to be
  // its own.
  ASSERT_FALSE(first.AnotherIsRunning());
  TSingleInstance second(name);
  EXPECT_TRUE(second.AnotherIsRunning());
  // The knock reaches the first instance through the event loop, so it has to be pumped before the
  // count can change.
  test::PumpUntil([&] { return first.Knocks() > 0; }, 5000);
  EXPECT_EQ(first.Knocks(), 1);
}

}  // namespace
}  // namespace qfb
