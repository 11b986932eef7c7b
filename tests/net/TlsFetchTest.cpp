// Boards and topics fetched over HTTPS and HTTP/2 from Debian's nginx in
// front of the demo forum: the same files as over plain HTTP/1.1, on one
// connection; certificates checked; conditional requests answered 304.
#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "demo-forum/DemoForum.h"
#include "forum/BoardParser.h"
#include "forum/ForumPaging.h"
#include "forum/TopicParser.h"
#include "net/FetchPage.h"
#include "support/FetchRequests.h"
#include "support/NginxServer.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace qfb;
using namespace qfb::test;

namespace {

constexpr int kBoardPerPage = 50;
constexpr int kTopicPerPage = 40;

class TlsFetchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A proxy from the environment must not stand between the test and us.
    for (const char* v :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      unsetenv(v);
    demo::TDemoOptions o;
    o.Seed = 7;
    o.Today = {2008, 1, 15};
    o.BoardSize = 300;   // 6 site pages
    o.TopicSize = 5000;  // 125 site pages
    o.PerPageBoard = kBoardPerPage;
    o.PerPageTopic = kTopicPerPage;
    forum = new demo::DemoForum(o);
    const bool bound = forum->Bind(0) > 0;
    // Idle connections close after a second, as busy servers let them go.
    nginx = new NginxServer(forum->Port(), 1);
    // Its pages give the address the reader asks, as the real forum's do.
    forum->SetPublicUrl(Prefix(TNginxSite::Good));
    if (bound) forum->Start();
  }
  static void TearDownTestSuite() {
    delete nginx;
    delete forum;
  }

  void SetUp() override {
    // Fails here, never skips: CI installs nginx-light and openssl.
    ASSERT_GT(forum->Port(), 0);
    ASSERT_EQ(nginx->Error(), "");
    fs::create_directories(cache.path() + Code(0));
    ctx.CacheDir = cache.path();
    ctx.RandomPage = [] { return 37; };
    ctx.StallSeconds = 30;
    nginx->Settle();  // what earlier cases asked is all in the log
  }

  static std::string Prefix(TNginxSite site) { return nginx->Url(site, "/forum/"); }
  static std::string Plain() {
    return "http://127.0.0.1:" + std::to_string(forum->Port()) + "/forum/";
  }

  TFetchRequest Board(const std::string& prefix) const {
    TFetchRequest r = BoardRequest(prefix, Code(0), kBoardPerPage);
    r.CAFile = nginx->CAFile();
    return r;
  }

  TFetchRequest Topic(const std::string& prefix) const {
    TFetchRequest r = TopicRequest(prefix, Code(0), std::to_string(TopicId()), kTopicPerPage);
    r.CAFile = nginx->CAFile();
    return r;
  }

  static std::string Code(int forumIndex) { return std::to_string(forum->Board(forumIndex)->Code); }
  static int TopicId() { return forum->Board(0)->Forum.Discs.front().TopicId; }

  // The bytes of a fetch into a cache of its own.
  std::string FetchInto(const TFetchRequest& req) {
    TempDir own;
    fs::create_directories(own.path() + Code(0));
    TFetchContext c = ctx;
    c.CacheDir = own.path();
    const TFetchResult r = FetchPage(c, req);
    EXPECT_EQ(r.Code, TFetchCode::kReady) << r.Reason;
    return r.Code == TFetchCode::kReady ? ReadAll(r.Path) : std::string();
  }

  // The requests nginx served since `from` (an index into its log), once
  // at least `count` are logged.
  static std::vector<TNginxRequest> Since(std::size_t from, std::size_t count = 0) {
    std::vector<TNginxRequest> all = nginx->Requests(from + count);
    return std::vector<TNginxRequest>(all.begin() + std::min(from, all.size()), all.end());
  }

  static std::set<long> Connections(const std::vector<TNginxRequest>& requests) {
    std::set<long> c;
    for (const TNginxRequest& r : requests) c.insert(r.Connection);
    return c;
  }

  static demo::DemoForum* forum;
  static NginxServer* nginx;
  TempDir cache;
  TFetchContext ctx;
};

