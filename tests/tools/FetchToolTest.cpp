// qfbtool fetch and pages, run as a program against a forum on 127.0.0.1.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "RunQfbtool.h"
#include "support/ForumSite.h"
#include "support/LoopbackServer.h"
#include "support/NginxServer.h"
#include "support/TempDir.h"

using namespace qfb::test;

namespace {

// A private server's authority is trusted only when given.
TEST(FetchToolTest, CAFileLetsAPrivateServerBeFetched) {
  // The same address is fetched twice through nginx, which serves it over TLS in front of the
  // plain server, first with the authority's file and then without.
  TempDir dir;
  LoopbackServer server;
  server.Routes().Get("/page.htm", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html>priv\xE9</html>", "text/html");
  });
  server.Start();
  NginxServer nginx(server.Port());
  ASSERT_EQ(nginx.Error(), "");
  const std::string cache = dir.path() + "c";
  const std::string url = nginx.Url(TNginxSite::Good, "/page.htm");

  const TToolRun trusted =
      RunQfbtool({"fetch", "page", url, "--cache", cache, "--ca-file", nginx.CAFile()});
  EXPECT_EQ(trusted.out, "{\"result\":0,\"file\":\"" + cache + "/Res.htm\"}\n") << trusted.err;
  // The page is stored byte for byte: the single byte E9 is not turned into UTF-8, unlike the
  // tool's own messages.
  EXPECT_EQ(ReadAll(cache + "/Res.htm"), "<html>priv\xE9</html>");

  // The cache already holds Res.htm from the run above, yet the refused fetch must report a
  // failure and no file.
  const TToolRun refused = RunQfbtool({"fetch", "page", url, "--cache", cache});
  EXPECT_EQ(refused.out, "{\"result\":1,\"file\":\"\"}\n");
  EXPECT_EQ(
      refused.err,
      "qfbtool fetch: certificat non valide pour 127.0.0.1 : autorit\xC3\xA9 de certification "
      "inconnue\n");
  server.Stop();
}

TEST(FetchToolTest, FetchBoardStoresAllPagesInTheCacheFolder) {
  TempDir dir;
  LoopbackServer server;
  ForumSite site(server, 20, 40);
  server.Start();
  // Two pages of 20 topics. The number in the address is the offset of the first topic, so page 2
  // is asked for as board,9.20.
  const std::vector<std::string> pages = {BoardPage(site.PrefURL(), "9", 1, 2, 20),
                                          BoardPage(site.PrefURL(), "9", 2, 2, 20)};
  site.SetBoard("9", pages);
  const std::string cache = dir.path() + "archive";

  const TToolRun first = RunQfbtool(
      {"fetch", "board", "9", "--prefix", site.PrefURL(), "--cache", cache, "--per-page", "20"});
  EXPECT_EQ(first.code, 0);
  EXPECT_EQ(first.out, "{\"result\":0,\"file\":\"" + cache + "/9.htm\"}\n");
  EXPECT_EQ(site.PagePaths(), (std::vector<std::string>{"/forum/index.php/board,9.0.html",
                                                        "/forum/index.php/board,9.20.html"}));
  // All pages of a board end up in one file, one after the other in page order.
  EXPECT_EQ(ReadAll(cache + "/9.htm"), pages[0] + pages[1]);

  // From the cache without a request; with --refresh the first page shows
  // nothing new.
  server.ClearRequests();
  const std::vector<std::string> again = {
      "fetch", "board", "9", "--prefix", site.PrefURL(), "--cache", cache, "--per-page", "20"};
  EXPECT_EQ(RunQfbtool(again).out, first.out);
  EXPECT_EQ(server.RequestCount(), 0u);
  std::vector<std::string> refresh = again;
  refresh.push_back("--refresh");
  // Result 2 means that nothing is new: the first page was asked for, the second was not, and the
  // stored file is still named.
  EXPECT_EQ(RunQfbtool(refresh).out, "{\"result\":2,\"file\":\"" + cache + "/9.htm\"}\n");
  EXPECT_EQ(server.RequestCount(), 1u);

  // A failed download, then the page count of a stored first page.
  site.FailPath("/forum/index.php/board,9.0.html", 500);
  EXPECT_EQ(RunQfbtool(refresh).out, "{\"result\":1,\"file\":\"\"}\n");
  WriteAll(dir.file("first.htm"), pages[0]);
  // The number of pages is read from the links of the first page alone, without a server.
  EXPECT_EQ(RunQfbtool({"pages", dir.file("first.htm")}).out, "{\"pages\":2}\n");

  // Usage errors.
  EXPECT_EQ(RunQfbtool({"fetch", "board", "9", "--cache", cache}).code, 2);
  // The board number becomes the name of the cache file, as in 9.htm, so one that holds a path is
  // turned down as a usage error.
  EXPECT_EQ(
      RunQfbtool({"fetch", "board", "../9", "--prefix", site.PrefURL(), "--cache", cache}).code, 2);
  EXPECT_EQ(RunQfbtool({"fetch", "board", "9", "--prefix", site.PrefURL(), "--cache", cache,
                        "--per-page", "x"})
                .code,
            2);
  EXPECT_EQ(RunQfbtool({"pages", dir.file("missing.htm")}).code, 2);
}

