// FetchPage over real HTTP against a forum served on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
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

class GaugeLog final : public IProgressSink {
 public:
  void StartProgress(TColour colour, std::int64_t maximum, bool reset) override {
    Events.push_back("start " + std::to_string(colour) + " " + std::to_string(maximum) +
                     (reset ? " reset" : ""));
  }
  void StepProgress(std::int64_t position) override {
    Events.push_back("step");
    Positions.push_back(position);
  }
  void HideProgress() override { Events.push_back("hide"); }

  std::vector<std::string> Starts() const {
    std::vector<std::string> out;
    for (const auto& e : Events)
      if (e.rfind("start", 0) == 0) out.push_back(e);
    return out;
  }
  std::vector<std::string> Events;
  std::vector<std::int64_t> Positions;
};

class FetchPageTest : public ::testing::Test {
 protected:
  FetchPageTest() : site(server, 50, 40) {
    fs::create_directories(cacheDir);
    // Plain files, redirects, cut and stalled answers beside the forum.
    server.Routes().Get("/files/(.*)", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(filesMutex);
      auto it = files.find(req.path);
      if (it == files.end()) {
        res.status = 404;
        return;
      }
      res.status = it->second.first;
      res.set_content(it->second.second, "application/octet-stream");
    });
    server.Routes().Get("/moved", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/files/pic.jpg");
    });
    server.Routes().Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/html", [](size_t offset, httplib::DataSink& sink) {
        sink.write("abc", 3);
        sink.done();
        return true;
      });
    });
    // Announces 1000 bytes, sends 500 and hangs up.
    server.Routes().Get("/cut", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(1000, "text/html",
                               [](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset > 0) return false;
                                 sink.write(std::string(500, 'x').data(), 500);
                                 return true;
                               });
    });
    // Starts a body, then says nothing more until released.
    server.Routes().Get("/stall/body", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/html", [this](size_t offset, httplib::DataSink& sink) {
        if (offset == 0) return sink.write("<html>", 6);
        server.WaitForRelease();
        return false;
      });
    });
    // Never even answers until released.
    server.Routes().Get("/stall/silent", [this](const httplib::Request&, httplib::Response& res) {
      server.WaitForRelease();
      res.set_content("late", "text/html");
    });
    server.Start();
    ctx.CacheDir = cacheDir;
    ctx.RandomPage = [] { return 37; };  // a topic's first request: page 137
  }

  // The routes read the members below the server.
  ~FetchPageTest() override { server.Stop(); }

  void ServeFile(const std::string& path, int status, const std::string& body) {
    std::lock_guard<std::mutex> lock(filesMutex);
    files[path] = {status, body};
  }

  TFetchRequest Board(const std::string& code, bool useCache = true) {
    TFetchRequest r = BoardRequest(site.PrefURL(), code, 50);
    r.Gauge = &gauge;
    r.Colour = 0x0000FF;
    r.UseCache = useCache;
    r.LocalFile = localDir + kLocalBoardSample;
    return r;
  }

  TFetchRequest Topic(const std::string& code, const std::string& id) {
    TFetchRequest r = TopicRequest(site.PrefURL(), code, id, 40);
    r.Gauge = &gauge;
    r.Colour = 0x008000;
    r.UseCache = true;
    r.LocalFile = localDir + kLocalTopicSample;
    return r;
  }

  TFetchRequest Whole(TPageKind kind, const std::string& url) {
    TFetchRequest r;
    r.Kind = kind;
    r.Code = "9";
    r.Name = "123";
    r.MessNo = 2;
    r.PicNo = 1;
    r.UseCache = kind == TPageKind::kPicture;
    r.Address = url;
    r.LocalFile = localDir + LocalPictureSample(0);
    return r;
  }

  std::vector<std::string> BoardPages(const std::string& code, int pages, int replyBase = 0) {
    std::vector<std::string> out;
    for (int p = 1; p <= pages; ++p)
      out.push_back(BoardPage(site.PrefURL(), code, p, pages, 50, replyBase));
    return out;
  }

  std::vector<std::string> TopicPages(const std::string& id, int pages, int lastCount = 40) {
    std::vector<std::string> out;
    for (int p = 1; p <= pages; ++p)
      out.push_back(
          TopicPage(site.PrefURL(), id, p, pages, (p - 1) * 40 + 1, p == pages ? lastCount : 40));
    return out;
  }

  TempDir dir;
  std::string cacheDir = dir.path() + "Cache/";
  std::string localDir = dir.path() + "Local/";
  LoopbackServer server;
  ForumSite site;
  std::mutex filesMutex;
  std::map<std::string, std::pair<int, std::string>> files;
  TFetchContext ctx;
  GaugeLog gauge;
};

