// The main window never leaves the user guessing: a board or discussion that
// cannot be had is said where it would be, and the same click or
// "Rafraîchir" asks for it again; a refresh acts on the forum shown; local
// mode says why it has nothing to refresh; quitting saves the settings first.
#include <QApplication>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "ui/TreeNode.h"
#include "forum/Catalogue.h"
#include "support/ForumSite.h"
#include "support/TempDir.h"
#include "ui/Pump.h"
#include "ui/common/Notice.h"
#include "ui/controls/ExpColPanel.h"
#include "ui/main/ForumPage.h"
#include "ui/main/MainWindow.h"
#include "ui/main/MessagePanel.h"
#include "ui/common/FetchRunner.h"
#include "ui/common/QtText.h"

namespace qfb {
namespace {

// The window's downloads end by a signal: the test waits for them, as the
// user does.
void Settle(TfmMainQFB& w) {
  EXPECT_TRUE(test::PumpUntil([&] { return w.Fetcher().Downloading() == 0; }));
}

using test::TempDir;

using test::Node;

constexpr int kCritique = 1;      // forum index, code 22
constexpr int kCritiqueNode = 2;  // its node in the tree
constexpr int kHeadingNode = 19;  // "L'agora"

// Forum 1: a board of one site page of 3 discussions, each a topic of 4
// messages; the board or the topics can be made to answer 404.
class FailureNotice : public ::testing::Test {
 protected:
  void SetUp() override {
    HealBoard();
    HealTopics();
    server_.Start();
    test::WriteAll(dir_.file("QFB.ini"), "[URL]\r\ncPrefURL=" + site_.PrefURL() +
                                             "\r\n[GENERAL]\r\nnNbDiscPForum=3\r\nnNumForum=1\r\n"
                                             "nVerifMinutes=0\r\n");  // only the clicks ask
  }
  void HealBoard() { site_.SetBoard("22", {test::BoardPage(site_.PrefURL(), "22", 1, 1, 3)}); }
  void BreakBoard() { site_.SetBoard("22", {}); }
  void SetTopics(bool whole) {
    for (int n = 1; n <= 3; ++n) {
      const std::string id = "22" + std::to_string(100 + n);
      if (whole)
        site_.SetTopic(id, {test::TopicPage(site_.PrefURL(), id, 1, 1, 1, 4)});
      else
        site_.SetTopic(id, {});
    }
  }
  void HealTopics() { SetTopics(true); }
  void BreakTopics() { SetTopics(false); }

  // The window shown on forum 1, its first download over.
  std::unique_ptr<TfmMainQFB> Show() {
    auto w = std::make_unique<TfmMainQFB>(QString::fromStdString(dir_.path()));
    w->resize(TfmMainQFB::kWidth, 700);
    w->show();
    EXPECT_TRUE(test::PumpUntil([&] {
      return w->State().CurrentForum == kCritique && w->LastFetchResult().has_value() &&
             w->Fetcher().Downloading() == 0;
    }));
    return w;
  }
  size_t BoardRequests() const {
    size_t n = 0;
    for (const auto& p : site_.PagePaths()) n += p.find("board,22.") != std::string::npos;
    return n;
  }

