// The fetch layer's rules that need no network: file names, page counts,
// the "unchanged" comparison, the gauge and the cache clean-up.
#include <gtest/gtest.h>

#include <filesystem>

#include "net/FetchPage.h"
#include "support/ForumSite.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace qfb;
using namespace qfb::test;

namespace {

const std::string kPref = "http://forum.example/";

TStringList Lines(const std::string& text) { return SplitLines(text); }

TEST(CacheFileNameTest, NamesOfEachKind) {
  EXPECT_EQ(CacheFileName("/c/", kPageBoard, "9", "", 0, 0), "/c/9.htm");
  EXPECT_EQ(CacheFileName("/c/", kPageTopic, "9", "123", 0, 0), "/c/9/123.htm");
  EXPECT_EQ(CacheFileName("/c/", kPagePicture, "9", "123", 4, 2), "/c/9/123_4_2.jpg");
  EXPECT_EQ(CacheFileName("/c/", kPageOther, "9", "123", 4, 2), "/c/9/123_4_2.jpg");
  EXPECT_EQ(BoardAddress(kPref), kPref + "index.php/board,");
  EXPECT_EQ(TopicAddress(kPref), kPref + "index.php/topic,");
  EXPECT_EQ(LocalPictureSample(3), "Loc_Img3.jpg");
}

TEST(CountPagesTest, ReadsTheLastEntryOfThePageIndex) {
  struct Case {
    std::string text;
    int pages;
  };
  const Case cases[] = {
      {PageIndexLine(1, 3), 3},   // last entry a link
      {PageIndexLine(3, 3), 3},   // the current page is the last one
      {PageIndexLine(1, 1), 1},
      {PageIndexLine(2, 12), 12},
      {"<html>\r\n<p>no index</p>", 1},
      {"  <td class=\"middletext\">Pages: [<b>1</b>] <a href=\"x\">2</a></td>", 1},  // no &nbsp;
      {"<td class=\"middletext\">Pages: <a href=\"x\">suite</a> &nbsp;", 1},          // no number
      {"<tr><td class=\"middletext\">Pages: <a href=\"x\">4</a> &nbsp;", 1},          // not at the start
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
  const TStringList page = Lines(BoardPage(kPref, "9", 1, 1, 3, 10));
  std::vector<std::string> keys;
  int pos = -1;
  std::string key;
  while ((pos = NextBoardKey(page, pos, key)) >= 0) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"Sujet 9-1-111", "Sujet 9-1-212", "Sujet 9-1-313"}));

  // The reply count must be a whole number seven lines below.
  TStringList bad = {"<a href=\"x\">T</a></span>", "", "", "", "", "", "", " 12x"};
  EXPECT_EQ(NextBoardKey(bad, -1, key), -1);
  bad.back() = " 012";
  EXPECT_EQ(NextBoardKey(bad, -1, key), 7);
  EXPECT_EQ(key, "T12");
  bad.pop_back();
  EXPECT_EQ(NextBoardKey(bad, -1, key), -1);
}

TEST(SameAsCachedTest, BoardComparesDiscussionsRankByRank) {
  const TStringList cached = Lines(BoardPage(kPref, "9", 1, 2, 5) + BoardPage(kPref, "9", 2, 2, 5));
  EXPECT_TRUE(SameAsCached(kPageBoard, Lines(BoardPage(kPref, "9", 1, 2, 5)), cached));
  // Fewer discussions on the new page: still nothing new.
  EXPECT_TRUE(SameAsCached(kPageBoard, Lines(BoardPage(kPref, "9", 1, 2, 3)), cached));
  // A new reply count.
  EXPECT_FALSE(SameAsCached(kPageBoard, Lines(BoardPage(kPref, "9", 1, 2, 5, 1)), cached));
  // More discussions than the cache holds.
  EXPECT_FALSE(SameAsCached(kPageBoard, Lines(BoardPage(kPref, "9", 1, 2, 11)),
                            Lines(BoardPage(kPref, "9", 1, 2, 10))));
  // Another order.
  EXPECT_FALSE(SameAsCached(kPageBoard, Lines(BoardPage(kPref, "9", 2, 2, 5)), cached));
}