TEST_F(FetchPageTest, BoardPagesAreFetchedByOffsetAndAppendedInOrder) {
  const auto pages = BoardPages("9", 3);
  site.SetBoard("9", pages);

  const TFetchResult r = FetchPage(ctx, Board("9"));

  EXPECT_EQ(r.Code, TFetchCode::kReady);
  EXPECT_EQ(r.Path, cacheDir + "9.htm");
  // The later pages are asked together: their order on the wire is free.
  const auto paths = site.PagePaths();
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[0], "/forum/index.php/board,9.0.html");
  EXPECT_EQ(std::set<std::string>(paths.begin() + 1, paths.end()),
            (std::set<std::string>{"/forum/index.php/board,9.50.html",
                                   "/forum/index.php/board,9.100.html"}));
  EXPECT_EQ(ReadAll(r.Path), pages[0] + pages[1] + pages[2]);
  // Neither the download file nor the later pages' part files stay.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(cacheDir)) left.push_back(e.path().string());
  EXPECT_EQ(left, std::vector<std::string>{cacheDir + "9.htm"});
  for (const auto& req : server.Requests()) {
    EXPECT_EQ(req.Method, "GET");
    // A plain GET: what curl always sends, our agent, and the encodings
    // curl decodes for us.
    std::set<std::string> names;
    for (const auto& [name, value] : req.Headers)
      if (name.rfind("REMOTE_", 0) != 0 && name.rfind("LOCAL_", 0) != 0) names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"Accept", "Accept-Encoding", "Host", "User-Agent"}));
    auto encodings = req.Headers.find("Accept-Encoding");
    ASSERT_NE(encodings, req.Headers.end());
    EXPECT_NE(encodings->second.find("gzip"), std::string::npos);
    auto agent = req.Headers.find("User-Agent");
    ASSERT_NE(agent, req.Headers.end());
    EXPECT_EQ(agent->second, "QFB");
  }
  // First page against its own estimate; the later ones keep the position
  // and widen the scale to three pages.
  EXPECT_EQ(gauge.Starts(), (std::vector<std::string>{"start 255 256000 reset", "start 255 192000",
                                                      "start 255 192000"}));
  EXPECT_EQ(gauge.Events.back(), "hide");
  ASSERT_FALSE(gauge.Positions.empty());
  EXPECT_EQ(gauge.Positions.back(), static_cast<std::int64_t>(ReadAll(r.Path).size()));
}

TEST_F(FetchPageTest, TopicStartsFarBeyondTheEndThenFetchesBackToPageOne) {
  const auto pages = TopicPages("123", 3, 7);
  site.SetTopic("123", pages);

  const TFetchResult r = FetchPage(ctx, Topic("9", "123"));

  EXPECT_EQ(r.Code, TFetchCode::kReady);
  EXPECT_EQ(r.Path, cacheDir + "9/123.htm");
  const auto paths = site.PagePaths();
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[0], "/forum/index.php/topic,123.5440.html");
  EXPECT_EQ(std::set<std::string>(paths.begin() + 1, paths.end()),
            (std::set<std::string>{"/forum/index.php/topic,123.40.html",
                                   "/forum/index.php/topic,123.0.html"}));
  EXPECT_EQ(ReadAll(r.Path), pages[2] + pages[1] + pages[0]);
  EXPECT_EQ(gauge.Starts().front(), "start 32768 128000 reset");
}

