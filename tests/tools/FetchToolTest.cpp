// qfbtool fetch and pages, run as a program against a forum on 127.0.0.1.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/ForumSite.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

using namespace qfb::test;

namespace {

struct RunResult {
  int exitCode = -1;
  std::string out;
};

// Arguments are single-quoted for the shell; none of ours holds a quote.
RunResult RunTool(const std::vector<std::string>& args) {
  std::string cmd = QFBTOOL_PATH;
  for (const auto& a : args) cmd += " '" + a + "'";
  cmd += " 2>/dev/null";
  RunResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = pclose(p);
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  return r;
}

TEST(FetchToolTest, FetchBoardStoresAllPagesInTheCacheFolder) {
  TempDir dir;
  LoopbackServer server;
  ForumSite site(server, 20, 40);
  server.Start();
  const std::vector<std::string> pages = {BoardPage(site.PrefURL(), "9", 1, 2, 20),
                                          BoardPage(site.PrefURL(), "9", 2, 2, 20)};
  site.SetBoard("9", pages);
  const std::string cache = dir.path() + "archive";

  const RunResult first = RunTool(
      {"fetch", "board", "9", "--prefix", site.PrefURL(), "--cache", cache, "--per-page", "20"});
  EXPECT_EQ(first.exitCode, 0);
  EXPECT_EQ(first.out, "{\"result\":0,\"file\":\"" + cache + "/9.htm\"}\n");
  EXPECT_EQ(site.PagePaths(), (std::vector<std::string>{"/forum/index.php/board,9.0.html",
                                                        "/forum/index.php/board,9.20.html"}));
  EXPECT_EQ(ReadAll(cache + "/9.htm"), pages[0] + pages[1]);

  // From the cache without a request; with --refresh the first page shows
  // nothing new.
  server.ClearRequests();
  const std::vector<std::string> again = {"fetch", "board", "9", "--prefix", site.PrefURL(),
                                          "--cache", cache, "--per-page", "20"};
  EXPECT_EQ(RunTool(again).out, first.out);
  EXPECT_EQ(server.RequestCount(), 0u);
  std::vector<std::string> refresh = again;
  refresh.push_back("--refresh");
  EXPECT_EQ(RunTool(refresh).out, "{\"result\":2,\"file\":\"" + cache + "/9.htm\"}\n");
  EXPECT_EQ(server.RequestCount(), 1u);

  // A failed download, then the page count of a stored first page.
  site.FailPath("/forum/index.php/board,9.0.html", 500);
  EXPECT_EQ(RunTool(refresh).out, "{\"result\":1,\"file\":\"\"}\n");
  WriteAll(dir.file("first.htm"), pages[0]);
  EXPECT_EQ(RunTool({"pages", dir.file("first.htm")}).out, "{\"pages\":2}\n");

  // Usage errors.
  EXPECT_EQ(RunTool({"fetch", "board", "9", "--cache", cache}).exitCode, 2);
  EXPECT_EQ(RunTool({"fetch", "board", "../9", "--prefix", site.PrefURL(), "--cache", cache})
                .exitCode,
            2);
  EXPECT_EQ(RunTool({"fetch", "board", "9", "--prefix", site.PrefURL(), "--cache", cache,
                     "--per-page", "x"})
                .exitCode,
            2);
  EXPECT_EQ(RunTool({"pages", dir.file("missing.htm")}).exitCode, 2);
}

}  // namespace
