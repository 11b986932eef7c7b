#pragma once
// A reader started, quit and started again on one folder, against the demo
// forum: the steps of the session tests.
#include <QApplication>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "demo/DemoFixture.h"
#include "support/TempDir.h"
#include "ui/Pump.h"
#include "ui/common/FetchRunner.h"
#include "ui/main/ForumPage.h"
#include "ui/main/MainWindow.h"

namespace qfb::test {

class TDemoSession : public ::testing::Test {
 protected:
  // forum: the one the sessions show (nNumForum of their QFB.ini).
  explicit TDemoSession(int forum) : Forum_(forum) {}

  // Shown on the demo forum's day, its forum's discussion open and nothing
  // left downloading.
  std::unique_ptr<TfmMainQFB> Start() {
    auto w = std::make_unique<TfmMainQFB>(QString::fromStdString(dir_.path()));
    const TDateTime today = gen::GenDayValue(demo_->Forum.Options().Today);
    w->Clock = [today] { return today; };
    w->resize(TfmMainQFB::kWidth, 800);
    w->show();
    EXPECT_TRUE(PumpUntil([&] {
      return w->State().CurrentForum == Forum_ &&
             w->ForumPage(Forum_).MessModel()->rowCount() > 0 && w->Fetcher().Downloading() == 0;
    })) << "the stored forum was not shown";
    return w;
  }
  static void Quit(std::unique_ptr<TfmMainQFB>& w) {
    w->findChild<QToolButton*>(QStringLiteral("btQuitter"))->click();
    QApplication::processEvents();
    w.reset();
  }
  // The demo forum's clock moves on: count new messages in a topic.
  void AddMessages(const std::string& topicId, int count) {
    auto res =
        demo_->Get("/forum/control/add?topic=" + topicId + "&count=" + std::to_string(count));
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
  }
  int RowOf(TfmMainQFB& w, const std::string& topicId) const {
    const auto& discs = w.State().Forums[Forum_]->Discs;
    for (size_t i = 0; i < discs.size(); ++i)
      if (discs[i]->TopicId == topicId) return static_cast<int>(i);
    return -1;
  }
  void Choose(TfmMainQFB& w, const std::string& topicId) const {
    const int row = RowOf(w, topicId);
    ASSERT_GE(row, 0);
    w.ForumPage(Forum_).DiscGrid()->selectRow(row);
    EXPECT_TRUE(PumpUntil([&] { return w.Fetcher().Downloading() == 0; }));
    ASSERT_EQ(w.CurrentDiscussion()->TopicId, topicId);
  }

  TempDir dir_;
  std::unique_ptr<RunningDemo> demo_;

 private:
  int Forum_;
};

}  // namespace qfb::test