// With 140 pages the site has page 137 and answers with it: the last page
// is then asked for by its number, and no page is stored twice.
TEST_F(FetchPageTest, TopicLongerThanTheFirstRequestStillStartsAtItsLastPage) {
  std::vector<std::string> pages;
  for (int p = 1; p <= 140; ++p) pages.push_back(TopicPage(site.PrefURL(), "77", p, 140, p, 1));
  site.SetTopic("77", pages);
  TFetchRequest req = Topic("9", "77");
  req.ItemsPerPage = 1;
  site.SetPerPage(1, 1);

  const TFetchResult r = FetchPage(ctx, req);

  ASSERT_EQ(r.Code, TFetchCode::kReady);
  const auto paths = site.PagePaths();
  ASSERT_EQ(paths.size(), 141u);
  EXPECT_EQ(paths[0], "/forum/index.php/topic,77.136.html");  // page 137
  EXPECT_EQ(paths[1], "/forum/index.php/topic,77.139.html");  // page 140
  // Pages 139 down to 1, each once, in whatever order the wire had them.
  std::set<std::string> rest(paths.begin() + 2, paths.end());
  EXPECT_EQ(rest.size(), 139u);
  EXPECT_EQ(rest.count("/forum/index.php/topic,77.138.html"), 1u);
  EXPECT_EQ(rest.count("/forum/index.php/topic,77.0.html"), 1u);
  EXPECT_EQ(rest.count("/forum/index.php/topic,77.139.html"), 0u);
  std::string expected;
  for (int p = 140; p >= 1; --p) expected += pages[p - 1];
  EXPECT_EQ(ReadAll(r.Path), expected);
}

TEST_F(FetchPageTest, TopicFirstOffsetStaysInItsRange) {
  site.SetTopic("5", TopicPages("5", 1));
  struct Case {
    std::function<int()> random;
    std::string firstPath;
  };
  const Case cases[] = {{[] { return 0; }, "/forum/index.php/topic,5.3960.html"},
                        {[] { return 99; }, "/forum/index.php/topic,5.7920.html"}};
  for (const auto& c : cases) {
    server.ClearRequests();
    ctx.RandomPage = c.random;
    ctx.CacheAllowed = false;
    EXPECT_NE(FetchPage(ctx, Topic("9", "5")).Code, TFetchCode::kFailed);
    EXPECT_EQ(site.PagePaths(), std::vector<std::string>{c.firstPath});
  }
  // The program's own generator.
  ctx.RandomPage = nullptr;
  for (int i = 0; i < 5; ++i) {
    server.ClearRequests();
    ASSERT_NE(FetchPage(ctx, Topic("9", "5")).Code, TFetchCode::kFailed);
    const auto paths = site.PagePaths();
    ASSERT_EQ(paths.size(), 1u);
    const std::string prefix = "/forum/index.php/topic,5.";
    ASSERT_EQ(paths[0].rfind(prefix, 0), 0u);
    const int offset = std::stoi(paths[0].substr(prefix.size()));
    EXPECT_GE(offset, 3960);
    EXPECT_LE(offset, 7920);
    EXPECT_EQ(offset % 40, 0);
  }
}

// The fetch reads no markup of its own: the paging rules come with the
// request, and without them a board is its first page, never matched
// against the cache.
class OnePagePaging final : public IPagingPolicy {
 public:
  int PageCount(TPageKind, const TLines&) const override { return 1; }
  bool SameAsCached(TPageKind, const TLines&, const TLines&) const override { return true; }
  std::unique_ptr<IRecordScan> HasRecords(TPageKind) const override { return nullptr; }
};

