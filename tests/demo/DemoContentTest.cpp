// The demo forum read as the reader reads it: boards and topics fetched page
// by page over HTTP, then parsed; pictures decoded.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "DemoFixture.h"
#include "demo-forum/DemoPictures.h"
#include "forum/BoardParser.h"
#include "forum/Catalogue.h"
#include "forum/TopicParser.h"
#include "image/JpegCodec.h"
#include "forum/ForumPaging.h"
#include "net/FetchPage.h"
#include "support/TempDir.h"

using namespace qfb;
using namespace qfb::test;

namespace {

// Starts the demo forum server on a local port and checks what it serves against the data it was
// generated from. Boards and topics go through the reader's own path: FetchPage brings the site
// pages into one file, the parsers read that file, and the result is compared item by item with
// the generated forum. Other tests ask for single pages or pictures by path and look at status,
// page count, bytes or picture size. The running server, its generated forum and the temporary
// directory belong to one test at a time.
constexpr int kForum = 7;  // code "4"
const TDateTime kToday = gen::GenDayValue({2008, 1, 15});
// The parsers take the current day from this function, so the dates they read don't depend on the
// day the test is run.
TDateTime ForumToday() { return kToday; }

std::string HostPart(const std::string& url) {
  // "http://127.0.0.1:PORT/forum/..." -> "/forum/..."
  return url.substr(url.find('/', std::string("http://").size()));
}

TFetchContext Context(const TempDir& dir) {
  TFetchContext ctx;
  ctx.CacheDir = dir.path();
  ctx.RandomPage = [] { return 42; };  // a topic's first request asks for page 142
  return ctx;
}

// A discussion of the board whose topic has at least `min` messages.
std::size_t DiscWithAtLeast(const demo::TDemoBoard& board, int min) {
  // Replies doesn't count the opening message, hence the 1 added: for a minimum of 90, a
  // discussion with 89 replies is enough. When none is long enough the result is the number of
  // discussions, which the caller must rule out before using it as an index.
  for (std::size_t i = 0; i < board.Forum.Discs.size(); ++i)
    if (board.Forum.Discs[i].Replies + 1 >= min) return i;
  return board.Forum.Discs.size();
}

}  // namespace

TEST(DemoContent, BoardIsServedAsSitePagesThatTheReaderReadsWhole) {
  auto o = DemoOptions();
  // At 50 discussions a page, 120 make three pages of 50, 50 and 20, so the reader has to go on
  // past a full page and stop at a partial one.
  o.BoardSize = 120;
  RunningDemo demo(o);
  ASSERT_GT(demo.Port, 0);
  const std::string pref = demo.Forum.PrefUrl();
  const std::string code = DefaultForumCode(kForum);

  // The first page announces three pages in its index.
  const std::string first = demo.Body("/forum/index.php/board," + code + ".0.html");
  EXPECT_EQ(CountPages(TLines(first)), 3);

  TempDir dir;
  TFetchRequest req;
  req.Kind = TPageKind::kBoard;
  req.Paging = &ForumPaging();
  req.Code = code;
  req.Address = BoardAddress(pref);
  req.ItemsPerPage = 50;
  const TFetchResult got = FetchPage(Context(dir), req);
  ASSERT_EQ(got.Code, TFetchCode::kReady);

  TEnrForum forum(code);
  TStringList authors;
  const TBoardResult parsed = ParseBoard(forum, got.Path, pref, authors, ForumToday);
  const auto board = demo.Forum.Board(kForum);
  // The loop uses the reader's index on the generated board, so the counts must agree first.
  // Comparing by position also checks that the order of the discussions is kept across pages.
  ASSERT_EQ(parsed.DiscCount, 120u);
  for (std::size_t i = 0; i < forum.Discs.size(); ++i) {
    const TEnrDisc& d = *forum.Discs[i];
    const gen::TGenDisc& want = board->Forum.Discs[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(d.Title, want.Title);
    EXPECT_EQ(d.TopicId, std::to_string(want.TopicId));
    EXPECT_EQ(d.NbMess, want.Replies + 1);
    EXPECT_EQ(d.AuthorLinked, want.Author.Registered());
    EXPECT_NEAR(d.LastDate, gen::GenDateValue(want.LastDate), 1e-6);
  }
  // Relative dates as well as full ones.
  EXPECT_NE(first.find("<strong>Aujourd'hui</strong>"), std::string::npos);
}

TEST(DemoContent, EveryForumOfTheCatalogueHasItsBoardAndItsOwnTopicNumbers) {
  RunningDemo demo(DemoOptions());
  std::set<int> topics;
  std::size_t total = 0;
  std::set<std::size_t> sizes;
  for (int f = 0; f < kForumCount; ++f) {
    SCOPED_TRACE(f);
    auto res = demo.Get("/forum/index.php/board," + std::string(DefaultForumCode(f)) + ".0.html");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->body.find("class=\"middletext\">Pages:"), std::string::npos);
    const auto board = demo.Forum.Board(f);
    EXPECT_GE(board->Forum.Discs.size(), 60u);  // several site pages
    sizes.insert(board->Forum.Discs.size());
    // The set drops duplicates, so its size equals the total at the end only if no topic number
    // occurs twice, within a forum or between two of them.
    for (const auto& d : board->Forum.Discs) topics.insert(d.TopicId);
    total += board->Forum.Discs.size();
    // The topic behind the last discussion of the board is served.
    const int last = board->Forum.Discs.back().TopicId;
    EXPECT_EQ(demo.Get("/forum/index.php/topic," + std::to_string(last) + ".0.html")->status, 200);
  }
  EXPECT_EQ(topics.size(), total);
  EXPECT_GT(sizes.size(), 10u);  // boards of their own sizes
  for (const char* path :
       {"/forum/index.php/board,999.0.html", "/forum/index.php/topic,5.0.html",
        "/forum/index.php/topic,1000001.0.html", "/other/index.php", "/forum/pics/heron_1.png"})
    EXPECT_EQ(demo.Get(path)->status, 404) << path;
}

