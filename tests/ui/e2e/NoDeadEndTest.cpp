// Against the demo forum, what a new user meets first: a forum that cannot
// be reached is said so and "Rafraîchir" brings it once it is up; a
// discussion stopped with Escape is asked for again by a click on its row;
// local mode reads its samples whatever address a demo run left behind.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "demo/DemoFixture.h"
#include "demo-forum/DemoCommand.h"
#include "settings/BigIniFile.h"
#include "support/TempDir.h"
#include "ui/Pump.h"
#include "ui/common/Dialogs.h"
#include "ui/common/FetchRunner.h"
#include "ui/main/ForumPage.h"
#include "ui/main/MainWindow.h"
#include "ui/main/MessagePanel.h"

namespace qfb {
namespace {

namespace fs = std::filesystem;

constexpr int kForum = 7;  // shown at start
constexpr int kPerBoard = 20;
constexpr int kPerTopic = 10;

demo::TDemoOptions Options() {
  demo::TDemoOptions o = test::DemoOptions(11);
  o.BoardSize = 40;
  o.TopicSize = 25;
  o.PerPageBoard = kPerBoard;
  o.PerPageTopic = kPerTopic;
  return o;
}

void WriteSettings(const test::TempDir& dir, const std::string& prefUrl) {
  test::WriteAll(dir.file("QFB.ini"), "[GENERAL]\r\nnNumForum=" + std::to_string(kForum) +
                                          "\r\nnNbDiscPForum=" + std::to_string(kPerBoard) +
                                          "\r\nnNbMessPDisc=" + std::to_string(kPerTopic) +
                                          "\r\n[URL]\r\ncPrefURL=" + prefUrl + "\r\n");
}

// The window on its stored forum, once the first downloads are over.
std::unique_ptr<TfmMainQFB> Start(const test::TempDir& dir) {
  auto w = std::make_unique<TfmMainQFB>(QString::fromStdString(dir.path()));
  w->resize(TfmMainQFB::kWidth, 800);
  w->show();
  EXPECT_TRUE(test::PumpUntil([&] {
    return w->State().CurrentForum == kForum && w->LastFetchResult().has_value() &&
           w->Fetcher().Downloading() == 0;
  }));
  return w;
}

TEST(NoDeadEnd, AForumThatIsDownIsSaidAndRefreshShowsItOnceUp) {
  test::TempDir dir;
  int port = 0;
  std::string prefUrl;
  {
    test::RunningDemo gone(Options());  // a free port, closed again
    ASSERT_GT(gone.Port, 0);
    port = gone.Port;
    prefUrl = gone.Forum.PrefUrl();
  }
  WriteSettings(dir, prefUrl);
  auto w = Start(dir);
  TForumPage& fp = w->ForumPage(kForum);
  const QString said = fp.NoticeText();
  EXPECT_TRUE(said.startsWith(QStringLiteral("Le forum n'a pas pu être joint : ")))
      << said.toStdString();
  EXPECT_TRUE(said.endsWith(QStringLiteral("« Rafraîchir » pour réessayer.")))
      << said.toStdString();
  EXPECT_EQ(fp.DiscModel()->rowCount(), 0);

  test::RunningDemo up(Options(), port);
  ASSERT_EQ(up.Port, port);
  w->btRafraichirClick();
  EXPECT_TRUE(test::PumpUntil([&] { return w->Fetcher().Downloading() == 0; }));
  EXPECT_EQ(fp.DiscModel()->rowCount(), 40);
  EXPECT_GT(fp.MessModel()->rowCount(), 0);
  EXPECT_TRUE(fp.NoticeText().isEmpty()) << fp.NoticeText().toStdString();
  EXPECT_TRUE(fp.MessPanel()->isVisibleTo(w.get()));
}

TEST(NoDeadEnd, AStoppedDiscussionIsAskedForAgainByAClickOnItsRow) {
  demo::TDemoOptions o = Options();
  // One discussion, not the first shown, trickles in.
  int slow = 0;
  {
    demo::DemoForum probe(o);
    slow = probe.Board(kForum)->Forum.Discs[3].TopicId;
  }
  demo::TFaultRule rule;
  std::string error;
  ASSERT_TRUE(demo::ParseFaultRule("topic," + std::to_string(slow) + "\\.=drip", rule, error))
      << error;
  o.Faults.push_back(rule);
  o.DripBytes = 2048;
  o.DripIntervalMs = 30;
  test::RunningDemo demo(o);
  ASSERT_GT(demo.Port, 0);
  test::TempDir dir;
  WriteSettings(dir, demo.Forum.PrefUrl());
  auto w = Start(dir);
  TForumPage& fp = w->ForumPage(kForum);
  ASSERT_EQ(fp.DiscModel()->rowCount(), 40);
  int row = -1;
  const auto& discs = w->State().Forums[kForum]->Discs;
  for (size_t i = 0; i < discs.size(); ++i)
    if (discs[i]->TopicId == std::to_string(slow)) row = static_cast<int>(i);
  ASSERT_GE(row, 0);
  ASSERT_NE(w->CurrentDiscussion(), discs[static_cast<size_t>(row)].get());

  // Escape, and "Oui" to "Interrompre le téléchargement ?".
  TDialogs::ShownTexts().clear();
  TDialogs::NextAnswers().push_back(QMessageBox::Yes);
  bool pressedDuringDownload = false;
  QTimer::singleShot(300, w.get(), [&] {
    pressedDuringDownload = w->Fetcher().Downloading() > 0;
    QCoreApplication::postEvent(w.get(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  });
  fp.DiscGrid()->selectRow(row);
  EXPECT_TRUE(test::PumpUntil(
      [&] { return pressedDuringDownload && w->Fetcher().Downloading() == 0; }, 10000));
  ASSERT_TRUE(pressedDuringDownload) << "the discussion came too fast for the test";
  EXPECT_TRUE(TDialogs::NextAnswers().empty()) << "Escape was not seen";
  EXPECT_EQ(w->LastFetchResult(), TFetchCode::kFailed);
  EXPECT_TRUE(fp.NoticeText().startsWith(QStringLiteral("Téléchargement interrompu. ")))
      << fp.NoticeText().toStdString();
  EXPECT_FALSE(fp.MessPanel()->isVisibleTo(w.get()));
  EXPECT_EQ(fp.CurrentDiscRow(), row + 1);

  // The same row, clicked again: asked for, and shown this time.
  const QModelIndex index = fp.DiscGrid()->model()->index(row, 0);
  QTest::mouseClick(fp.DiscGrid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    fp.DiscGrid()->visualRect(index).center());
  EXPECT_TRUE(test::PumpUntil([&] {
    return w->Fetcher().Downloading() == 0 && fp.MessModel()->rowCount() > 0 &&
           fp.MessModel()->Discussion() == discs[static_cast<size_t>(row)].get();
  })) << "the click on the same row asked nothing";
  EXPECT_TRUE(fp.NoticeText().isEmpty()) << fp.NoticeText().toStdString();
  EXPECT_TRUE(fp.MessPanel()->isVisibleTo(w.get()));
  TDialogs::NextAnswers().clear();
  TDialogs::ShownTexts().clear();
}

// A demo run leaves its loopback address in QFB.ini; local mode reads its
// samples all the same, and leaves the address as it found it.
TEST(NoDeadEnd, LocalModeReadsTheSamplesWhateverTheStoredAddress) {
  test::TempDir dir;
  test::WriteAll(dir.file("local.txt"), "x");
  fs::copy(QFB_LOCAL_SAMPLES, dir.path() + "Local", fs::copy_options::recursive);
  const std::string loopback = "http://127.0.0.1:9/forum/";
  WriteSettings(dir, loopback);
  {
    auto w = Start(dir);
    ASSERT_FALSE(w->State().Online);
    TForumPage& fp = w->ForumPage(kForum);
    EXPECT_GE(fp.DiscModel()->rowCount(), 2);
    EXPECT_GE(fp.MessModel()->rowCount(), 2);
    EXPECT_TRUE(fp.NoticeText().isEmpty()) << fp.NoticeText().toStdString();
  }
  TBigIniFile ini(dir.file("QFB.ini"));
  EXPECT_EQ(ini.ReadString("URL", "cPrefURL", ""), loopback);
}

}  // namespace
}  // namespace qfb