TEST_F(FetchPageTest, PagingRulesComeWithTheRequest) {
  site.SetBoard("4",
                {BoardPage(site.PrefURL(), "4", 1, 3, 10), BoardPage(site.PrefURL(), "4", 2, 3, 10),
                 BoardPage(site.PrefURL(), "4", 3, 3, 10)});
  const OnePagePaging onePage;
  ctx.CacheAllowed = false;  // as the refresh command asks: the site, then the cache
  struct Case {
    const IPagingPolicy* paging;
    std::size_t requests;
    TFetchCode code;
  };
  const Case cases[] = {{&ForumPaging(), 3, TFetchCode::kReady},
                        {&onePage, 1, TFetchCode::kUnchanged},  // its own "same as cached"
                        {nullptr, 1, TFetchCode::kReady}};
  for (const Case& c : cases) {
    WriteAll(cacheDir + "4.htm", "cached");
    server.ClearRequests();
    TFetchRequest req = Board("4");
    req.Paging = c.paging;
    const TFetchResult r = FetchPage(ctx, req);
    EXPECT_EQ(r.Code, c.code);
    EXPECT_EQ(site.PagePaths().size(), c.requests);
    EXPECT_EQ(ReadAll(cacheDir + "4.htm") == "cached", c.code == TFetchCode::kUnchanged);
  }
}

TEST_F(FetchPageTest, PageWithoutIndexIsOneRequest) {
  site.SetBoard("4", {BoardPage(site.PrefURL(), "4", 1, 1, 10, 0, false),
                      BoardPage(site.PrefURL(), "4", 2, 2, 10, 0, false)});
  const TFetchResult r = FetchPage(ctx, Board("4"));
  EXPECT_EQ(r.Code, TFetchCode::kReady);
  EXPECT_EQ(site.PagePaths().size(), 1u);
}

TEST_F(FetchPageTest, CacheServesWithoutAnyRequest) {
  WriteAll(cacheDir + "9.htm", "board");
  WriteAll(cacheDir + "9/123.htm", "topic");
  WriteAll(cacheDir + "9/123_2_1.jpg", "picture");
  struct Case {
    TFetchRequest req;
    std::string path;
  };
  const Case cases[] = {
      {Board("9"), cacheDir + "9.htm"},
      {Topic("9", "123"), cacheDir + "9/123.htm"},
      {Whole(TPageKind::kPicture, server.Url("/files/x.jpg")), cacheDir + "9/123_2_1.jpg"}};
  for (bool online : {true, false}) {
    ctx.Online = online;
    for (const auto& c : cases) {
      const TFetchResult r = FetchPage(ctx, c.req);
      EXPECT_EQ(r.Code, TFetchCode::kReady);
      EXPECT_EQ(r.Path, c.path);
    }
  }
  EXPECT_EQ(server.RequestCount(), 0u);
  EXPECT_TRUE(gauge.Events.empty());
}

TEST_F(FetchPageTest, CacheIsBypassedWhenNotAllowedOrNotWanted) {
  site.SetBoard("9", BoardPages("9", 1));
  WriteAll(cacheDir + "9.htm", "old board");

  EXPECT_EQ(FetchPage(ctx, Board("9", /*useCache=*/false)).Code, TFetchCode::kReady);
  EXPECT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(ReadAll(cacheDir + "9.htm"), BoardPages("9", 1)[0]);

  // Other pages never come from the cache.
  ServeFile("/files/bonus.htm", 200, "news");
  WriteAll(cacheDir + kDownloadFileName, "stale");
  TFetchRequest other = Whole(TPageKind::kOther, server.Url("/files/bonus.htm"));
  other.UseCache = true;
  const TFetchResult r = FetchPage(ctx, other);
  EXPECT_EQ(r.Code, TFetchCode::kReady);
  EXPECT_EQ(r.Path, cacheDir + kDownloadFileName);
  EXPECT_EQ(ReadAll(r.Path), "news");
}