demo::DemoForum* TlsFetchTest::forum = nullptr;
NginxServer* TlsFetchTest::nginx = nullptr;

TEST_F(TlsFetchTest, BoardAndLongTopicOverHttp2AreTheHttp11FilesOnOneConnection) {
  const std::string plain = Plain();
  for (bool topic : {false, true}) {
    SCOPED_TRACE(topic ? "topic" : "board");
    const std::string overHttp1 = FetchInto(topic ? Topic(plain) : Board(plain));
    const std::size_t before = nginx->Requests().size();
    const std::string overHttp2 =
        FetchInto(topic ? Topic(Prefix(TNginxSite::Good)) : Board(Prefix(TNginxSite::Good)));
    const auto served = Since(before, topic ? 125 : 6);
    ASSERT_FALSE(overHttp1.empty());
    EXPECT_TRUE(overHttp2 == overHttp1)
        << overHttp2.size() << " bytes against " << overHttp1.size();
    // The far topic page (the last one), then the 124 others.
    EXPECT_EQ(served.size(), topic ? 125u : 6u);
    EXPECT_EQ(Connections(served).size(), 1u);
    for (const TNginxRequest& r : served) EXPECT_EQ(r.Protocol, "HTTP/2.0") << r.Target;
  }
}

// What the reader does next: the pages cut up with the https address it
// asked, every discussion and message found.
TEST_F(TlsFetchTest, PagesFetchedOverHttpsAreCutUpWithTheHttpsAddress) {
  const std::string prefix = Prefix(TNginxSite::Good);
  TEnrForum board(Code(0));
  TStringList authors;
  ParseBoardLines(board, TLines(FetchInto(Board(prefix))), prefix, authors);
  EXPECT_EQ(board.Discs.size(), 300u);
  TEnrDisc topic;
  EXPECT_TRUE(ParseTopicLines(topic, TLines(FetchInto(Topic(prefix))), prefix, authors));
  EXPECT_EQ(topic.Messages.size(), 5000u);
}

TEST_F(TlsFetchTest, Http11ServerStillGetsSeveralConnectionsAndTheSameFile) {
  const std::string overHttp1 = FetchInto(Topic(Plain()));
  const std::size_t before = nginx->Requests().size();
  const std::string overTls = FetchInto(Topic(Prefix(TNginxSite::Http1)));
  const auto served = Since(before, 125);
  EXPECT_TRUE(overTls == overHttp1);
  const std::size_t connections = Connections(served).size();
  EXPECT_GT(connections, 1u);
  EXPECT_LE(connections, 6u);
  for (const TNginxRequest& r : served) EXPECT_EQ(r.Protocol, "HTTP/1.1");
  // The connections opened for the later pages may resume the first one's
  // TLS session instead of a full handshake each. (Not every one does:
  // those started together may take a ticket the server has just replaced.)
  std::set<long> resumed;
  for (const TNginxRequest& r : served)
    if (r.SessionReused) resumed.insert(r.Connection);
  EXPECT_GE(resumed.size(), 1u);
}

// Kept connections the server has closed meanwhile (nginx lets an idle one
// go after a second here) are no failure of the next pages: they are asked
// on new ones.
TEST_F(TlsFetchTest, ConnectionsClosedByTheServerWhileIdleAreReplaced) {
  for (TNginxSite site : {TNginxSite::Http1, TNginxSite::Good}) {
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      TempDir own;
      fs::create_directories(own.path() + Code(0));
      TFetchContext c = ctx;
      c.CacheDir = own.path();
      const TFetchResult r = FetchPage(c, Topic(Prefix(site)));
      EXPECT_EQ(r.Code, TFetchCode::kReady) << r.Reason;
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
  }
}

