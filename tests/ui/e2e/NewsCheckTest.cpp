// What is new without a click: every forum checked in the background at
// start, the counts in the tree, and N to read on; against the demo forum.
#include <QApplication>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "demo/DemoFixture.h"
#include "forum/Catalogue.h"
#include "support/TempDir.h"
#include "ui/Pump.h"
#include "ui/common/Dialogs.h"
#include "ui/common/FetchRunner.h"
#include "ui/main/ForumCheck.h"
#include "ui/main/ForumPage.h"
#include "ui/main/MainWindow.h"

namespace qfb {
namespace {

constexpr int kForum = 7;  // shown at start
// Forums whose discussions get new messages while the reader is closed.
const std::set<int> kMoved = {2, 5, 11};

class NewsCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    TDialogs::NextAnswers().clear();
    demo::TDemoOptions o = test::DemoOptions(5);
    o.BoardSize = 30;
    o.TopicSize = 6;
    o.PerPageBoard = 20;
    o.PerPageTopic = 10;
    demo_ = std::make_unique<test::RunningDemo>(o);
    ASSERT_GT(demo_->Port, 0);
    test::WriteAll(dir_.file("QFB.ini"), "[GENERAL]\r\nnNumForum=" + std::to_string(kForum) +
                                             "\r\nnNbDiscPForum=20\r\nnNbMessPDisc=10\r\n"
                                             "lAffImg=0\r\n[URL]\r\ncPrefURL=" +
                                             demo_->Forum.PrefUrl() + "\r\n");
  }

  std::unique_ptr<TfmMainQFB> Start() {
    auto w = std::make_unique<TfmMainQFB>(QString::fromStdString(dir_.path()));
    const TDateTime today = gen::GenDayValue(demo_->Forum.Options().Today);
    w->Clock = [today] { return today; };
    w->show();
    EXPECT_TRUE(test::PumpUntil([&] {
      return w->State().CurrentForum == kForum && w->ForumPage(kForum).MessModel()->rowCount() > 0;
    }));
    return w;
  }
  static QTreeWidgetItem* Node(TfmMainQFB& w, int forum) {
    for (QTreeWidgetItemIterator it(w.Tree()); *it; ++it)
      if ((*it)->data(0, Qt::UserRole).toInt() == forum) return *it;
    return nullptr;
  }
  // Every forum's node says when it was last checked.
  static bool AllChecked(TfmMainQFB& w) {
    for (int f = 0; f < kForumCount; ++f)
      if (!Node(w, f) || Node(w, f)->toolTip(0).isEmpty()) return false;
    return true;
  }
  int MovedTopic(int forum) { return demo_->Forum.Board(forum)->Forum.Discs[3].TopicId; }

  test::TempDir dir_;
  std::unique_ptr<test::RunningDemo> demo_;
};

TEST_F(NewsCheck, EveryForumIsCheckedAtStartAndNReadsOn) {
  // First session: the checks set every forum's baseline; nothing counts.
  auto w = Start();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(test::PumpUntil([&] { return AllChecked(*w); }, 15000));
  for (int f = 0; f < kForumCount; ++f) {
    EXPECT_FALSE(Node(*w, f)->text(0).contains(QStringLiteral("nouvelle"))) << f;
    EXPECT_FALSE(Node(*w, f)->font(0).bold()) << f;
  }
  EXPECT_TRUE(Node(*w, 0)->toolTip(0).startsWith(QStringLiteral("Dernière vérification : ")));
  w->findChild<QToolButton*>(QStringLiteral("btQuitter"))->click();
  QApplication::processEvents();
  w.reset();

  std::map<int, std::string> moved;
  for (int f : kMoved) moved[f] = std::to_string(MovedTopic(f));
  for (int f : kMoved) {
    auto res = demo_->Get("/forum/control/add?topic=" + moved[f] + "&count=2");
    ASSERT_TRUE(res && res->status == 200);
  }

  // Next start, no input: the three forums show their counts, in bold.
  w = Start();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(test::PumpUntil(
      [&] {
        for (int f : kMoved)
          if (!Node(*w, f)->text(0).endsWith(QStringLiteral("(1 nouvelle)"))) return false;
        return AllChecked(*w);
      },
      15000));
  for (int f = 0; f < kForumCount; ++f) {
    EXPECT_EQ(Node(*w, f)->font(0).bold(), kMoved.count(f) == 1) << f;
    if (!kMoved.count(f)) {
      EXPECT_FALSE(Node(*w, f)->text(0).contains(QStringLiteral("nouvelle"))) << f;
    }
  }
  // The forum on show was not refilled nor moved to another discussion.
  EXPECT_EQ(w->State().CurrentForum, kForum);

  // A second round: nothing changed, every board answers "not modified".
  int unchanged = 0, ended = 0;
  QObject::connect(&w->Check(), &TForumCheck::Checked,
                   [&](const std::shared_ptr<TCheckedBoard>& b) { unchanged += b->Unchanged; });
  QObject::connect(&w->Check(), &TForumCheck::RoundEnded, [&] { ++ended; });
  test::PumpUntil([&] { return !w->Check().Running(); }, 15000);
  w->Check().CheckNow();
  ASSERT_TRUE(test::PumpUntil([&] { return ended > 0; }, 15000));
  EXPECT_EQ(unchanged, kForumCount);
  for (int f : kMoved) EXPECT_TRUE(Node(*w, f)->text(0).endsWith(QStringLiteral("(1 nouvelle)")));

  // N: nothing new here, so on to a moved forum at its first new message;
  // each N to the next; once all were read, N says so.
  std::set<int> visited;
  for (int step = 0; step < 3; ++step) {
    QTest::keyClick(w.get(), Qt::Key_N);
    ASSERT_TRUE(test::PumpUntil([&] {
      const int f = w->State().CurrentForum;
      return kMoved.count(f) == 1 && !visited.count(f) && w->Fetcher().Downloading() == 0 &&
             w->CurrentDiscussion() && w->CurrentDiscussion()->TopicId == moved[f] &&
             w->ForumPage(f).MessModel()->rowCount() > 0;
    })) << step;
    const int f = w->State().CurrentForum;
    visited.insert(f);
    const int messages = w->ForumPage(f).MessModel()->rowCount();
    EXPECT_EQ(w->ForumPage(f).CurrentMessRow(), messages - 1);  // the first of the two added
  }
  const int last = w->State().CurrentForum;
  QTest::keyClick(w.get(), Qt::Key_N);
  test::PumpUntil([&] { return w->Fetcher().Downloading() == 0; });
  EXPECT_EQ(w->statusBar()->currentMessage(), QStringLiteral("Aucun nouveau message"));
  EXPECT_EQ(w->State().CurrentForum, last);
  EXPECT_EQ(w->CurrentDiscussion()->TopicId, moved[last]);
}

}  // namespace
}  // namespace qfb
