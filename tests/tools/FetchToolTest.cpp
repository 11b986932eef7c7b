// qfbtool fetch and pages, run as a program against a forum on 127.0.0.1.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "RunQfbtool.h"
#include "support/ForumSite.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

using namespace qfb::test;

namespace {


TEST(FetchToolTest, FetchBoardStoresAllPagesInTheCacheFolder) {
  TempDir dir;
  LoopbackServer server;
  ForumSite site(server, 20, 40);
  server.Start();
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
  EXPECT_EQ(ReadAll(cache + "/9.htm"), pages[0] + pages[1]);

  // From the cache without a request; with --refresh the first page shows
  // nothing new.
  server.ClearRequests();
  const std::vector<std::string> again = {"fetch", "board", "9", "--prefix", site.PrefURL(),
                                          "--cache", cache, "--per-page", "20"};
  EXPECT_EQ(RunQfbtool(again).out, first.out);
  EXPECT_EQ(server.RequestCount(), 0u);
  std::vector<std::string> refresh = again;
  refresh.push_back("--refresh");
  EXPECT_EQ(RunQfbtool(refresh).out, "{\"result\":2,\"file\":\"" + cache + "/9.htm\"}\n");
  EXPECT_EQ(server.RequestCount(), 1u);

  // A failed download, then the page count of a stored first page.
  site.FailPath("/forum/index.php/board,9.0.html", 500);
  EXPECT_EQ(RunQfbtool(refresh).out, "{\"result\":1,\"file\":\"\"}\n");
  WriteAll(dir.file("first.htm"), pages[0]);
  EXPECT_EQ(RunQfbtool({"pages", dir.file("first.htm")}).out, "{\"pages\":2}\n");

  // Usage errors.
  EXPECT_EQ(RunQfbtool({"fetch", "board", "9", "--cache", cache}).code, 2);
  EXPECT_EQ(RunQfbtool({"fetch", "board", "../9", "--prefix", site.PrefURL(), "--cache", cache})
                .code,
            2);
  EXPECT_EQ(RunQfbtool({"fetch", "board", "9", "--prefix", site.PrefURL(), "--cache", cache,
                     "--per-page", "x"})
                .code,
            2);
  EXPECT_EQ(RunQfbtool({"pages", dir.file("missing.htm")}).code, 2);
}

}  // namespace
