// The reading session on its own, against the demo forum: what it shows,
// what it marks read, what it finds new, and where it resumes.
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "demo-forum/DemoCommand.h"
#include "forum/BoardParser.h"
#include "forum/ForumPaging.h"
#include "net/FetchPage.h"
#include "session/QtText.h"
#include "session/SessionFixture.h"

namespace qfb {
namespace {

using test::TSessionFixture;

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

bool Has(const std::vector<std::string>& said, const std::string& line) {
  return std::find(said.begin(), said.end(), line) != said.end();
}

class SessionBoard : public TSessionFixture {};

TEST_F(SessionBoard, ShowsTheBoardThenOpensItsFirstDiscussion) {
  StartDemo(SmallForum());
  Open();
  Show(kForum);
  ASSERT_FALSE(Forum(kForum).Discs.empty());
  const std::string first = Forum(kForum).Discs[0]->TopicId;
  EXPECT_EQ(Said, (std::vector<std::string>{"forum 7", "row 7 1", "board 7 shown",
                                            "discussion 7 " + first}));
  EXPECT_TRUE(session_->BoardShown(kForum));
  EXPECT_FALSE(session_->BoardShown(kOther));
  EXPECT_FALSE(session_->CurrentDiscussion()->Messages.empty());
}

// A page that could not be had is said; asked again once the forum answers,
// it is shown.
TEST_F(SessionBoard, AFailureIsSaidAndItsRetryShows) {
  struct TCase {
    const char* Rule;
    const char* Failed;  // what the first showing says, {topic} for the first topic
  };
  const TCase cases[] = {
      {"board,4\\.=500", "board 7 failed"},
      {"topic,=500", "discussion 7 {topic} failed"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Rule);
    const std::string folder = c.Failed[0] == 'b' ? "board" : "topic";
    demo::TDemoOptions o = SmallForum();
    demo::TFaultRule rule;
    std::string error;
    ASSERT_TRUE(demo::ParseFaultRule(c.Rule, rule, error)) << error;
    o.Faults.push_back(rule);
    StartDemo(o);
    const int port = demo_->Port;
    UseFolder(folder);
    Open();
    Said.clear();
    Show(kForum);
    std::string failed = c.Failed;
    if (const auto at = failed.find("{topic}"); at != std::string::npos) {
      ASSERT_FALSE(Forum(kForum).Discs.empty());
      failed.replace(at, 7, Forum(kForum).Discs[0]->TopicId);
    }
    EXPECT_TRUE(Has(Said, failed)) << testing::PrintToString(Said);

    StartDemo(SmallForum(), port);  // the forum answers again
    Said.clear();
    Show(kForum);
    ASSERT_FALSE(Forum(kForum).Discs.empty());
    EXPECT_TRUE(Has(Said, "board 7 shown")) << testing::PrintToString(Said);
    EXPECT_TRUE(Has(Said, "discussion 7 " + Forum(kForum).Discs[0]->TopicId))
        << testing::PrintToString(Said);
    Close();
  }
}

// Rafraîchir comes back to the discussion shown, not to another of the same
// title.
TEST_F(SessionBoard, RefreshFindsTheDiscussionAgainByItsTopicNumber) {
  StartDemo(SmallForum());
  Open();
  Show(kForum);
  const auto& discs = Forum(kForum).Discs;
  std::string second;
  for (size_t i = 0; i < discs.size() && second.empty(); ++i)
    for (size_t j = i + 1; j < discs.size(); ++j)
      if (discs[j]->Title == discs[i]->Title) {
        second = discs[j]->TopicId;
        break;
      }
  ASSERT_FALSE(second.empty()) << "the demo board has no two discussions of one title";
  OpenTopic(kForum, second);
  Refresh(kForum);
  ASSERT_NE(session_->CurrentDiscussion(), nullptr);
  EXPECT_EQ(session_->CurrentDiscussion()->TopicId, second);
}

class SessionMarks : public TSessionFixture {};

// A discussion left counts as read once it stayed shown nDelaiLu seconds;
// what leaving stores is kept for the next session.
TEST_F(SessionMarks, DwellDecidesWhatLeavingStores) {
  struct TCase {
    const char* General;
    bool Read;
  };
  for (const TCase& c : {TCase{"nDelaiLu=0\r\n", true}, TCase{"nDelaiLu=60\r\n", false}}) {
    SCOPED_TRACE(c.General);
    StartDemo(SmallForum());
    UseFolder(c.Read ? "read" : "unread");
    Open(c.General);
    Show(kForum);  // the first visit: what is there counts as seen
    EXPECT_EQ(session_->NewDiscussions(kForum), 0);
    const std::string topic = Forum(kForum).Discs[2]->TopicId;
    AddMessages(topic, 2);
    Refresh(kForum);
    ASSERT_EQ(NewTopics(kForum), std::vector<std::string>{topic});
    OpenTopic(kForum, topic);
    const std::string other = Forum(kForum).Discs[RowOf(kForum, topic) == 1 ? 1 : 0]->TopicId;
    OpenTopic(kForum, other);  // topic is left
    EXPECT_EQ(NewTopics(kForum).empty(), c.Read);
    Close();
    Open(c.General);
    Show(kForum);
    EXPECT_EQ(NewTopics(kForum).empty(), c.Read);
    Close();
  }
}

TEST_F(SessionMarks, MarkForumReadThenUndoPutsTheMarksBack) {
  StartDemo(SmallForum());
  Open();
  Show(kForum);
  const std::vector<std::string> topics = {Forum(kForum).Discs[2]->TopicId,
                                           Forum(kForum).Discs[3]->TopicId};
  for (const std::string& t : topics) AddMessages(t, 1);
  Refresh(kForum);
  ASSERT_EQ(Sorted(NewTopics(kForum)), Sorted(topics));

  session_->MarkForumRead();
  EXPECT_EQ(session_->NewDiscussions(kForum), 0);
  EXPECT_EQ(session_->UndoForum(), kForum);
  session_->UndoMarkForumRead();
  EXPECT_EQ(Sorted(NewTopics(kForum)), Sorted(topics));
  EXPECT_FALSE(session_->CanUndo());
  session_->UndoMarkForumRead();  // once only
  EXPECT_EQ(Sorted(NewTopics(kForum)), Sorted(topics));

  // What was put back is what is stored.
  Close();
  Open();
  Show(kForum);
  EXPECT_EQ(Sorted(NewTopics(kForum)), Sorted(topics));
}

class SessionFollow : public TSessionFixture {
 protected:
  // The forum's board as the background check reads it.
  std::shared_ptr<TEnrForum> CheckedBoard(int f) {
    TFetchContext ctx;
    ctx.CacheAllowed = false;
    ctx.CacheDir = folder_ + "check/";
    std::filesystem::create_directories(ctx.CacheDir);
    TFetchRequest req;
    req.Kind = TPageKind::kBoard;
    req.Code = Forum(f).Code;
    req.Address = BoardAddress(demo_->Forum.PrefUrl());
    req.ItemsPerPage = kPerBoard;
    req.Paging = &ForumPaging();
    const TFetchResult r = FetchPage(ctx, req);
    EXPECT_EQ(r.Code, TFetchCode::kReady);
    auto board = std::make_shared<TEnrForum>(Forum(f).Code);
    TStringList authors;
    TakeBoard(*board, ParseBoardFile(r.Path, demo_->Forum.PrefUrl(), session_->Clock), authors);
    return board;
  }
};

// A followed discussion's news are said once; an ignored one's never count.
TEST_F(SessionFollow, FollowedNewsAreSaidOnceAndIgnoredOnesNeverCount) {
  StartDemo(SmallForum());
  Open();
  Show(kForum);
  const TEnrDisc& followed = *Forum(kForum).Discs[2];
  const TEnrDisc& ignored = *Forum(kForum).Discs[3];
  const std::string followedId = followed.TopicId, ignoredId = ignored.TopicId;
  const std::string said = "notified " + std::to_string(kForum) + " " + followedId;
  session_->SetFollow(RowOf(kForum, followedId), TFollow::kFollowed);
  session_->SetFollow(RowOf(kForum, ignoredId), TFollow::kIgnored);
  AddMessages(followedId, 1);
  AddMessages(ignoredId, 1);

  for (int round = 0; round < 2; ++round)
    session_->BoardChecked(kForum, true, std::string(), false, CheckedBoard(kForum));
  EXPECT_EQ(std::count(Said.begin(), Said.end(), said), 1) << testing::PrintToString(Said);
  EXPECT_EQ(NewTopics(kForum), std::vector<std::string>{followedId});

  // The choices are kept for the next session.
  Close();
  Open();
  Show(kForum);
  EXPECT_EQ(Forum(kForum).Discs[RowOf(kForum, followedId) - 1]->Follow, TFollow::kFollowed);
  EXPECT_EQ(Forum(kForum).Discs[RowOf(kForum, ignoredId) - 1]->Follow, TFollow::kIgnored);
}

class SessionReadOn : public TSessionFixture {};

// N: the news of this forum, then those of the next forums; one reached so
// is read, however short a time it stays shown.
TEST_F(SessionReadOn, GoesThroughThisForumThenTheNext) {
  StartDemo(SmallForum());
  Open("nDelaiLu=60\r\n");
  Show(kOther);
  Show(kForum);
  const std::string here = Forum(kForum).Discs[2]->TopicId;
  const std::string there = Forum(kOther).Discs[2]->TopicId;
  AddMessages(here, 1);
  AddMessages(there, 1);
  Refresh(kOther);
  Refresh(kForum);
  ASSERT_EQ(NewTopics(kForum), std::vector<std::string>{here});
  ASSERT_EQ(NewTopics(kOther), std::vector<std::string>{there});

  ASSERT_TRUE(session_->OpenNextNew());
  ASSERT_TRUE(Settle());
  EXPECT_EQ(session_->CurrentDiscussion()->TopicId, here);
  ASSERT_TRUE(session_->OpenNextNew());
  ASSERT_TRUE(Settle());
  EXPECT_EQ(session_->CurrentForum(), kOther);
  EXPECT_EQ(session_->CurrentDiscussion()->TopicId, there);
  EXPECT_EQ(session_->NewDiscussions(kForum), 0);
  EXPECT_FALSE(session_->OpenNextNew());  // the one shown is the last
  session_->LeaveDiscussion();
  EXPECT_EQ(session_->NewDiscussionsEverywhere(), 0);
}

class SessionResume : public TSessionFixture {};

TEST_F(SessionResume, OpensWhereTheLastSessionEnded) {
  StartDemo(SmallForum());
  Open();
  Show(kForum);
  const std::string topic = Forum(kForum).Discs[5]->TopicId;
  OpenTopic(kForum, topic);
  session_->NoteResumePoint(kForum, nullptr, std::string());
  Close();

  Open();
  session_->RestoreResumePoint(kForum);
  Show(kForum);
  ASSERT_NE(session_->CurrentDiscussion(), nullptr);
  EXPECT_EQ(session_->CurrentDiscussion()->TopicId, topic);
}

}  // namespace
}  // namespace qfb