TEST(DemoContent, FarTooLargeTopicOffsetGivesTheLastPageAndTheReaderGetsEveryMessage) {
  RunningDemo demo(DemoOptions());
  const auto board = demo.Forum.Board(kForum);
  // Ninety messages at 40 a page need three pages, 40, 40 and 10, so there is a middle page
  // between the first and the last.
  const std::size_t index = DiscWithAtLeast(*board, 90);
  ASSERT_LT(index, board->Forum.Discs.size());
  const gen::TGenDisc& disc = board->Forum.Discs[index];
  const std::string id = std::to_string(disc.TopicId);
  const int pages = gen::SitePageCount(disc.Replies + 1, 40);
  ASSERT_GE(pages, 3);

  // Offsets count messages, not pages: with three pages the last one starts at 2 * 40 = 80.
  const std::string last =
      demo.Body("/forum/index.php/topic," + id + "." + std::to_string((pages - 1) * 40) + ".html");
  // 5960 is 149 * 40, far past the end of the topic. The answer must be the real last page, whose
  // index still tells how many pages there are; this lets a reader that doesn't know the length
  // learn it from one request.
  const std::string far = demo.Body("/forum/index.php/topic," + id + ".5960.html");
  EXPECT_EQ(far, last);
  EXPECT_EQ(CountPages(TLines(far)), pages);

  TempDir dir;
  TFetchRequest req;
  req.Kind = TPageKind::kTopic;
  req.Paging = &ForumPaging();
  req.Code = DefaultForumCode(kForum);
  req.Name = id;
  req.Address = TopicAddress(demo.Forum.PrefUrl());
  req.ItemsPerPage = 40;
  const TFetchResult got = FetchPage(Context(dir), req);
  ASSERT_EQ(got.Code, TFetchCode::kReady);

  TEnrDisc read;
  TStringList authors;
  ASSERT_TRUE(ParseTopicPage(read, got.Path, demo.Forum.PrefUrl(), authors, ForumToday));
  // The messages are compared by position below, so they must be in order first.
  SortMessages(read);
  const auto topic = demo.Forum.Topic(disc.TopicId);
  ASSERT_EQ(static_cast<int>(topic->Messages.size()), disc.Replies + 1);
  // Guests' messages are read too: every message of the topic.
  ASSERT_EQ(read.Messages.size(), topic->Messages.size());
  std::size_t k = 0;
  for (const auto& m : topic->Messages) {
    SCOPED_TRACE(k);
    EXPECT_EQ(read.Messages[k]->Title, m.Expected.Title);
    EXPECT_EQ(read.Messages[k]->Texts.size(), m.Expected.Texts.size());
    EXPECT_EQ(read.Messages[k]->Images.size(), m.Expected.Images.size());
    ++k;
  }
  // The board's entry and its topic agree.
  EXPECT_EQ(topic->Subject, disc.Title);
  EXPECT_EQ(topic->Messages.front().Author.Name, disc.Author.Name);
}

