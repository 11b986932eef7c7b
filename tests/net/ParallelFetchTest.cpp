// Boards and topics whose later pages are asked several at once, over real
// HTTP on 127.0.0.1: the cache file must be the one the page-by-page fetch
// made, whatever order the pages come back in, and the connections are few.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "forum/ForumPaging.h"
#include "net/FetchPage.h"
#include "support/FetchRequests.h"
#include "support/ForumSite.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace qfb;
using namespace qfb::test;

namespace {

constexpr int kBoardPerPage = 50;
constexpr int kTopicPerPage = 40;

class ParallelFetchTest : public ::testing::Test {
 protected:
  ParallelFetchTest() : site(server, kBoardPerPage, kTopicPerPage) {
    fs::create_directories(cacheDir + "9");
    // The server library would compress with brotli at its slowest.
    site.SetEncoding(ForumSite::TEncoding::Plain);
    // Real servers let a connection carry many requests.
    server.Routes().set_keep_alive_max_count(1000);
    server.Routes().Get(R"(/pics/(\d+)\.jpg)",
                        [](const httplib::Request& req, httplib::Response& res) {
                          res.set_content(Picture(std::stoi(req.matches[1])), "image/jpeg");
                        });
    server.Start();
    ctx.CacheDir = cacheDir;
    ctx.RandomPage = [] { return 37; };
  }

  static std::string Picture(int n) { return "JPEG" + std::string(20000 + n * 100, char('a' + n)); }

  TFetchRequest Board(const std::string& code) {
    return BoardRequest(site.PrefURL(), code, kBoardPerPage);
  }

  TFetchRequest Topic(const std::string& id) {
    return TopicRequest(site.PrefURL(), "9", id, kTopicPerPage);
  }

  // Served pages and the file the page-by-page fetch made of them: a board
  // from its first page on, a topic from its last page back.
  std::string ServeBoard(const std::string& code, int pages) {
    std::vector<std::string> served;
    std::string file;
    for (int p = 1; p <= pages; ++p) {
      served.push_back(BoardPage(site.PrefURL(), code, p, pages, kBoardPerPage));
      file += served.back();
    }
    site.SetBoard(code, served);
    return file;
  }

  std::string ServeTopic(const std::string& id, int pages) {
    std::vector<std::string> served;
    for (int p = 1; p <= pages; ++p)
      served.push_back(TopicPage(site.PrefURL(), id, p, pages, (p - 1) * kTopicPerPage + 1,
                                 p == pages ? 9 : kTopicPerPage));
    site.SetTopic(id, served);
    std::string file;
    for (int p = pages; p >= 1; --p) file += served[p - 1];
    return file;
  }

  std::set<std::string> ClientConnections() const {
    std::set<std::string> ports;
    for (const auto& r : server.Requests()) {
      auto it = r.Headers.find("REMOTE_PORT");
      if (it != r.Headers.end()) ports.insert(it->second);
    }
    return ports;
  }

