// What a run that ended without clearing its cache (a crash, a kill) left in
// Cache/ is used only when the board agrees with it; against the demo forum.
#include <QApplication>
#include <QToolButton>
#include <gtest/gtest.h>
#include <filesystem>
#include <memory>
#include <string>

#include "demo/DemoFixture.h"
#include "net/Cache.h"
#include "support/TempDir.h"
#include "ui/Pump.h"
#include "ui/common/Dialogs.h"
#include "ui/common/FetchRunner.h"
#include "ui/main/ForumPage.h"
#include "ui/main/MainWindow.h"

namespace qfb {
namespace {

constexpr int kForum = 7;

class StaleCache : public ::testing::Test {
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
                                             "lAffImg=0\r\nnVerifMinutes=0\r\n[URL]\r\ncPrefURL=" +
                                             demo_->Forum.PrefUrl() + "\r\n");
  }

  // The reader started, its first discussion shown.
  std::unique_ptr<TfmMainQFB> Start() {
    auto w = std::make_unique<TfmMainQFB>(QString::fromStdString(dir_.path()));
    const TDateTime today = gen::GenDayValue(demo_->Forum.Options().Today);
    w->Clock = [today] { return today; };
    w->show();
    EXPECT_TRUE(test::PumpUntil([&] {
      return w->State().CurrentForum == kForum && w->Fetcher().Downloading() == 0 &&
             w->CurrentDiscussion() && !w->CurrentDiscussion()->Messages.empty();
    }));
    return w;
  }

  static void Quit(std::unique_ptr<TfmMainQFB>& w) {
    w->findChild<QToolButton*>(QStringLiteral("btQuitter"))->click();
    QApplication::processEvents();
    w.reset();
  }

  test::TempDir dir_;
  std::unique_ptr<test::RunningDemo> demo_;
};

// A first run shows a discussion; the copy it cached is put back after its
// exit, as a kill would have left it, then spoilt in turn by new messages on
// the forum and by garbage: each next start shows the discussion as the
// forum has it.
TEST_F(StaleCache, ACopyLeftBehindIsUsedOnlyWhenTheBoardAgrees) {
  auto w = Start();
  if (HasFatalFailure()) return;
  const std::string topic = w->CurrentDiscussion()->TopicId;
  std::size_t count = w->CurrentDiscussion()->Messages.size();
  const std::string code = w->State().Forums[kForum]->Code;
  const std::string cached =
      CacheFileName(w->State().CacheDir, TPageKind::kTopic, code, topic, 0, 0);
  const std::string copy = test::ReadAll(cached);
  ASSERT_FALSE(copy.empty());
  Quit(w);

  struct Case {
    const char* name;
    std::string leftBehind;
    int added;
  };
  for (const Case& c : {Case{"current copy", copy, 0}, Case{"older than the board", copy, 3},
                        Case{"garbage", std::string(5000, '\x01'), 0}}) {
    SCOPED_TRACE(c.name);
    if (c.added > 0) {
      auto res =
          demo_->Get("/forum/control/add?topic=" + topic + "&count=" + std::to_string(c.added));
      ASSERT_TRUE(res && res->status == 200);
    }
    std::filesystem::create_directories(std::filesystem::path(cached).parent_path());
    test::WriteAll(cached, c.leftBehind);
    const std::size_t want = count + static_cast<std::size_t>(c.added);
    w = Start();
    if (HasFatalFailure()) return;
    ASSERT_EQ(w->CurrentDiscussion()->TopicId, topic);
    EXPECT_EQ(w->CurrentDiscussion()->Messages.size(), want);
    EXPECT_EQ(w->ForumPage(kForum).MessModel()->rowCount(), static_cast<int>(want));
    Quit(w);
    count = want;
  }
}

}  // namespace
}  // namespace qfb
