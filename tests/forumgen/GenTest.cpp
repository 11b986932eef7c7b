// The generator itself: same seed same bytes, site paging, page index and
// the line layout of the pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <set>

#include "forumgen/ForumGen.h"
#include "text/TextTools.h"

namespace qfb::gen {
namespace {

// The slash at the end is part of the value: the tests append "index.php/..." and "pics/" straight
// to it.
const std::string kPref = "http://www.lumivore.fr/forum/";

TGenForum SmallForum(std::uint32_t seed, int discs) {
  TGenForumOptions o;
  o.Seed = seed;
  o.DiscCount = discs;
  return GenerateForum(o);
}

// Topics made here share the guest share and the picture prefix, so two of them differ only by
// seed and message count, and equal arguments must give equal topics.
TGenTopic SmallTopic(std::uint32_t seed, int messages) {
  TGenTopicOptions o;
  o.Seed = seed;
  o.MessageCount = messages;
  o.GuestPercent = 10;
  o.PicPrefix = kPref + "pics/";
  return GenerateTopic(o);
}

// Lines split at CR LF only: the pages must use nothing else.
std::vector<std::string> CrLfLines(const std::string& text) {
  // A lone LF or CR stays inside its line, so a page that used one would shift the fixed line
  // distances the layout test counts on. "a\r\nb" gives two lines, and a text that ends in CR LF
  // gives no empty line after it.
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back(text.substr(pos));
      break;
    }
    lines.push_back(text.substr(pos, end - pos));
    // Both bytes of the line end are skipped; stepping over one would leave the LF at the head of
    // the next line.
    pos = end + 2;
  }
  return lines;
}

// Drops leading bytes up to 32, tabs included. The cast matters where char is signed: an accented
// letter such as 0xE9 would be negative there and would be trimmed as if it were a blank.
std::string LeftTrimmed(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= 32) ++i;
  return s.substr(i);
}

// Whole files are compared, not the generated structures, so a difference that arises only while
// the pages are written would show too.
TEST(ForumGen, SameSeedGivesSameBytesAndAnotherSeedOthers) {
  const TGenForum a = SmallForum(7, 120);
  const TGenForum b = SmallForum(7, 120);
  const TGenForum c = SmallForum(8, 120);
  EXPECT_EQ(BoardFile(a, kPref, 9, 50), BoardFile(b, kPref, 9, 50));
  EXPECT_NE(BoardFile(a, kPref, 9, 50), BoardFile(c, kPref, 9, 50));

  const TGenTopic t1 = SmallTopic(11, 90);
  const TGenTopic t2 = SmallTopic(11, 90);
  const TGenTopic t3 = SmallTopic(12, 90);
  EXPECT_EQ(TopicFile(t1, kPref, 123, 40), TopicFile(t2, kPref, 123, 40));
  EXPECT_NE(TopicFile(t1, kPref, 123, 40), TopicFile(t3, kPref, 123, 40));
}

TEST(ForumGen, RangeStaysWithinItsBoundsAndReachesBoth) {
  TGenRandom rnd(3);
  bool lo = false, hi = false;
  // Six values are possible, so 2000 draws leave practically no chance of missing an end, and the
  // fixed seed makes the outcome the same on each run.
  for (int i = 0; i < 2000; ++i) {
    const int v = rnd.Range(-2, 3);
    ASSERT_GE(v, -2);
    ASSERT_LE(v, 3);
    lo = lo || v == -2;
    hi = hi || v == 3;
  }
  EXPECT_TRUE(lo && hi);
  EXPECT_EQ(rnd.Range(5, 5), 5);
  // Bounds given the wrong way round give the first one back, so a caller needn't check that its
  // upper bound has not fallen below the lower.
  EXPECT_EQ(rnd.Range(5, 1), 5);
}