TEST_F(TlsFetchTest, BadCertificatesAreRefusedWithTheirReason) {
  struct TCase {
    const char* Name;
    TNginxSite Site;
    bool GiveCA;
    std::string Reason;
  };
  const std::string host = "certificat non valide pour 127.0.0.1 : ";
  const TCase cases[] = {
      {"expired", TNginxSite::Expired, true, host + "expir\xE9"},
      {"another name", TNginxSite::WrongHost, true, host + "d\xE9livr\xE9 pour un autre nom"},
      {"unknown authority", TNginxSite::UnknownCA, true,
       host + "autorit\xE9 de certification inconnue"},
      {"test authority not given", TNginxSite::Good, false,
       host + "autorit\xE9 de certification inconnue"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFetchRequest req = Board(Prefix(c.Site));
    if (!c.GiveCA) req.CAFile.clear();
    const std::size_t before = nginx->Requests().size();
    const TFetchResult r = FetchPage(ctx, req);
    EXPECT_EQ(r.Code, TFetchCode::kFailed);
    EXPECT_EQ(r.Reason, c.Reason);
    EXPECT_FALSE(fs::exists(cache.file(Code(0) + ".htm")));
    EXPECT_FALSE(fs::exists(cache.file(kDownloadFileName)));
    // Not asked again without the check.
    EXPECT_TRUE(Since(before).empty());
  }
}

TEST_F(TlsFetchTest, CAFileThatCannotBeReadIsSaid) {
  TFetchRequest req = Board(Prefix(TNginxSite::Good));
  req.CAFile = cache.file("absent.pem");
  const TFetchResult r = FetchPage(ctx, req);
  EXPECT_EQ(r.Code, TFetchCode::kFailed);
  EXPECT_EQ(r.Reason, "fichier de certificats illisible : " + req.CAFile);
}

TEST_F(TlsFetchTest, RedirectFromHttpsToHttpIsRefused) {
  TFetchRequest req;
  req.Kind = TPageKind::kOther;
  req.Address = nginx->Url(TNginxSite::Good, "/to-http/forum/index.php");
  req.CAFile = nginx->CAFile();
  const TFetchResult r = FetchPage(ctx, req);
  EXPECT_EQ(r.Code, TFetchCode::kFailed);
  EXPECT_EQ(r.Reason,
            "redirection de https vers http refus\xE9"
            "e");
  EXPECT_FALSE(fs::exists(cache.file(kDownloadFileName)));
}

TEST_F(TlsFetchTest, SecondFetchOfTheSameBoardIsAnswered304AndKeepsTheCopy) {
  for (bool topic : {false, true}) {
    SCOPED_TRACE(topic ? "topic" : "board");
    const TFetchRequest req =
        topic ? Topic(Prefix(TNginxSite::Good)) : Board(Prefix(TNginxSite::Good));
    TFetchRequest first = req;
    first.UseCache = true;
    const TFetchResult a = FetchPage(ctx, first);
    ASSERT_EQ(a.Code, TFetchCode::kReady) << a.Reason;
    const std::string bytes = ReadAll(a.Path);
    nginx->Settle();

    // The refresh command: the cache may not answer by itself.
    TFetchContext refresh = ctx;
    refresh.CacheAllowed = false;
    const std::size_t before = nginx->Requests().size();
    const TFetchResult b = FetchPage(refresh, first);
    const auto served = Since(before, 1);
    EXPECT_EQ(b.Code, TFetchCode::kUnchanged) << b.Reason;
    EXPECT_EQ(b.Path, a.Path);
    EXPECT_EQ(ReadAll(b.Path), bytes);
    ASSERT_EQ(served.size(), 1u);
    EXPECT_EQ(served[0].Status, 304);
  }
}

TEST_F(TlsFetchTest, ChangedBoardIsFetchedWholeDespiteItsValidators) {
  TFetchRequest req = Board(Prefix(TNginxSite::Good));
  req.Code = Code(1);  // a board of its own: the other cases read board 0
  req.UseCache = true;
  ASSERT_EQ(FetchPage(ctx, req).Code, TFetchCode::kReady);
  const std::string before = ReadAll(cache.file(req.Code + ".htm"));
  httplib::Client client("127.0.0.1", forum->Port());
  ASSERT_TRUE(client.Get("/forum/control/add?forum=" + req.Code));

  TFetchContext refresh = ctx;
  refresh.CacheAllowed = false;
  const TFetchResult r = FetchPage(refresh, req);
  EXPECT_EQ(r.Code, TFetchCode::kReady) << r.Reason;
  EXPECT_NE(ReadAll(r.Path), before);
}

}  // namespace