TEST_F(FetchPageTest, UnchangedBoardAndTopicKeepTheCachedFile) {
  site.SetBoard("9", BoardPages("9", 3));
  site.SetTopic("123", TopicPages("123", 3, 7));
  ASSERT_EQ(FetchPage(ctx, Board("9")).Code, TFetchCode::kReady);
  ASSERT_EQ(FetchPage(ctx, Topic("9", "123")).Code, TFetchCode::kReady);
  // Marks that show the files were left alone.
  const std::string board = ReadAll(cacheDir + "9.htm") + "cached";
  const std::string topic = ReadAll(cacheDir + "9/123.htm") + "cached";
  WriteAll(cacheDir + "9.htm", board);
  WriteAll(cacheDir + "9/123.htm", topic);
  server.ClearRequests();

  ctx.CacheAllowed = false;  // the refresh command
  ctx.RandomPage = [] { return 64; };
  const TFetchResult b = FetchPage(ctx, Board("9"));
  const TFetchResult t = FetchPage(ctx, Topic("9", "123"));

  EXPECT_EQ(b.Code, TFetchCode::kUnchanged);
  EXPECT_EQ(b.Path, cacheDir + "9.htm");
  EXPECT_EQ(t.Code, TFetchCode::kUnchanged);
  EXPECT_EQ(t.Path, cacheDir + "9/123.htm");
  EXPECT_EQ(ReadAll(cacheDir + "9.htm"), board);
  EXPECT_EQ(ReadAll(cacheDir + "9/123.htm"), topic);
  // Only the first pages were asked for again.
  EXPECT_EQ(site.PagePaths(), (std::vector<std::string>{"/forum/index.php/board,9.0.html",
                                                        "/forum/index.php/topic,123.6520.html"}));
  EXPECT_FALSE(fs::exists(cacheDir + kDownloadFileName));
}

TEST_F(FetchPageTest, ChangedBoardAndTopicAreFetchedAgain) {
  site.SetBoard("9", BoardPages("9", 2));
  site.SetTopic("123", TopicPages("123", 2, 7));
  ASSERT_EQ(FetchPage(ctx, Board("9")).Code, TFetchCode::kReady);
  ASSERT_EQ(FetchPage(ctx, Topic("9", "123")).Code, TFetchCode::kReady);
  // One more reply everywhere; one more message on the topic's last page.
  const auto board = BoardPages("9", 2, 1);
  const auto topic = TopicPages("123", 2, 8);
  site.SetBoard("9", board);
  site.SetTopic("123", topic);
  server.ClearRequests();

  ctx.CacheAllowed = false;
  EXPECT_EQ(FetchPage(ctx, Board("9")).Code, TFetchCode::kReady);
  EXPECT_EQ(FetchPage(ctx, Topic("9", "123")).Code, TFetchCode::kReady);

  EXPECT_EQ(ReadAll(cacheDir + "9.htm"), board[0] + board[1]);
  EXPECT_EQ(ReadAll(cacheDir + "9/123.htm"), topic[1] + topic[0]);
  EXPECT_EQ(site.PagePaths().size(), 4u);
}

// Half a board or topic must never be served later as a whole one: a fetch
// that does not end with every page leaves nothing in the cache, and while it
// runs nothing stands under the final name.
TEST_F(FetchPageTest, LaterPageFailingLeavesNoFile) {
  const auto pages = BoardPages("9", 3);
  site.SetBoard("9", pages);
  site.CutPath("/forum/index.php/board,7.50.html");
  site.SetBoard("7", BoardPages("7", 3));
  site.FailPath("/forum/index.php/board,9.100.html", 500);
  // Page 3 is asked together with page 2, so a cut page 2 may or may not
  // leave time for it.
  struct Case {
    std::string code;
    std::size_t minRequests, maxRequests;
  };
  // A page given up on may reach the server after the fetch has ended.
  auto asked = [this](const std::string& code) {
    const auto paths = site.PagePaths();
    return static_cast<std::size_t>(
        std::count_if(paths.begin(), paths.end(), [&](const std::string& p) {
          return p.rfind("/forum/index.php/board," + code + ".", 0) == 0;
        }));
  };
  for (const Case& c : {Case{"9", 3, 3}, Case{"7", 2, 3}}) {
    WriteAll(cacheDir + c.code + ".htm", "an older board");
    server.ClearRequests();
    bool seenUnderFinalName = false;
    ctx.CheckAbort = [&] {
      if (server.RequestCount() >= 2) seenUnderFinalName |= fs::exists(cacheDir + c.code + ".htm");
      return false;
    };

    const TFetchResult r = FetchPage(ctx, Board(c.code, /*useCache=*/false));

    EXPECT_EQ(r.Code, TFetchCode::kFailed) << c.code;
    EXPECT_GE(asked(c.code), c.minRequests) << c.code;
    EXPECT_LE(asked(c.code), c.maxRequests) << c.code;
    EXPECT_FALSE(seenUnderFinalName) << c.code;
    EXPECT_FALSE(fs::exists(cacheDir + c.code + ".htm")) << c.code;
    EXPECT_FALSE(fs::exists(cacheDir + kDownloadFileName)) << c.code;
  }
  // Asked for again next time, not served as it was.
  server.ClearRequests();
  ctx.CheckAbort = nullptr;
  EXPECT_EQ(FetchPage(ctx, Board("9")).Code, TFetchCode::kFailed);
  EXPECT_EQ(asked("9"), 3u);
}