TEST(SameAsCachedTest, TopicLooksForTheNewestDateLine) {
  const TStringList cached = Lines(TopicPage(kPref, "5", 2, 2, 41, 7) +
                                   TopicPage(kPref, "5", 1, 2, 1, 40));
  EXPECT_TRUE(SameAsCached(kPageTopic, Lines(TopicPage(kPref, "5", 2, 2, 41, 7)), cached));
  EXPECT_FALSE(SameAsCached(kPageTopic, Lines(TopicPage(kPref, "5", 2, 2, 41, 8)), cached));
  // Only the last date line of the new page counts, not an older one.
  EXPECT_FALSE(SameAsCached(kPageTopic, Lines(TopicPage(kPref, "5", 2, 2, 1, 48)), cached));
  EXPECT_FALSE(SameAsCached(kPageTopic, Lines("<html>no message</html>"), cached));
  EXPECT_FALSE(SameAsCached(kPageOther, cached, cached));
}

class GaugeLog final : public IProgressSink {
 public:
  void StartProgress(TColour colour, std::int64_t maximum, bool reset) override {
    Log += "start " + std::to_string(colour) + " " + std::to_string(maximum) +
           (reset ? " reset;" : ";");
  }
  void StepProgress(std::int64_t position) override {
    Log += "step " + std::to_string(position) + ";";
  }
  void HideProgress() override { Log += "hide;"; }
  std::string Log;
};

TEST(ShowProgressTest, ActionsStartStepAndHide) {
  GaugeLog g;
  ShowProgress(&g, 0, 0xFF, 500, true);
  ShowProgress(&g, 1, 0, 20, false);
  ShowProgress(&g, 3, 0, 20, false);
  ShowProgress(&g, -1, 0, 20, false);
  ShowProgress(&g, 0, 0x8000, 900, false);
  ShowProgress(&g, 2, 0, 0, false);
  ShowProgress(nullptr, 0, 0, 1, true);
  EXPECT_EQ(g.Log, "start 255 500 reset;step 20;start 32768 900;hide;");
}

TEST(ClearCacheTest, DeletesPagesAndPicturesOnlyAndKeepsFolders) {
  TempDir dir;
  const std::string cache = dir.path() + "Cache/";
  const std::string outside = dir.path() + "Outside/";
  for (const char* f : {"x.htm", "9.htm", "Res.htm", "sub/y.jpg", "sub/deeper/z.htm",
                        "sub/a.b.jpg"})
    WriteAll(cache + f, "gone");
  for (const char* f : {"x.HTM", "sub/y.JPG", "notes.txt", "htm", "sub/x.html", ".hidden/a.htm",
                        ".b.htm"})
    WriteAll(cache + f, "stays");
  WriteAll(outside + "keep.htm", "outside");
  WriteAll(outside + "keep.jpg", "outside");
  fs::create_directory_symlink(outside, cache + "link");
  fs::create_symlink(outside + "keep.htm", cache + "alias.htm");

  ClearCache(cache);

  for (const char* f : {"x.htm", "9.htm", "Res.htm", "sub/y.jpg", "sub/deeper/z.htm",
                        "sub/a.b.jpg", "alias.htm"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(cache + f))) << f;
  for (const char* f : {"x.HTM", "sub/y.JPG", "notes.txt", "htm", "sub/x.html", ".hidden/a.htm",
                        ".b.htm"})
    EXPECT_EQ(ReadAll(cache + f), "stays") << f;
  EXPECT_TRUE(fs::is_directory(cache + "sub/deeper"));
  EXPECT_TRUE(fs::is_symlink(cache + "link"));
  EXPECT_EQ(ReadAll(outside + "keep.htm"), "outside");
  EXPECT_EQ(ReadAll(outside + "keep.jpg"), "outside");

  ClearCache(dir.path() + "missing/");  // nothing to do, nothing raised
}

}  // namespace
