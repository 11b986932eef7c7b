// The background check against hostile boards: it reads no more than a
// first page can be, and a forum that failed is asked again later and later.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include "demo/DemoFixture.h"
#include "forum/Catalogue.h"
#include "settings/MainState.h"
#include "support/TempDir.h"
#include "ui/Pump.h"
#include "ui/main/ForumCheck.h"

namespace qfb {
namespace {

// Bytes this process has written so far (the "wchar" line of /proc/self/io).
std::int64_t BytesWritten() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::int64_t value = 0;
  while (io >> key >> value)
    if (key == "wchar:") return value;
  return -1;
}

class ForumCheckRounds : public ::testing::Test {
 protected:
  void Serve(demo::TFaultMode mode, const std::string& pattern, int port = 0) {
    demo_.reset();
    demo::TDemoOptions o = test::DemoOptions(5);
    o.BoardSize = 30;
    o.PerPageBoard = 20;
    if (!pattern.empty()) o.Faults.push_back({pattern, std::regex(pattern), mode});
    demo_ = std::make_unique<test::RunningDemo>(o, port);
    ASSERT_GT(demo_->Port, 0);
    test::WriteAll(dir_.file("QFB.ini"), "[GENERAL]\r\nnNbDiscPForum=20\r\n[URL]\r\ncPrefURL=" +
                                             demo_->Forum.PrefUrl() + "\r\n");
  }

  // One round from CheckNow (or already started) to its end: the reasons of
  // the forums that were asked, by forum.
  std::map<int, std::string> Round(TForumCheck& check, bool start = true) {
    std::map<int, std::string> seen;
    bool ended = false;
    auto c1 = QObject::connect(&check, &TForumCheck::Checked,
                               [&](const std::shared_ptr<TCheckedBoard>& b) {
                                 seen[b->Forum] = b->Ok ? "ok" : b->Reason;
                               });
    auto c2 = QObject::connect(&check, &TForumCheck::RoundEnded, [&] { ended = true; });
    if (start) check.CheckNow();
    EXPECT_TRUE(test::PumpUntil([&] { return ended; }, 60000));
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    return seen;
  }

  test::TempDir dir_;
  std::unique_ptr<test::RunningDemo> demo_;
};

// Boards that inflate without end: each forum stops at a first page's own
// limit, not at the limit of a whole board.
TEST_F(ForumCheckRounds, GzipBombsStopAtTheFirstPageLimit) {
  Serve(demo::TFaultMode::GzipBomb, "board,");
  if (HasFatalFailure()) return;
  TMainState state(dir_.path());
  TForumCheck check(nullptr, state);
  const std::int64_t before = BytesWritten();
  const auto seen = Round(check);
  const std::int64_t written = BytesWritten() - before;
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kForumCount));
  for (const auto& [forum, reason] : seen) EXPECT_EQ(reason, "page trop grande") << forum;
  EXPECT_LT(written, kForumCount * (TForumCheck::kMaxFirstPageBytes + (1 << 20)));
}

TEST(ForumCheckRetry, WaitsTwiceAsLongEachTimeUpToADay) {
  struct TCase {
    int Failures, Minutes, Rounds;
  };
  for (const TCase& c :
       {TCase{1, 10, 2}, TCase{2, 10, 4}, TCase{3, 10, 8}, TCase{7, 10, 128}, TCase{8, 10, 144},
        TCase{40, 10, 144}, TCase{1, 1440, 1}, TCase{3, 720, 2}, TCase{40, 0, 1024}})
    EXPECT_EQ(TForumCheck::RetryRounds(c.Failures, c.Minutes), c.Rounds)
        << c.Failures << " failures, " << c.Minutes << " minutes";
}

// One forum's board fails: it sits out 1 round, then 3, then 7, while the
// others are asked every round; once it answers, it is asked every round.
TEST_F(ForumCheckRounds, AFailedForumIsAskedAgainLaterAndLater) {
  const int bad = 4;
  const std::string code = DefaultForumCode(bad);
  Serve(demo::TFaultMode::Status500, "board," + code + "\\.");
  if (HasFatalFailure()) return;
  TMainState state(dir_.path());
  TForumCheck check(nullptr, state);
  check.SetPeriod(60);  // a round now, then hourly
  std::map<int, std::string> seen = Round(check, false);
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kForumCount));
  EXPECT_NE(seen[bad], "ok");
  EXPECT_FALSE(seen[bad].empty());
  EXPECT_EQ(seen[0], "ok");
  const QDateTime next = check.NextTry(code);
  const qint64 wait = QDateTime::currentDateTime().secsTo(next);
  EXPECT_GT(wait, 2 * 3600 - 120);
  EXPECT_LE(wait, 2 * 3600);
  EXPECT_FALSE(check.NextTry(DefaultForumCode(0)).isValid());

  std::string asked;  // the bad forum asked ('x') or not ('.'), rounds 2 to 8
  for (int r = 2; r <= 8; ++r) {
    seen = Round(check);
    EXPECT_EQ(seen[0], "ok") << r;
    asked += seen.count(bad) ? 'x' : '.';
  }
  EXPECT_EQ(asked, ".x...x.");
  EXPECT_GT(QDateTime::currentDateTime().secsTo(check.NextTry(code)), 7 * 3600);

  // The same server without its fault: the next try succeeds, and the forum
  // is asked every round again.
  const int port = demo_->Port;
  Serve(demo::TFaultMode::Status500, "", port);
  if (HasFatalFailure()) return;
  asked.clear();
  for (int r = 9; r <= 16; ++r) asked += Round(check).count(bad) ? 'x' : '.';
  EXPECT_EQ(asked, "......xx");
  EXPECT_FALSE(check.NextTry(code).isValid());
}

}  // namespace
}  // namespace qfb