TEST(DemoContent, PicturesOfTheTopicsDecodeInSizesFromThumbnailsToLarge) {
  RunningDemo demo(DemoOptions());
  const auto board = demo.Forum.Board(kForum);
  std::set<std::string> urls;
  // The limit of 12 is tested between discussions only, so the set may end up larger. Using a set
  // keeps a picture shown in several messages from being fetched twice.
  for (std::size_t i = 0; i < board->Forum.Discs.size() && urls.size() < 12; ++i)
    for (const auto& m : demo.Forum.Topic(board->Forum.Discs[i].TopicId)->Messages)
      for (const auto& im : m.Expected.Images) urls.insert(im.Url);
  ASSERT_GE(urls.size(), 12u);
  // Both must become true, or the pictures are all of one kind. The longer side decides: over 200
  // counts as large, 200 or less as small.
  bool small = false, large = false;
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    // A search with rfind from position 0 can match only at the start, so this tests the prefix.
    ASSERT_EQ(url.rfind(demo.Forum.PrefUrl() + "pics/", 0), 0u);
    auto res = demo.Get(HostPart(url));
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "image/jpeg");
    TDecodedImage image;
    ASSERT_TRUE(DecodeJpegData(res->body.data(), res->body.size(), image));
    // The expected size is worked out from the path without the port, so it doesn't change with
    // the port the server was given.
    const demo::TPictureSize want = demo::PictureSizeFor(HostPart(url), 7);
    EXPECT_EQ(image.Width, want.Width);
    EXPECT_EQ(image.Height, want.Height);
    (std::max(image.Width, image.Height) > 200 ? large : small) = true;
  }
  EXPECT_TRUE(small);
  EXPECT_TRUE(large);
}

TEST(DemoContent, SameSeedGivesTheSameBytesAnotherSeedAnotherForum) {
  const std::string board = "/forum/index.php/board,17.50.html";
  const std::string picture = "/forum/pics/attach/IMG_1234.JPG";
  std::string topic;
  std::string pages[3][3];
  int port = 0;
  for (int run = 0; run < 3; ++run) {
    // The same port each time: the pages hold the server's own address.
    RunningDemo demo(DemoOptions(run < 2 ? 7 : 8), port);
    ASSERT_GT(demo.Port, 0);
    port = demo.Port;
    // The topic is chosen in the first run and kept, so all runs ask for the same path. Under the
    // other seed that number need not exist, which is why the topic page is compared between the
    // first two runs only.
    if (topic.empty())
      topic = "/forum/index.php/topic," +  // forum 18 has the code 17
              std::to_string(demo.Forum.Board(18)->Forum.Discs[3].TopicId) + ".0.html";
    pages[run][0] = demo.Body(board);
    pages[run][1] = demo.Body(topic);
    pages[run][2] = demo.Body(picture);
    // The server must let go of the port before the next run asks for the same one.
    demo.Forum.Stop();
  }
  for (int k = 0; k < 3; ++k) {
    // Two short error pages would be equal too; the minimum size rules them out.
    EXPECT_GT(pages[0][k].size(), 1000u) << k;
    EXPECT_EQ(pages[0][k], pages[1][k]) << k;
  }
  EXPECT_NE(pages[0][0], pages[2][0]);
  EXPECT_NE(pages[0][2], pages[2][2]);
}

TEST(DemoContent, SizesFromTheOptions) {
  auto o = DemoOptions();
  o.BoardSize = 5000;
  o.TopicSize = 130;
  RunningDemo demo(o);
  const auto board = demo.Forum.Board(0);
  ASSERT_EQ(board->Forum.Discs.size(), 5000u);
  for (const auto& d : board->Forum.Discs) ASSERT_EQ(d.Replies, 129);
  const std::string base = "/forum/index.php/board," + std::string(DefaultForumCode(0));
  // 5000 discussions at 50 a page make 100 pages, the last one starting at 4950.
  EXPECT_EQ(CountPages(TLines(demo.Body(base + ".0.html"))), 100);
  // The last page holds the last 50 discussions.
  const std::string last = demo.Body(base + ".4950.html");
  EXPECT_NE(last.find("topic," + std::to_string(board->Forum.Discs.back().TopicId) + ".0.html"),
            std::string::npos);
  const int id = board->Forum.Discs[10].TopicId;
  // 129 replies and the opening message. At 40 a page that is four pages, the last with 10
  // messages, and the offset 7920 below lies far beyond them.
  EXPECT_EQ(demo.Forum.Topic(id)->Messages.size(), 130u);
  EXPECT_EQ(
      CountPages(TLines(demo.Body("/forum/index.php/topic," + std::to_string(id) + ".7920.html"))),
      4);
}