TEST(ForumGen, SiteOffsetsRoundDownAndBeyondTheEndGiveTheLastPage) {
  // An offset is rounded down to the start of its page, then held to the last page. With a total
  // of 100 and pages of 50, offset 100 gives 50, because a full last page is not followed by an
  // empty one. With pages of 40, 7920 gives 80, the page that holds the last 20. An empty list and
  // a negative offset give 0.
  struct Case {
    int total, offset, perPage, expected;
  };
  const Case cases[] = {
      {120, 0, 50, 0},     {120, 49, 50, 0},     {120, 50, 50, 50},  {120, 119, 50, 100},
      {120, 120, 50, 100}, {120, 5000, 50, 100}, {100, 100, 50, 50}, {100, 7920, 40, 80},
      {0, 0, 50, 0},       {0, 400, 50, 0},      {1, 3960, 40, 0},   {120, -5, 50, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SiteOffset(c.total, c.offset, c.perPage), c.expected)
        << c.total << " " << c.offset << " " << c.perPage;
  // The count rounds up and is at least 1: 41 entries in pages of 40 need two pages, and no
  // entries still make one page.
  EXPECT_EQ(SitePageCount(5000, 50), 100);
  EXPECT_EQ(SitePageCount(5000, 40), 125);
  EXPECT_EQ(SitePageCount(0, 40), 1);
  EXPECT_EQ(SitePageCount(41, 40), 2);
}

// The first page-index line: the current page in brackets, links to the
// pages around it and to the first and last, and the last page last.
void CheckPageIndex(const std::string& page, const std::string& base, int total, int perPage,
                    int current) {
  const int pages = SitePageCount(total, perPage);
  std::string line;
  for (const std::string& l : CrLfLines(page))
    if (LeftTrimmed(l).rfind("<td class=\"middletext\"", 0) == 0) {
      line = LeftTrimmed(l);
      break;
    }
  // A fatal check leaves only this helper, which must return void for it to compile; the calling
  // test goes on with its next statement.
  ASSERT_FALSE(line.empty());
  // The index proper ends at the first "&nbsp;". What follows on the same line is cut off, or the
  // check of the last entry below would look at the wrong text.
  const std::size_t nbsp = line.find("&nbsp;");
  ASSERT_NE(nbsp, std::string::npos);
  std::string index = line.substr(0, nbsp);
  while (!index.empty() && index.back() == ' ') index.pop_back();

  EXPECT_NE(index.find("[<b>" + std::to_string(current) + "</b>]"), std::string::npos) << index;
  // The last page is plain bracketed text when it is the current one and a link otherwise, so the
  // index of 5 pages ends in "[<b>5</b>]" on page 5 and in ">5</a>" on the others.
  const std::string lastEntry = current == pages ? "[<b>" + std::to_string(pages) + "</b>]"
                                                 : ">" + std::to_string(pages) + "</a>";
  EXPECT_TRUE(EndsWith(index, lastEntry)) << index;

  std::set<int> linked;
  const std::regex link("href=\"" + base + "\\.(\\d+)\\.html\">(\\d+)</a>");
  for (std::sregex_iterator it(index.begin(), index.end(), link), end; it != end; ++it) {
    const int offset = std::stoi((*it)[1]);
    const int number = std::stoi((*it)[2]);
    // A link carries the offset of the page's first entry, not the page number: with 50 per page,
    // the link shown as 3 must lead to offset 100.
    EXPECT_EQ(offset, (number - 1) * perPage);
    linked.insert(number);
  }
  // Wanted are the first page, the last page and two neighbours on either side, without the
  // current page. For page 1 of 5 that is 2, 3 and 5; for page 51 of 100 it is 1, 49, 50, 52, 53
  // and 100. Comparing sets finds both missing and surplus links.
  std::set<int> wanted;
  for (int n = 1; n <= pages; ++n)
    if (n != current && (n == 1 || n == pages || std::abs(n - current) <= 2)) wanted.insert(n);
  EXPECT_EQ(linked, wanted) << index;
}

TEST(ForumGen, BoardPagesListTheirDiscussionsUnderAPageIndex) {
  const TGenForum forum = SmallForum(5, 230);  // 5 pages of 50, the last of 30
  const std::string base = kPref + "index.php/board,9";
  for (int page = 1; page <= 5; ++page) {
    SCOPED_TRACE(page);
    const std::string html = BoardSitePage(forum, kPref, 9, (page - 1) * 50, 50);
    CheckPageIndex(html, base, 230, 50, page);
    std::vector<int> ids;
    // Title lines are recognised by their ending, and the topic number is taken from the link to
    // offset 0 of the topic.
    const std::regex entry("index\\.php/topic,(\\d+)\\.0\\.html\">");
    for (const std::string& l : CrLfLines(html))
      if (EndsWith(l, "</a></span>")) {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(l, m, entry));
        ids.push_back(std::stoi(m[1]));
      }
    std::vector<int> wanted;
    // The smaller bound cuts the short last page: page 5 covers indices 200 to 229.
    for (int i = (page - 1) * 50; i < std::min(230, page * 50); ++i)
      wanted.push_back(forum.Discs[static_cast<std::size_t>(i)].TopicId);
    EXPECT_EQ(ids, wanted);
  }
  // Offset 9999 falls back to the last page at 200, and 73 rounds down to 50. The pages must be
  // equal to the byte, so the requested offset may not leak into any link.
  EXPECT_EQ(BoardSitePage(forum, kPref, 9, 9999, 50), BoardSitePage(forum, kPref, 9, 200, 50));
  EXPECT_EQ(BoardSitePage(forum, kPref, 9, 73, 50), BoardSitePage(forum, kPref, 9, 50, 50));
}

