#pragma once
// A reading session with no window, against the demo forum: what it says by
// its signals is kept in order, as the views would hear it.
#include <gtest/gtest.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "demo/DemoFixture.h"
#include "forumgen/ForumGen.h"
#include "session/PageRunner.h"
#include "session/ReadingSession.h"
#include "settings/MainState.h"
#include "support/TempDir.h"
#include "ui/Pump.h"

namespace qfb::test {

class TSessionFixture : public ::testing::Test {
 protected:
  static constexpr int kForum = 7;  // code 4
  static constexpr int kOther = 2;
  static constexpr int kPerBoard = 20;

  static demo::TDemoOptions SmallForum() {
    demo::TDemoOptions o = DemoOptions(5);
    o.BoardSize = 40;
    o.TopicSize = 12;
    o.PerPageBoard = kPerBoard;
    o.PerPageTopic = 10;
    return o;
  }
  void StartDemo(demo::TDemoOptions o, int port = 0) {
    demo_.reset();
    demo_ = std::make_unique<RunningDemo>(std::move(o), port);
    ASSERT_GT(demo_->Port, 0);
  }
  // A session on the test's folder. The first one writes its QFB.ini with
  // general (more lines of [GENERAL]); the next ones read what the last saved.
  void Open(const std::string& general = "nDelaiLu=0\r\n") {
    Close();
    if (folder_.empty()) folder_ = dir_.path();
    if (!std::filesystem::exists(folder_ + "QFB.ini"))
      WriteAll(folder_ + "QFB.ini", "[GENERAL]\r\nnNbDiscPForum=" + std::to_string(kPerBoard) +
                                        "\r\nnNbMessPDisc=10\r\nlAffImg=0\r\n" + general +
                                        "[URL]\r\ncPrefURL=" + demo_->Forum.PrefUrl() + "\r\n");
    state_ = std::make_unique<TMainState>(folder_);
    runner_ = std::make_unique<TPageRunner>(*state_, nullptr);
    session_ = std::make_unique<TReadingSession>(*state_, *runner_);
    const TDateTime today = gen::GenDayValue(demo_->Forum.Options().Today);
    session_->Clock = [today] { return today; };
    Listen();
  }
  // The session ends as the program's does: the open discussion left and
  // the settings saved.
  void Close() {
    if (!session_) return;
    session_->LeaveDiscussion();
    state_->SaveAtExit(state_->CurrentForum);
    session_.reset();
    runner_.reset();
    state_->Archive->Stop(3000);
    state_.reset();
  }
  void TearDown() override { Close(); }
  // The next sessions' folder: a fresh one under the test's.
  void UseFolder(const std::string& name) {
    folder_ = dir_.file(name) + "/";
    std::filesystem::create_directories(folder_);
  }

  bool Settle() {
    return PumpUntil([&] { return runner_->Downloading() == 0; });
  }
  void Show(int forum) {
    session_->ShowForum(forum);
    ASSERT_TRUE(Settle());
  }
  TEnrForum& Forum(int f) { return *state_->Forums[f]; }
  int RowOf(int f, const std::string& topicId) {
    const auto& discs = Forum(f).Discs;
    for (size_t i = 0; i < discs.size(); ++i)
      if (discs[i]->TopicId == topicId) return static_cast<int>(i) + 1;
    return 0;
  }
  void OpenTopic(int f, const std::string& topicId) {
    const int row = RowOf(f, topicId);
    ASSERT_GT(row, 0) << topicId;
    session_->OpenDiscussion(row);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(session_->CurrentDiscussion()->TopicId, topicId);
  }
  // The demo forum's clock moves on: count new messages in a topic.
  void AddMessages(const std::string& topicId, int count) {
    auto res =
        demo_->Get("/forum/control/add?topic=" + topicId + "&count=" + std::to_string(count));
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
  }
  // The forum's board asked for anew, as Rafraîchir does.
  void Refresh(int forum) {
    if (session_->CurrentForum() != forum) Show(forum);
    ASSERT_TRUE(session_->Refresh());
    ASSERT_TRUE(Settle());
  }
  std::vector<std::string> NewTopics(int f) const {
    std::vector<std::string> out;
    for (const TEnrDisc* d : session_->News(f)) out.push_back(d->TopicId);
    return out;
  }

  // What the session said, one line per signal.
  std::vector<std::string> Said;

  TempDir dir_;
  std::string folder_;
  std::unique_ptr<RunningDemo> demo_;
  std::unique_ptr<TMainState> state_;
  std::unique_ptr<TPageRunner> runner_;
  std::unique_ptr<TReadingSession> session_;

 private:
  void Listen() {
    TReadingSession* s = session_.get();
    const auto say = [this](std::string line) { Said.push_back(std::move(line)); };
    const auto n = [](int i) { return std::to_string(i); };
    QObject::connect(s, &TReadingSession::BoardDone, s,
                     [=](int f, const TFetchResult&, bool shown, bool) {
                       say("board " + n(f) + (shown ? " shown" : " failed"));
                     });
    QObject::connect(
        s, &TReadingSession::DiscussionShown, s, [=](int f, TEnrDisc* d, const QString& note) {
          say("discussion " + n(f) + " " + d->TopicId + (note.isEmpty() ? "" : " copy"));
        });
    QObject::connect(s, &TReadingSession::DiscussionFailed, s,
                     [=](int f, const TEnrDisc* d, const TFetchResult&, bool) {
                       say("discussion " + n(f) + " " + d->TopicId + " failed");
                     });
    QObject::connect(s, &TReadingSession::RowChosen, s,
                     [=](int f, int row) { say("row " + n(f) + " " + n(row)); });
    QObject::connect(s, &TReadingSession::ForumChosen, s, [=](int f) { say("forum " + n(f)); });
    QObject::connect(s, &TReadingSession::FollowedNews, s,
                     [=](const QString&, const QString&, int f, const QString& topicId) {
                       say("notified " + n(f) + " " + topicId.toStdString());
                     });
  }
};

}  // namespace qfb::test