  TempDir dir_;
  test::LoopbackServer server_;
  test::ForumSite site_{server_, 3, 40};
};

TEST_F(FailureNotice, ABoardThatCannotBeHadIsSaidAndRefreshAsksForItAgain) {
  BreakBoard();
  auto w = Show();
  TForumPage& fp = w->ForumPage(kCritique);
  const QString said = fp.NoticeText();
  EXPECT_TRUE(said.startsWith(QStringLiteral("Le forum n'a pas pu être joint : ")))
      << said.toStdString();
  EXPECT_TRUE(said.endsWith(QStringLiteral("« Rafraîchir » pour réessayer.")))
      << said.toStdString();
  EXPECT_TRUE(fp.BoardNotice()->isVisibleTo(w.get()));
  EXPECT_FALSE(fp.Panel()->isVisibleTo(w.get()));
  EXPECT_EQ(w->Tree()->currentItem()->text(0), QStringLiteral("Critique photo (0)"));

  HealBoard();
  w->btRafraichirClick();
  Settle(*w);
  EXPECT_EQ(fp.DiscModel()->rowCount(), 3);
  EXPECT_TRUE(fp.NoticeText().isEmpty());
  EXPECT_FALSE(fp.BoardNotice()->isVisibleTo(w.get()));
  EXPECT_TRUE(fp.Panel()->isVisibleTo(w.get()));
  EXPECT_TRUE(fp.MessPanel()->isVisibleTo(w.get()));
  EXPECT_EQ(fp.MessModel()->rowCount(), 4);

  // Failing again later is said again.
  BreakBoard();
  w->btRafraichirClick();
  Settle(*w);
  EXPECT_TRUE(fp.NoticeText().startsWith(QStringLiteral("Le forum n'a pas pu")))
      << fp.NoticeText().toStdString();
}

TEST_F(FailureNotice, AClickOnTheForumAgainAsksForItsBoardAgain) {
  BreakBoard();
  auto w = Show();
  TForumPage& fp = w->ForumPage(kCritique);
  ASSERT_FALSE(fp.NoticeText().isEmpty());
  HealBoard();
  QTreeWidgetItem* node = Node(w->Tree(), kCritiqueNode);
  ASSERT_EQ(w->Tree()->currentItem(), node);
  const size_t before = BoardRequests();
  QTest::mouseClick(w->Tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    w->Tree()->visualItemRect(node).center());
  EXPECT_TRUE(test::PumpUntil([&] { return fp.DiscModel()->rowCount() == 3; }, 5000))
      << "the click on the forum asked nothing";
  EXPECT_TRUE(fp.NoticeText().isEmpty());
  // A forum shown is not asked for again by a click.
  QTest::mouseClick(w->Tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    w->Tree()->visualItemRect(node).center());
  QApplication::processEvents();
  EXPECT_EQ(BoardRequests(), before + 1);
}

TEST_F(FailureNotice, ADiscussionThatCannotBeHadIsAskedForAgainByAClickOnItsRow) {
  BreakTopics();
  auto w = Show();
  TForumPage& fp = w->ForumPage(kCritique);
  ASSERT_EQ(fp.DiscModel()->rowCount(), 3);
  const QString said = fp.NoticeText();
  EXPECT_TRUE(said.startsWith(QStringLiteral("La discussion n'a pas pu être téléchargée : ")))
      << said.toStdString();
  EXPECT_TRUE(fp.TopicNotice()->isVisibleTo(w.get()));
  EXPECT_FALSE(fp.MessPanel()->isVisibleTo(w.get()));
  EXPECT_TRUE(fp.Panel()->isVisibleTo(w.get()));  // the board is there

  HealTopics();
  const int row = fp.CurrentDiscRow();
  ASSERT_GE(row, 1);
  const QModelIndex index = fp.DiscGrid()->model()->index(row - 1, 0);
  QTest::mouseClick(fp.DiscGrid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    fp.DiscGrid()->visualRect(index).center());
  EXPECT_TRUE(test::PumpUntil([&] { return fp.MessModel()->rowCount() == 4; }, 5000))
      << "the click on the same row asked nothing";
  EXPECT_EQ(fp.CurrentDiscRow(), row);
  EXPECT_TRUE(fp.NoticeText().isEmpty());
  EXPECT_TRUE(fp.MessPanel()->isVisibleTo(w.get()));
  EXPECT_TRUE(fp.MessGrid()->isVisibleTo(w.get()));
}

// The click that chooses a failing discussion asks for it once, not once
// more when its button comes up.
TEST_F(FailureNotice, ChoosingAFailingDiscussionAsksForItOnce) {
  auto w = Show();
  TForumPage& fp = w->ForumPage(kCritique);
  ASSERT_EQ(fp.DiscModel()->rowCount(), 3);
  const int row = fp.CurrentDiscRow() == 1 ? 2 : 1;
  const std::string id = w->State().Forums[kCritique]->Discs[static_cast<size_t>(row - 1)]->TopicId;
  site_.SetTopic(id, {});
  auto asked = [&] {
    size_t n = 0;
    for (const auto& p : site_.PagePaths()) n += p.find("topic," + id + ".") != std::string::npos;
    return n;
  };
  const QModelIndex index = fp.DiscGrid()->model()->index(row - 1, 0);
  QTest::mouseClick(fp.DiscGrid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    fp.DiscGrid()->visualRect(index).center());
  test::PumpUntil([&] { return w->Fetcher().Downloading() == 0 && !fp.NoticeText().isEmpty(); },
                  5000);
  test::PumpUntil([] { return false; }, 200);
  EXPECT_EQ(fp.CurrentDiscRow(), row);
  EXPECT_FALSE(fp.NoticeText().isEmpty());
  EXPECT_EQ(asked(), 1u);
}

TEST_F(FailureNotice, ChoosingAFailingForumAsksForItOnce) {
  auto w = Show();
  // Forum 0 has no board on the site.
  const std::string code = DefaultForumCode(0);
  auto asked = [&] {
    size_t n = 0;
    for (const auto& p : site_.PagePaths()) n += p.find("board," + code + ".") != std::string::npos;
    return n;
  };
  QTreeWidgetItem* node = Node(w->Tree(), 1);
  QTest::mouseClick(w->Tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    w->Tree()->visualItemRect(node).center());
  test::PumpUntil([&] { return !w->ForumPage(0).NoticeText().isEmpty(); }, 5000);
  test::PumpUntil([] { return false; }, 200);
  EXPECT_EQ(w->State().CurrentForum, 0);
  EXPECT_EQ(asked(), 1u);
}

TEST_F(FailureNotice, RefreshAfterAClickOnAHeadingActsOnTheForumShown) {
  auto w = Show();
  ASSERT_EQ(w->ForumPage(kCritique).DiscModel()->rowCount(), 3);
  QTreeWidgetItem* heading = Node(w->Tree(), kHeadingNode);
  const QString headingText = heading->text(0);
  w->Tree()->setCurrentItem(heading);
  Settle(*w);
  const size_t before = BoardRequests();
  w->btRafraichirClick();
  Settle(*w);
  EXPECT_EQ(BoardRequests(), before + 1);
  EXPECT_EQ(heading->text(0), headingText);
  EXPECT_EQ(Node(w->Tree(), kCritiqueNode)->text(0), QStringLiteral("Critique photo (3)"));
  EXPECT_EQ(w->windowTitle(), QStringLiteral("QFB - News Lumivore - Critique photo (3)"));
  EXPECT_EQ(w->State().CurrentForum, kCritique);
}

TEST_F(FailureNotice, QuittingSavesTheSettingsBeforeTheWindowGoes) {
  auto w = Show();
  std::filesystem::remove(dir_.file("QFB.ini"));
  w->close();
  EXPECT_FALSE(w->isVisible());
  // Written at close, not when the window object goes.
  EXPECT_NE(test::ReadAll(dir_.file("QFB.ini")).find("kcVersion=v 1.00"), std::string::npos);
  EXPECT_NE(test::ReadAll(dir_.file("QFB.ini")).find("nNumForum=1"), std::string::npos);
}

TEST(LocalRefresh, SaysThereIsNothingToRefresh) {
  TempDir dir;
  test::WriteAll(dir.file("local.txt"), "x");
  TfmMainQFB w(QString::fromStdString(dir.path()));
  w.btRafraichirClick();
  ASSERT_NE(w.findChild<QStatusBar*>(), nullptr);
  const QString said = w.statusBar()->currentMessage();
  EXPECT_TRUE(said.startsWith(QStringLiteral("Mode local"))) << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("exemple"))) << said.toStdString();
}

}  // namespace
}  // namespace qfb