TEST(ForumGen, ATopicOffsetBeyondTheEndGivesTheLastPage) {
  const TGenTopic topic = SmallTopic(9, 95);  // pages of 40: 40, 40, 15
  const std::string base = kPref + "index.php/topic,777";
  const std::string last = TopicSitePage(topic, kPref, 777, 80, 40);
  // Both 6000 and 95 lie past the last index, 94; 95 is the nearest such offset, equal to the
  // message count.
  EXPECT_EQ(TopicSitePage(topic, kPref, 777, 40 * 150, 40), last);
  EXPECT_EQ(TopicSitePage(topic, kPref, 777, 95, 40), last);
  CheckPageIndex(last, base, 95, 40, 3);
  CheckPageIndex(TopicSitePage(topic, kPref, 777, 0, 40), base, 95, 40, 1);
  // The last page must hold exactly the messages from index 80 on. The closing quote in the
  // searched text keeps one message number from matching a longer one that begins with the same
  // digits.
  for (std::size_t i = 0; i < topic.Messages.size(); ++i) {
    const bool onLast = i >= 80;
    EXPECT_EQ(last.find("name=\"msg" + std::to_string(topic.Messages[i].MsgId) + "\"") !=
                  std::string::npos,
              onLast)
        << i;
  }
  // One page only: "[<b>1</b>]" and no link at all.
  const TGenTopic one = SmallTopic(9, 3);
  CheckPageIndex(TopicSitePage(one, kPref, 5, 4000, 40), kPref + "index.php/topic,5", 3, 40, 1);
}

TEST(ForumGen, BigBoardsAndTopicsPageAsAsked) {
  const TGenForum forum = SmallForum(1, 5000);
  ASSERT_EQ(forum.Discs.size(), 5000u);
  // Offset 4950 is 99 full pages of 50, hence page 100; 2500 below is 50 full pages, hence page
  // 51, which has neighbours on both sides.
  CheckPageIndex(BoardSitePage(forum, kPref, 4, 4950, 50), kPref + "index.php/board,4", 5000, 50,
                 100);
  CheckPageIndex(BoardSitePage(forum, kPref, 4, 2500, 50), kPref + "index.php/board,4", 5000, 50,
                 51);
  // Discussions run from newest to oldest, and strictly so: no two share a last date.
  for (std::size_t i = 1; i < forum.Discs.size(); ++i)
    ASSERT_LT(GenSeconds(forum.Discs[i].LastDate), GenSeconds(forum.Discs[i - 1].LastDate));

  const TGenTopic topic = SmallTopic(2, 5000);
  ASSERT_EQ(topic.Messages.size(), 5000u);
  // Messages run the other way, oldest first. As no two dates are equal, sorting by date has a
  // single possible result, which the round-trip tests rely on.
  for (std::size_t i = 1; i < topic.Messages.size(); ++i)
    ASSERT_LT(GenSeconds(topic.Messages[i - 1].Date), GenSeconds(topic.Messages[i].Date));
  CheckPageIndex(TopicSitePage(topic, kPref, 1, 999999, 40), kPref + "index.php/topic,1", 5000, 40,
                 125);
  // The topic file begins with the last page, whose first message is 124 * 40 = 4960, and ends
  // with the first page, whose last message is 39.
  EXPECT_EQ(TopicFileOrder(topic, 40).front(), 4960u);
  EXPECT_EQ(TopicFileOrder(topic, 40).back(), 39u);
}

// Dates are turned into seconds and back with a given "today", which decides between the relative
// and the full wording. The fixed day keeps the results independent of the clock.
TEST(ForumGen, DatesWriteBothFormsAndKeepTheirValue) {
  const TGenDay today{2008, 1, 15};
  TGenDate d{2007, 12, 3, 14, 23, 45, 0};
  const std::int64_t s = GenSeconds(d);
  // The accented letter is the single byte E9. The expected text is split after it because a hex
  // escape takes in all hex digits that follow, and the "c" would be read as one of them.
  EXPECT_EQ(ForumDateText(GenDateAt(s, today)),
            "d\xE9"
            "cembre 03, 2007, 14:23:45");
  EXPECT_EQ(GenDateTimeText(GenDateAt(s, today)), "03/12/2007 14:23:45");
  TGenDate t{2008, 1, 15, 10, 0, 0, 0};
  EXPECT_EQ(ForumDateText(GenDateAt(GenSeconds(t), today)),
            "<strong>Aujourd'hui</strong> &agrave; 10:00:00");
  // One day less and five seconds more gives 14 January at 10:00:05, which is yesterday. One day
  // earlier still, below, the full date is used again.
  EXPECT_EQ(ForumDateText(GenDateAt(GenSeconds(t) - 86400 + 5, today)),
            "<strong>Hier</strong> &agrave; 10:00:05");
  EXPECT_EQ(ForumDateText(GenDateAt(GenSeconds(t) - 2 * 86400, today)),
            "janvier 13, 2008, 10:00:00");
  TGenDate midnight{2008, 2, 29, 0, 0, 0, 0};
  // At midnight exactly the short form leaves the time out; 29 February also checks the leap year.
  EXPECT_EQ(GenDateTimeText(GenDateAt(GenSeconds(midnight), today)), "29/02/2008");
  // Day 39462 is 2008-01-15; noon is half a day.
  EXPECT_DOUBLE_EQ(GenDayValue(today), 39462.0);
  EXPECT_DOUBLE_EQ(GenDateValue(TGenDate{2008, 1, 15, 12, 0, 0, 0}), 39462.5);
  // This is the zero of the day count, so the value is a number of days with the time as its
  // fraction.
  EXPECT_DOUBLE_EQ(GenDateValue(TGenDate{1899, 12, 30, 0, 0, 0, 0}), 0.0);
}