  TempDir dir;
  std::string cacheDir = dir.path() + "Cache/";
  LoopbackServer server;
  ForumSite site;
  TFetchContext ctx;
};

// The order in which a fetch asks for the pages: a board from page 1 on, a
// topic from its last page back to page 1.
int AskedRank(const std::string& path, int pages) {
  const std::size_t comma = path.find(',');
  const std::size_t dot = path.find('.', comma);
  const long long offset = std::stoll(path.substr(dot + 1));
  if (path.find("board,") != std::string::npos) return static_cast<int>(offset / kBoardPerPage) + 1;
  const int page = static_cast<int>(offset / kTopicPerPage) + 1;
  return page > pages ? 1 : pages + 1 - page;
}

TEST_F(ParallelFetchTest, CacheFileIsThePageByPageFileWhateverOrderThePagesComeIn) {
  for (bool earlyPagesLate : {false, true}) {
    for (int pages : {1, 2, 7, 125}) {
      SCOPED_TRACE("pages " + std::to_string(pages) + (earlyPagesLate ? ", early pages late" : ""));
      // The first pages asked together answer last: page 2 after page 7.
      site.SetDelay(earlyPagesLate
                        ? std::function<int(const std::string&)>([pages](const std::string& path) {
                            const int rank = AskedRank(path, pages);
                            return rank >= 2 && rank <= 8 ? (9 - rank) * 25 : 0;
                          })
                        : nullptr);
      const std::string code = std::to_string(pages) + (earlyPagesLate ? "1" : "0");
      const std::string board = ServeBoard(code, pages);
      const std::string topic = ServeTopic(code, pages);

      const TFetchResult b = FetchPage(ctx, Board(code));
      const TFetchResult t = FetchPage(ctx, Topic(code));

      ASSERT_EQ(b.Code, TFetchCode::kReady);
      ASSERT_EQ(t.Code, TFetchCode::kReady);
      EXPECT_TRUE(ReadAll(b.Path) == board) << "board differs";
      EXPECT_TRUE(ReadAll(t.Path) == topic) << "topic differs";
      EXPECT_FALSE(fs::exists(cacheDir + kDownloadFileName));
    }
  }
  // The pages did go several at once, within the limit of one host.
  EXPECT_GE(site.MostAtOnce(), 2);
  EXPECT_LE(site.MostAtOnce(), 6);
}

TEST_F(ParallelFetchTest, GzipAnswersGiveTheSameCacheFiles) {
  const std::string board = ServeBoard("4", 7);
  const std::string topic = ServeTopic("44", 7);
  for (auto encoding : {ForumSite::TEncoding::Plain, ForumSite::TEncoding::Gzip}) {
    site.SetEncoding(encoding);
    ctx.CacheAllowed = false;
    const TFetchResult b = FetchPage(ctx, Board("4"));
    const TFetchResult t = FetchPage(ctx, Topic("44"));
    ASSERT_EQ(b.Code, TFetchCode::kReady);
    ASSERT_EQ(t.Code, TFetchCode::kReady);
    EXPECT_TRUE(ReadAll(b.Path) == board);
    EXPECT_TRUE(ReadAll(t.Path) == topic);
  }
  // Every page of the second round came compressed.
  EXPECT_EQ(site.GzipAnswers(), 7 + 7);
}

// A cut page, a failed page and an abort are still judged in page order
// with the later pages on their way: nothing is left behind.
TEST_F(ParallelFetchTest, FailureAmongPagesAskedTogetherLeavesNoFile) {
  // Page 3 answers after every later page has come.
  site.SetDelay([](const std::string& path) {
    return path.find(".100.html") != std::string::npos ? 150 : 0;
  });
  site.CutPath("/forum/index.php/board,5.100.html");
  site.FailPath("/forum/index.php/board,6.100.html", 500);
  struct Case {
    const char* what;
    std::string code;
    bool abort;
  };
  const Case cases[] = {{"cut page 3", "5", false},
                        {"page 3 failing", "6", false},
                        {"abort with the later pages on their way", "7", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ServeBoard(c.code, 12);
    WriteAll(cacheDir + c.code + ".htm", "older board");
    const std::string page4 = "/forum/index.php/board," + c.code + ".150.html";
    ctx.CheckAbort = [&] {
      if (!c.abort) return false;
      const auto paths = site.PagePaths();
      return std::find(paths.begin(), paths.end(), page4) != paths.end();
    };
    const TFetchResult r = FetchPage(ctx, Board(c.code));
    EXPECT_EQ(r.Code, TFetchCode::kFailed);
    EXPECT_FALSE(fs::exists(cacheDir + c.code + ".htm"));
    EXPECT_FALSE(fs::exists(cacheDir + kDownloadFileName));
  }
}

TEST_F(ParallelFetchTest, TopicAndPicturesFromOneHostShareAtMostSixConnections) {
  const std::string topic = ServeTopic("20", 20);
  const TFetchResult t = FetchPage(ctx, Topic("20"));
  ASSERT_EQ(t.Code, TFetchCode::kReady);
  EXPECT_TRUE(ReadAll(t.Path) == topic);

  // Ten pictures by four loaders at once, as the window fetches them.
  std::atomic<int> next{0};
  std::vector<TFetchResult> got(10);
  std::vector<std::thread> loaders;
  for (int w = 0; w < 4; ++w)
    loaders.emplace_back([&] {
      for (int n = next++; n < 10; n = next++) {
        TFetchRequest r;
        r.Kind = TPageKind::kPicture;
        r.Code = "9";
        r.Name = "20";
        r.MessNo = n;
        r.PicNo = 1;
        r.Address = server.Url("/pics/" + std::to_string(n) + ".jpg");
        got[n] = FetchPage(ctx, r);
      }
    });
  for (auto& l : loaders) l.join();
  for (int n = 0; n < 10; ++n) {
    ASSERT_EQ(got[n].Code, TFetchCode::kReady) << n;
    EXPECT_TRUE(ReadAll(got[n].Path) == Picture(n)) << n;
  }
  EXPECT_EQ(server.RequestCount(), 20u + 10);
  EXPECT_LE(ClientConnections().size(), 6u);
}

}  // namespace