// A page index that claims more pages than there are (the site answers any
// offset past the end with its last page) stops at the first page that
// brings nothing new; the cache holds each real page once.
TEST_F(FetchPageTest, LyingPageIndexStopsAtTheFirstRepeatedPage) {
  const std::string lie = "2147483647";
  std::string board = BoardPage(site.PrefURL(), "5", 1, 2, 50);
  board.replace(board.find(">2</a>"), 6, ">" + lie + "</a>");
  site.SetBoard("5", {board});
  std::string topic = TopicPage(site.PrefURL(), "55", 1, 2, 1, 4);
  topic.replace(topic.find(">2</a>"), 6, ">" + lie + "</a>");
  site.SetTopic("55", {topic});

  // The later pages go several at once, at most 12 ahead of the page being
  // judged: those asked beyond page 2 are given up, and no more are asked.
  constexpr std::size_t kAskedAtOnce = 12;
  const TFetchResult b = FetchPage(ctx, Board("5"));
  EXPECT_EQ(b.Code, TFetchCode::kReady);
  EXPECT_EQ(ReadAll(cacheDir + "5.htm"), board);
  EXPECT_GE(site.PagePaths().size(), 2u);
  EXPECT_LE(site.PagePaths().size(), 1 + kAskedAtOnce);

  server.ClearRequests();
  const TFetchResult t = FetchPage(ctx, Topic("5", "55"));
  EXPECT_EQ(t.Code, TFetchCode::kReady);
  EXPECT_EQ(ReadAll(cacheDir + "5/55.htm"), topic);
  // Page 137, then the claimed last page by number (capped), then the next
  // ones together. (A board page the first fetch gave up may still reach
  // the server after it returned.)
  std::vector<std::string> paths;
  for (const std::string& p : site.PagePaths())
    if (p.find("/topic,") != std::string::npos) paths.push_back(p);
  ASSERT_GE(paths.size(), 3u);
  EXPECT_LE(paths.size(), 2 + kAskedAtOnce);
  EXPECT_EQ(paths[1],
            "/forum/index.php/topic,55." + std::to_string(40LL * (kMaxPages - 1)) + ".html");
}

TEST_F(FetchPageTest, AbortDuringSecondPageDeletesTheBoardFile) {
  site.SetBoard("9", BoardPages("9", 3));
  // Escape answered Yes once the second page is on its way.
  ctx.CheckAbort = [this] { return server.RequestCount() >= 2; };

  const TFetchResult r = FetchPage(ctx, Board("9"));

  EXPECT_EQ(r.Code, TFetchCode::kFailed);
  EXPECT_FALSE(fs::exists(cacheDir + "9.htm"));
  EXPECT_FALSE(fs::exists(cacheDir + kDownloadFileName));
  // Page 3 goes with page 2.
  EXPECT_GE(server.RequestCount(), 2u);
  EXPECT_LE(server.RequestCount(), 3u);
  EXPECT_EQ(gauge.Events.back(), "hide");
}

