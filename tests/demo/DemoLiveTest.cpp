// Messages added to the demo forum while it runs, read back as the reader
// reads the board and the topic.
#include <gtest/gtest.h>

#include <string>

#include "DemoFixture.h"
#include "demo-forum/DemoLive.h"
#include "forum/BoardParser.h"
#include "forum/Catalogue.h"
#include "forum/TopicParser.h"

using namespace qfb;
using namespace qfb::test;

namespace {

constexpr int kForum = 7;  // code "4"
// The same day as Today in DemoOptions. The two must agree, or a page that says "today" would be
// read back with another date.
const TDateTime kToday = gen::GenDayValue({2008, 1, 15});
TDateTime ForumToday() { return kToday; }

// ReadBoard and ReadTopic fetch only the first page, the one ending in .0.html, so the sizes must
// be small enough for all the discussions and messages to fit there.
demo::TDemoOptions SmallForum() {
  auto o = DemoOptions();
  o.BoardSize = 30;
  o.TopicSize = 5;
  return o;
}

TEnrForum ReadBoard(RunningDemo& demo) {
  TEnrForum forum(DefaultForumCode(kForum));
  TStringList authors;
  ParseBoardLines(forum, TLines(demo.Body("/forum/index.php/board," + forum.Code + ".0.html")),
                  demo.Forum.PrefUrl(), authors, ForumToday);
  return forum;
}

TEnrDisc ReadTopic(RunningDemo& demo, int id) {
  TEnrDisc disc;
  TStringList authors;
  ParseTopicLines(disc,
                  TLines(demo.Body("/forum/index.php/topic," + std::to_string(id) + ".0.html")),
                  demo.Forum.PrefUrl(), authors, ForumToday);
  return disc;
}

TEST(DemoLive, AddedMessagesComeLastAndTheirDiscussionFirst) {
  RunningDemo demo(SmallForum());
  ASSERT_GT(demo.Port, 0);
  const TEnrForum before = ReadBoard(demo);
  ASSERT_EQ(before.Discs.size(), 30u);
  // A discussion from the middle of the list, so that its move to the top can be seen.
  const std::string id = before.Discs[10]->TopicId;
  const TEnrDisc old = ReadTopic(demo, std::stoi(id));
  ASSERT_EQ(old.Messages.size(), 5u);

  auto res = demo.Get("/forum/control/add?topic=" + id + "&count=2");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "added 2 to topic " + id + ", now 7 messages\n");

  const TEnrForum after = ReadBoard(demo);
  ASSERT_EQ(after.Discs.size(), 30u);
  EXPECT_EQ(after.Discs[0]->TopicId, id);
  EXPECT_EQ(after.Discs[0]->NbMess, 7);
  for (size_t i = 1; i < after.Discs.size(); ++i)
    EXPECT_LT(after.Discs[i]->LastDate, after.Discs[0]->LastDate);
  // The discussion that was first is now second: one entry moved up and those above it slid down
  // by one.
  EXPECT_EQ(after.Discs[1]->TopicId, before.Discs[0]->TopicId);  // the others keep their order

  const TEnrDisc grown = ReadTopic(demo, std::stoi(id));
  ASSERT_EQ(grown.Messages.size(), 7u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(grown.Messages[i]->Title, old.Messages[i]->Title);
    EXPECT_DOUBLE_EQ(grown.Messages[i]->PostDate, old.Messages[i]->PostDate);
  }
  // The first added message is later than the newest one on the whole board, not just in its own
  // topic. That is what brings the discussion to the top.
  EXPECT_GT(grown.Messages[5]->PostDate, before.Discs[0]->LastDate);
  EXPECT_GT(grown.Messages[6]->PostDate, grown.Messages[5]->PostDate);
  EXPECT_DOUBLE_EQ(grown.Messages[6]->PostDate, after.Discs[0]->LastDate);
  EXPECT_EQ(grown.Messages[6]->Title, "Re: " + before.Discs[10]->Title);

  // Again, by the forum's code: its newest discussion, the same one.
  res = demo.Get(std::string("/forum/control/add?forum=") + DefaultForumCode(kForum));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(ReadTopic(demo, std::stoi(id)).Messages.size(), 8u);
}

TEST(DemoLive, ControlRequestsThatAddNothing) {
  RunningDemo demo(SmallForum());
  // A topic that exists, so the requests below that carry it can fail only for their count.
  const std::string id = std::to_string(demo.Forum.Board(kForum)->Forum.Discs[0].TopicId);
  // A value that cannot be read, a count out of range or an unknown forum gives 400; a well-formed
  // number that names no topic gives 404.
  const struct {
    std::string query;
    int status;
  } cases[] = {
      {"", 400},
      {"?topic=abc", 400},
      {"?topic=" + id + "&count=0", 400},
      {"?topic=" + id + "&count=1001", 400},
      {"?topic=" + id + "&count=-3", 400},
      {"?forum=99999", 400},
      {"?topic=8000123", 404},  // a board's number block, no such topic
      {"?topic=123", 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto res = demo.Get("/forum/control/add" + c.query);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
  }
  // One look after the loop is enough: had any of the requests added to this topic, it would hold
  // more than its 5 messages.
  EXPECT_EQ(ReadTopic(demo, std::stoi(id)).Messages.size(), 5u);
  // Outside the forum's prefix it is no control path.
  auto res = demo.Get("/control/add?topic=" + id);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
  EXPECT_EQ(ReadTopic(demo, std::stoi(id)).Messages.size(), 5u);
}

}  // namespace
