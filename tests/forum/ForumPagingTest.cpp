// The forum's paging rules, read from its markup: page counts, the keys of
// a board's discussions, the "unchanged" comparison, and the record scan of
// a later page as its bytes arrive.
#include "forum/ForumPaging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "forum/BoardParser.h"

#include "support/ForumSite.h"
#include "support/TempDir.h"

using namespace qfb;
using namespace qfb::test;

namespace {

const std::string kPref = "http://forum.example/";

TLines Lines(const std::string& text) { return TLines(text); }

TEST(CountPagesTest, ReadsTheLastEntryOfThePageIndex) {
  struct Case {
    std::string text;
    int pages;
  };
  const Case cases[] = {
      {PageIndexLine(1, 3), 3},  // last entry a link
      {PageIndexLine(3, 3), 3},  // the current page is the last one
      {PageIndexLine(1, 1), 1},
      {PageIndexLine(2, 12), 12},
      {"<html>\r\n<p>no index</p>", 1},
      {"  <td class=\"middletext\">Pages: [<b>1</b>] <a href=\"x\">2</a></td>", 1},  // no &nbsp;
      {"<td class=\"middletext\">Pages: <a href=\"x\">suite</a> &nbsp;", 1},         // no number
      {"<tr><td class=\"middletext\">Pages: <a href=\"x\">4</a> &nbsp;", 1},  // not at the start
      // Only the first index line counts.
      {"<td class=\"middletext\">x&nbsp;\n" + PageIndexLine(1, 5), 1},
      {"a\rb\r\n" + PageIndexLine(1, 7) + "\n", 7},
      {std::string("x\0\n", 3) + PageIndexLine(1, 7), 7},  // a NUL does not end the text
      {"<td class=\"middletext\">Pages: <a href=\"x\">99999999999</a> &nbsp;", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(CountPages(Lines(c.text)), c.pages) << c.text;

  TempDir dir;
  WriteAll(dir.file("p.htm"), TopicPage(kPref, "5", 3, 4, 81, 40));
  EXPECT_EQ(CountPagesOfFile(dir.file("p.htm")), 4);
  EXPECT_EQ(CountPagesOfFile(dir.file("missing.htm")), 1);
}

TEST(NextBoardKeyTest, TitleAndReplyCountOfEachDiscussion) {
  const TLines page = Lines(BoardPage(kPref, "9", 1, 1, 3, 10));
  std::vector<std::string> keys;
  int pos = -1;
  while (const auto key = NextBoardKey(page, pos)) {
    keys.push_back(key->Key);
    pos = key->Line;
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"Sujet 9-1-111", "Sujet 9-1-212", "Sujet 9-1-313"}));

  // The reply count must be a whole number seven lines below.
  TStringList bad = {"<a href=\"x\">T</a></span>", "", "", "", "", "", "", " 12x"};
  EXPECT_FALSE(NextBoardKey(LinesOf(bad), -1));
  bad.back() = " 012";
  const auto key = NextBoardKey(LinesOf(bad), -1);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->Line, 7);
  EXPECT_EQ(key->Key, "T12");
  bad.pop_back();
  EXPECT_FALSE(NextBoardKey(LinesOf(bad), -1));
}

TEST(SameAsCachedTest, BoardComparesDiscussionsRankByRank) {
  const TLines cached = Lines(BoardPage(kPref, "9", 1, 2, 5) + BoardPage(kPref, "9", 2, 2, 5));
  EXPECT_TRUE(SameAsCached(TPageKind::kBoard, Lines(BoardPage(kPref, "9", 1, 2, 5)), cached));
  // Fewer discussions on the new page: still nothing new.
  EXPECT_TRUE(SameAsCached(TPageKind::kBoard, Lines(BoardPage(kPref, "9", 1, 2, 3)), cached));
  // A new reply count.
  EXPECT_FALSE(SameAsCached(TPageKind::kBoard, Lines(BoardPage(kPref, "9", 1, 2, 5, 1)), cached));
  // More discussions than the cache holds.
  EXPECT_FALSE(SameAsCached(TPageKind::kBoard, Lines(BoardPage(kPref, "9", 1, 2, 11)),
                            Lines(BoardPage(kPref, "9", 1, 2, 10))));
  // Another order.
  EXPECT_FALSE(SameAsCached(TPageKind::kBoard, Lines(BoardPage(kPref, "9", 2, 2, 5)), cached));
}

TEST(SameAsCachedTest, TopicLooksForTheNewestDateLine) {
  const TLines cached =
      Lines(TopicPage(kPref, "5", 2, 2, 41, 7) + TopicPage(kPref, "5", 1, 2, 1, 40));
  EXPECT_TRUE(SameAsCached(TPageKind::kTopic, Lines(TopicPage(kPref, "5", 2, 2, 41, 7)), cached));
  EXPECT_FALSE(SameAsCached(TPageKind::kTopic, Lines(TopicPage(kPref, "5", 2, 2, 41, 8)), cached));
  // Only the last date line of the new page counts, not an older one.
  EXPECT_FALSE(SameAsCached(TPageKind::kTopic, Lines(TopicPage(kPref, "5", 2, 2, 1, 48)), cached));
  EXPECT_FALSE(SameAsCached(TPageKind::kTopic, Lines("<html>no message</html>"), cached));
  EXPECT_FALSE(SameAsCached(TPageKind::kOther, cached, cached));
}

}  // namespace

// A later page is judged as its bytes arrive, in blocks of any size; its
// lines are read as the parsers read them, a NUL as a space, so a page the
// parsers take is never judged empty.
TEST(RecordScanTest, JudgesAPageAsTheParsersReadIt) {
  const auto found = [](TPageKind kind, const std::string& page, std::size_t block) {
    const auto scan = ForumPaging().HasRecords(kind);
    for (std::size_t i = 0; i < page.size(); i += block)
      scan->Feed(page.data() + i, std::min(block, page.size() - i));
    return scan->Found();
  };
  const std::string board = BoardPage(kPref, "9", 2, 2, 3);
  const std::string topic = TopicPage(kPref, "5", 2, 2, 41, 3);
  std::string nulBoard = board, nulTopic = topic;
  nulBoard.insert(nulBoard.find("Sujet 9-2-1"), 1, '\0');
  nulTopic.insert(0, 1, '\0');
  struct Case {
    TPageKind kind;
    std::string page;
    bool found;
  };
  const Case cases[] = {
      {TPageKind::kBoard, board, true},
      {TPageKind::kTopic, topic, true},
      {TPageKind::kBoard, nulBoard, true},
      {TPageKind::kTopic, nulTopic, true},
      {TPageKind::kBoard, topic, false},
      {TPageKind::kTopic, board, false},
      {TPageKind::kBoard, "<html>rien</html>", false},
  };
  for (const Case& c : cases)
    for (std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{10240}}) {
      EXPECT_EQ(found(c.kind, c.page, block), c.found) << c.page.substr(0, 60) << " " << block;
      // The parsers agree.
      if (c.kind == TPageKind::kBoard) {
        TEnrForum forum("9");
        TStringList authors;
        EXPECT_EQ(ParseBoardLines(forum, TLines(c.page), kPref, authors).Found, c.found);
      }
    }
}