TEST_F(FetchPageTest, ErrorAnswersAreFailuresThatTouchNothing) {
  site.SetBoard("9", BoardPages("9", 1));
  site.SetTopic("123", TopicPages("123", 1));
  ASSERT_EQ(FetchPage(ctx, Board("9")).Code, TFetchCode::kReady);
  ASSERT_EQ(FetchPage(ctx, Topic("9", "123")).Code, TFetchCode::kReady);
  const std::string board = ReadAll(cacheDir + "9.htm");
  const std::string topic = ReadAll(cacheDir + "9/123.htm");
  site.FailPath("/forum/index.php/board,9.0.html", 404);
  site.FailPath("/forum/index.php/topic,123.5440.html", 503);
  ServeFile("/files/gone.jpg", 404, "not found");
  ServeFile("/files/forbidden.htm", 403, "");
  ServeFile("/files/broken.htm", 500, "oops");

  ctx.CacheAllowed = false;
  EXPECT_EQ(FetchPage(ctx, Board("9", false)).Code, TFetchCode::kFailed);
  EXPECT_EQ(FetchPage(ctx, Topic("9", "123")).Code, TFetchCode::kFailed);
  EXPECT_EQ(ReadAll(cacheDir + "9.htm"), board);
  EXPECT_EQ(ReadAll(cacheDir + "9/123.htm"), topic);

  EXPECT_EQ(FetchPage(ctx, Whole(TPageKind::kPicture, server.Url("/files/gone.jpg"))).Code,
            TFetchCode::kFailed);
  EXPECT_FALSE(fs::exists(cacheDir + "9/123_2_1.jpg"));
  for (const char* path : {"/files/forbidden.htm", "/files/broken.htm"}) {
    const TFetchResult r = FetchPage(ctx, Whole(TPageKind::kOther, server.Url(path)));
    EXPECT_EQ(r.Code, TFetchCode::kFailed) << path;
    EXPECT_TRUE(r.ErrorText.empty());
  }
  // Nothing listens there any more.
  TFetchRequest nowhere = Whole(TPageKind::kOther, "http://127.0.0.1:1/x.htm");
  EXPECT_EQ(FetchPage(ctx, nowhere).Code, TFetchCode::kFailed);
  // Only web addresses are fetched.
  WriteAll(dir.path() + "secret.txt", "local");
  EXPECT_EQ(FetchPage(ctx, Whole(TPageKind::kOther, "file://" + dir.path() + "secret.txt")).Code,
            TFetchCode::kFailed);
}

TEST_F(FetchPageTest, AnyOkAnswerIsAPageAndRedirectsAreFollowed) {
  ServeFile("/files/pic.jpg", 200, std::string(150000, 'j'));
  ServeFile("/files/empty.htm", 200, "");
  fs::create_directories(cacheDir + "9");

  TFetchRequest picture = Whole(TPageKind::kPicture, server.Url("/moved"));
  const TFetchResult p = FetchPage(ctx, picture);
  EXPECT_EQ(p.Code, TFetchCode::kReady);
  EXPECT_EQ(p.Path, cacheDir + "9/123_2_1.jpg");
  EXPECT_EQ(ReadAll(p.Path), std::string(150000, 'j'));

  struct Case {
    std::string path;
    std::string body;
    std::string start;  // the gauge's scale: the length sent, else 64000
  };
  const Case cases[] = {{"/files/empty.htm", "", "start 16711680 0 reset"},
                        {"/chunked", "abc", "start 16711680 64000 reset"}};
  for (const auto& c : cases) {
    GaugeLog log;
    TFetchRequest other = Whole(TPageKind::kOther, server.Url(c.path));
    other.Gauge = &log;
    other.Colour = 0xFF0000;
    const TFetchResult r = FetchPage(ctx, other);
    EXPECT_EQ(r.Code, TFetchCode::kReady) << c.path;
    EXPECT_EQ(ReadAll(r.Path), c.body) << c.path;
    ASSERT_FALSE(log.Events.empty());
    EXPECT_EQ(log.Events.front(), c.start) << c.path;
    EXPECT_EQ(log.Events.back(), "hide");
  }
}