// Every value sits at its fixed distance from the line that anchors it.
TEST(ForumGen, PagesKeepTheirLineLayoutAndCrLfEnds) {
  // Thirty discussions fit on one page of 50, so the lines can be matched with the whole list in
  // order.
  const TGenForum forum = SmallForum(21, 30);
  const std::string board = BoardSitePage(forum, kPref, 9, 0, 50);
  // The first LF must have a CR just before it, and the counts of both bytes must agree.
  EXPECT_EQ(board.find('\n'), board.find("\r\n") + 1);
  EXPECT_EQ(std::count(board.begin(), board.end(), '\n'),
            std::count(board.begin(), board.end(), '\r'));
  const std::vector<std::string> lines = CrLfLines(board);
  std::size_t n = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (!EndsWith(lines[k], "</a></span>")) continue;
    // Checked before the index is used, so a surplus title line ends the test instead of reading
    // past the list.
    ASSERT_LT(n, forum.Discs.size());
    const TGenDisc& d = forum.Discs[n++];
    EXPECT_NE(lines[k].find(">" + d.TitleHtml + "</a></span>"), std::string::npos);
    // From the title line, the author stands 4 lines down, the replies 7 and the last date 15. A
    // registered author's name is wrapped in a link, a guest's is bare, hence the two endings.
    EXPECT_TRUE(EndsWith(lines[k + 4], d.Author.Name + (d.Author.Registered() ? "</a>" : "")));
    EXPECT_EQ(LeftTrimmed(lines[k + 7]), std::to_string(d.Replies));
    EXPECT_EQ(LeftTrimmed(lines[k + 15]), ForumDateText(d.LastDate) + "<br />");
  }
  EXPECT_EQ(n, forum.Discs.size());

  // Forty messages at 40 per page make one page, so page order and message order are the same.
  const TGenTopic topic = SmallTopic(22, 40);
  const std::string html = TopicSitePage(topic, kPref, 31, 0, 40);
  EXPECT_EQ(std::count(html.begin(), html.end(), '\n'), std::count(html.begin(), html.end(), '\r'));
  const std::vector<std::string> tl = CrLfLines(html);
  std::size_t m = 0;
  for (std::size_t j = 0; j < tl.size(); ++j) {
    // A message title is a link after a tab that leads into the forum and closes its line; the
    // distances below are counted from it.
    if (tl[j].find("\t<a href=\"" + kPref) == std::string::npos || !EndsWith(tl[j], "</a>"))
      continue;
    ASSERT_LT(m, topic.Messages.size());
    const TGenMessage& msg = topic.Messages[m++];
    EXPECT_TRUE(EndsWith(tl[j], ">" + msg.TitleHtml + "</a>"));
    EXPECT_TRUE(EndsWith(tl[j + 2], "</b> " + ForumDateText(msg.Date) + " &#187;</div></td>"));
    EXPECT_EQ(LeftTrimmed(tl[j + 7]).rfind("<div class=\"post\">", 0), 0u);
    // Two attachment slots of two lines are checked: slot 0 has its picture at 16 and its label at
    // 17, slot 1 at 18 and 19. With fewer attachments the picture line of the free slot must hold
    // no picture.
    for (std::size_t a = 0; a < 2; ++a) {
      const bool has = a < msg.Attachments.size();
      EXPECT_EQ(tl[j + 16 + 2 * a].find("<img src=\"") != std::string::npos, has);
      if (has) {
        EXPECT_NE(tl[j + 16 + 2 * a].find(msg.Attachments[a].Url), std::string::npos);
        EXPECT_EQ(tl[j + 17 + 2 * a].find("&nbsp;" + msg.Attachments[a].FileName + "</a>") !=
                      std::string::npos,
                  msg.Attachments[a].Labelled);
      }
    }
  }
  EXPECT_EQ(m, topic.Messages.size());
}

}  // namespace
}  // namespace qfb::gen