TEST(FetchToolTest, KindIsCheckedFirst) {
  // The command has two faults, an unknown kind and no --cache. Only the first may be reported,
  // since the options needed depend on the kind.
  const TToolRun r = RunQfbtool({"fetch", "zzz"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("unknown kind 'zzz'"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("--cache DIR is required"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty());
}

TEST(FetchToolTest, TimeoutAbortsAServerThatNeverAnswers) {
  TempDir dir;
  // Takes every request and says nothing until the test ends.
  LoopbackServer silent;
  // The pattern takes any path, so page and board requests both hang. The 60 seconds are longer
  // than the 30 allowed below, so a run that waited for this answer would fail the test.
  silent.Routes().Get(".*", [&silent](const httplib::Request&, httplib::Response& res) {
    silent.WaitForRelease(std::chrono::seconds(60));
    res.set_content("late", "text/html");
  });
  silent.Start();
  LoopbackServer server;
  ForumSite site(server, 20, 40);
  server.Start();
  site.SetBoard("9", {BoardPage(site.PrefURL(), "9", 1, 1, 20)});
  // Board 7 fails at once with a 500, for the comparison with a timeout further down.
  site.FailPath("/forum/index.php/board,7.0.html", 500);
  const std::string cache = dir.path() + "archive";

  const std::vector<std::vector<std::string>> stalled = {
      {"fetch", "page", silent.Url("/page.htm"), "--cache", cache, "--timeout", "0.5"},
      {"fetch", "board", "5", "--prefix", silent.Url("/forum/"), "--cache", cache, "--timeout",
       "0.5"},
  };
  for (const auto& args : stalled) {
    SCOPED_TRACE(args[1]);
    const auto t0 = std::chrono::steady_clock::now();
    const TToolRun r = RunQfbtool(args);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Running out of time has an exit status of its own kind, neither success nor the 2 of a usage
    // error.
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.code, 2);  // not a usage error
    // The limit is given as 0.5 but printed with a decimal comma, as French writes it.
    EXPECT_NE(r.err.find("qfbtool fetch: délai de 0,5 s dépassé, téléchargement abandonné\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("timed out"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "{\"result\":1,\"file\":\"\"}\n");
    // It waited for the time given, and not for the server.
    EXPECT_GE(seconds, 0.5);
    EXPECT_LT(seconds, 30.0);
  }
  // One request for each of the two runs: a fetch that was given up is not tried again.
  EXPECT_EQ(silent.RequestCount(), 2u);

  // No limit, or one that is not reached: the fetch goes as before.
  for (const char* timeout : {"0", "120"}) {
    // Each limit gets its own folder, archive0 and archive120; with a shared one the second run
    // would find the board in the cache and download nothing.
    const std::string folder = cache + timeout;
    const TToolRun r = RunQfbtool({"fetch", "board", "9", "--prefix", site.PrefURL(), "--cache",
                                   folder, "--per-page", "20", "--timeout", timeout});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "{\"result\":0,\"file\":\"" + folder + "/9.htm\"}\n");
  }
  // A failure that is not the clock's keeps its exit status.
  const TToolRun failed = RunQfbtool(
      {"fetch", "board", "7", "--prefix", site.PrefURL(), "--cache", cache, "--timeout", "30"});
  // The server's refusal shows only in the result field; the exit status stays 0, as for a fetch
  // that worked.
  EXPECT_EQ(failed.code, 0);
  EXPECT_EQ(failed.out, "{\"result\":1,\"file\":\"\"}\n");

  // A limit must be a whole, finite number of seconds or a fraction of one, not negative and
  // without a unit. Anything else ends the run before a result is printed.
  for (const char* bad : {"-1", "x", "1s", "nan", ""}) {
    SCOPED_TRACE(bad);
    const TToolRun r =
        RunQfbtool({"fetch", "page", silent.Url("/page.htm"), "--cache", cache, "--timeout", bad});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.out.empty());
  }
}

}  // namespace

namespace {

// The core's French messages reach the terminal in UTF-8: a Windows-1252
// accent alone would print as a broken character.
TEST(FetchToolTest, ErrorsAndReasonsAreWrittenInUtf8) {
  TempDir dir;
  LoopbackServer server;
  server.Routes().Get("/pic.jpg", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("jpeg", "image/jpeg");
  });
  server.Start();
  // A cache whose forum folder is a file: the picture cannot be created.
  WriteAll(dir.path() + "cache/77", "in the way");
  // Three failures from different places: a port of this machine where nothing should be
  // listening, a path the server does not know, and a file that cannot be created on disk.
  const struct {
    std::vector<std::string> Args;
    std::string Message;
  } cases[] = {
      {{"fetch", "page", "http://127.0.0.1:1/x.htm", "--cache", dir.path() + "cache"},
       "qfbtool fetch: connexion refus\xC3\xA9"
       "e\n"},
      {{"fetch", "page", server.Url("/missing.htm"), "--cache", dir.path() + "cache"},
       "qfbtool fetch: le serveur a r\xC3\xA9pondu 404\n"},
      {{"fetch", "picture", "77", "1", "0", "0", server.Url("/pic.jpg"), "--cache",
        dir.path() + "cache"},
       "qfbtool fetch: Impossible de cr\xC3\xA9"
       "er le fichier"},
  };
  for (const auto& c : cases) {
    const TToolRun run = RunQfbtool(c.Args);
    SCOPED_TRACE(run.err);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "{\"result\":1,\"file\":\"\"}\n");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It lets the last message go on after the part given here.
    EXPECT_EQ(run.err.rfind(c.Message, 0), 0u);
    for (std::size_t i = 0; i < run.err.size(); ++i) {
      const auto b = static_cast<unsigned char>(run.err[i]);
      // Every byte above ASCII belongs to a two-byte UTF-8 sequence here.
      if (b >= 0x80) {
        // The range C2 to DF holds the lead bytes of two-byte sequences: é must come as C3 A9, and
        // a lone E9 fails here. The length is checked first so that the next byte can be read.
        ASSERT_TRUE(b >= 0xC2 && b <= 0xDF && i + 1 < run.err.size()) << i;
        // Moving i on here steps over the second byte, which the loop would otherwise take for a
        // lead byte and refuse.
        const auto next = static_cast<unsigned char>(run.err[++i]);
        ASSERT_TRUE(next >= 0x80 && next <= 0xBF) << i;
      }
    }
  }
}

}  // namespace