// A page cut short of the length its server announced is no page, whatever
// its kind; a picture stands under its name only once whole.
TEST_F(FetchPageTest, PageCutShortOfItsLengthFails) {
  fs::create_directories(cacheDir + "9");
  for (TPageKind kind : {TPageKind::kPicture, TPageKind::kOther}) {
    bool seenUnderFinalName = false;
    ctx.CheckAbort = [&] {
      seenUnderFinalName |= fs::exists(cacheDir + "9/123_2_1.jpg");
      return false;
    };
    const TFetchResult r = FetchPage(ctx, Whole(kind, server.Url("/cut")));
    EXPECT_EQ(r.Code, TFetchCode::kFailed) << static_cast<int>(kind);
    EXPECT_FALSE(seenUnderFinalName) << static_cast<int>(kind);
    EXPECT_FALSE(fs::exists(cacheDir + "9/123_2_1.jpg")) << static_cast<int>(kind);
    EXPECT_FALSE(fs::exists(cacheDir + "9/123_2_1.part.jpg")) << static_cast<int>(kind);
    EXPECT_FALSE(fs::exists(cacheDir + kDownloadFileName)) << static_cast<int>(kind);
  }
}

// A server that accepts and never answers is given up after the stall time,
// with nobody pressing Escape.
TEST_F(FetchPageTest, SilentServerFailsAfterTheStallTime) {
  ctx.StallSeconds = 1;
  const auto start = std::chrono::steady_clock::now();
  const TFetchResult r = FetchPage(ctx, Whole(TPageKind::kOther, server.Url("/stall/silent")));
  EXPECT_EQ(r.Code, TFetchCode::kFailed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_FALSE(fs::exists(cacheDir + kDownloadFileName));
}

TEST_F(FetchPageTest, StalledServerIsAbortedWhileSilent) {
  for (const char* path : {"/stall/body", "/stall/silent"}) {
    int checks = 0;
    const auto start = std::chrono::steady_clock::now();
    ctx.CheckAbort = [&] {
      ++checks;
      return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300);
    };
    const TFetchResult r = FetchPage(ctx, Whole(TPageKind::kOther, server.Url(path)));
    const auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(r.Code, TFetchCode::kFailed) << path;
    EXPECT_LT(elapsed, std::chrono::seconds(2)) << path;
    EXPECT_GE(checks, 2) << path;
    EXPECT_FALSE(fs::exists(cacheDir + kDownloadFileName)) << path;
  }
}

TEST_F(FetchPageTest, FileThatCannotBeCreatedIsReported) {
  ServeFile("/files/pic.jpg", 200, "jpeg");
  // No folder for forum 77 in the cache.
  TFetchRequest picture = Whole(TPageKind::kPicture, server.Url("/files/pic.jpg"));
  picture.Code = "77";
  const TFetchResult r = FetchPage(ctx, picture);
  EXPECT_EQ(r.Code, TFetchCode::kFailed);
  EXPECT_NE(r.ErrorText.find(cacheDir + "77/123_2_1.jpg"), std::string::npos) << r.ErrorText;
  EXPECT_EQ(r.ErrorText.rfind("Impossible de cr\xE9"
                              "er le fichier",
                              0),
            0u)
      << r.ErrorText;
  EXPECT_NE(r.ErrorText.find("Le dossier n'existe pas."), std::string::npos) << r.ErrorText;
}

TEST_F(FetchPageTest, LocalModeServesTheSampleFiles) {
  ctx.Online = false;
  WriteAll(localDir + kLocalBoardSample, "sample board");
  for (const char* code : {"9", "22", "35"}) {
    const TFetchResult r = FetchPage(ctx, Board(code));
    EXPECT_EQ(r.Code, TFetchCode::kReady);
    EXPECT_EQ(r.Path, localDir + kLocalBoardSample);
  }
  // No topic sample.
  EXPECT_EQ(FetchPage(ctx, Topic("9", "123")).Code, TFetchCode::kFailed);
  EXPECT_EQ(server.RequestCount(), 0u);
  EXPECT_FALSE(fs::exists(cacheDir + "9.htm"));
  EXPECT_TRUE(gauge.Events.empty());
}

}  // namespace
