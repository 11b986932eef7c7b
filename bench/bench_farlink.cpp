// A 5,000-message topic (125 pages of 40) fetched with FetchPage from the
// demo forum, over its far link (50 ms round trip, 100 Mbit/s) and over the
// bare loopback, against the link's floor for the same bytes: two round
// trips plus the compressed bytes at the rate. Not a timed test: it prints.
//
//   bench_farlink [RUNS] [OLD_QFBTOOL]
//
// OLD_QFBTOOL (or $QFB_OLD_QFBTOOL): a qfbtool built from an older commit;
// its `fetch topic` runs against the same forums for the "before" figures.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "NoProxies.h"
#include "demo-forum/DemoFarLink.h"
#include "demo-forum/DemoForum.h"
#include "forum/ForumPaging.h"
#include "net/FetchPage.h"
#include "net/HttpBatch.h"

namespace fs = std::filesystem;
using namespace qfb;

namespace {

constexpr int kMessages = 5000;
constexpr int kPerPage = 40;
constexpr int kRttMs = 50;
constexpr double kMbit = 100;

struct TFetch {
  double Ms = 0;
  std::size_t Connections = 0;  // new client connections the server saw
  std::string File;
  bool Ok = false;
};

std::string TempDir() {
  char name[] = "/tmp/qfb-farlink-XXXXXX";
  const char* d = mkdtemp(name);
  return d ? std::string(d) + "/" : std::string();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

TFetch FetchNew(demo::DemoForum& forum, int code, int topicId) {
  const std::string dir = TempDir();
  TFetchContext ctx;
  ctx.CacheDir = dir + "Cache/";
  fs::create_directories(ctx.CacheDir + std::to_string(code));
  ctx.RandomPage = [] { return 37; };
  TFetchRequest req;
  req.Kind = TPageKind::kTopic;
  req.Paging = &ForumPaging();
  req.Code = std::to_string(code);
  req.Name = std::to_string(topicId);
  req.Address = TopicAddress(forum.PrefUrl());
  req.ItemsPerPage = kPerPage;
  const std::size_t before = forum.Link().Connections();
  const auto start = std::chrono::steady_clock::now();
  const TFetchResult r = FetchPage(ctx, req);
  TFetch f;
  f.Ms = MsSince(start);
  f.Connections = forum.Link().Connections() - before;
  f.Ok = r.Code == TFetchCode::kReady;
  if (f.Ok) f.File = ReadFile(r.Path);
  fs::remove_all(dir);
  return f;
}

TFetch FetchOld(const std::string& qfbtool, demo::DemoForum& forum, int code, int topicId) {
  TFetch f;
  if (qfbtool.empty()) return f;
  const std::string dir = TempDir();
  const std::string cache = dir + "Cache/";
  fs::create_directories(cache + std::to_string(code));
  const std::string cmd = "'" + qfbtool + "' fetch topic " + std::to_string(code) + " " +
                          std::to_string(topicId) + " --prefix " + forum.PrefUrl() + " --cache " +
                          cache + " > " + dir + "out.json 2>&1";
  const std::size_t before = forum.Link().Connections();
  const auto start = std::chrono::steady_clock::now();
  const int rc = std::system(cmd.c_str());
  f.Ms = MsSince(start);
  f.Connections = forum.Link().Connections() - before;
  const std::string file = cache + std::to_string(code) + "/" + std::to_string(topicId) + ".htm";
  f.Ok = rc == 0 && fs::exists(file);
  if (f.Ok) f.File = ReadFile(file);
  fs::remove_all(dir);
  return f;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  qfb::bench::NoProxies();
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::string oldTool = argc > 2 ? argv[2] : "";
  if (oldTool.empty() && std::getenv("QFB_OLD_QFBTOOL")) oldTool = std::getenv("QFB_OLD_QFBTOOL");

  demo::TDemoOptions o;
  o.Seed = 7;
  o.Today = {2008, 1, 15};
  o.TopicSize = kMessages;
  o.PerPageTopic = kPerPage;
  demo::TDemoOptions far = o;
  far.Link.RttMs = kRttMs;
  far.Link.Mbit = kMbit;
  demo::DemoForum loop(o), remote(far);
  if (loop.Bind(0) <= 0 || remote.Bind(0) <= 0) {
    std::fprintf(stderr, "no free port\n");
    return 1;
  }
  loop.Start();
  remote.Start();

  // The topic, made before any clock runs, and the bytes of its pages.
  const auto board = loop.Board(0);
  const int code = board->Code;
  const int topicId = board->Forum.Discs.front().TopicId;
  remote.Board(0);
  loop.Topic(topicId);
  remote.Topic(topicId);
  const int pages = (kMessages + kPerPage - 1) / kPerPage;
  std::size_t plain = 0, packed = 0;
  for (int p = 0; p < pages; ++p) {
    const std::string path = o.Prefix + "index.php/topic," + std::to_string(topicId) + "." +
                             std::to_string(p * kPerPage) + ".html";
    const std::string body = loop.Answer(path).Body;
    plain += body.size();
    packed += demo::Gzip(body).size();
  }
  const double floorMs = 2.0 * kRttMs + packed * 8.0 / (kMbit * 1e6) * 1000.0;
  std::printf("topic %d of forum %d: %d messages, %d pages of %d; %zu KB, %zu KB gzip\n", topicId,
              code, kMessages, pages, kPerPage, plain / 1024, packed / 1024);
  // HTTP/1.1 asks each page on a kept connection a round trip after the
  // previous one: with the host's 6 connections, that bounds the fetch too.
  const double plainFloorMs = 2.0 * kRttMs + plain * 8.0 / (kMbit * 1e6) * 1000.0;
  const double roundsMs = double((pages + 5) / 6 + 1) * kRttMs;
  std::printf("far link %d ms, %.0f Mbit/s: floor %.0f ms (2 round trips + gzip bytes / rate)\n",
              kRttMs, kMbit, floorMs);
  std::printf(
      "  uncompressed floor %.0f ms; HTTP/1.1 on 6 connections: at least %.0f ms of "
      "round trips\n",
      plainFloorMs, roundsMs);
  if (oldTool.empty()) std::printf("(no old qfbtool given: \"before\" columns left out)\n");

  std::printf("%4s | %9s %5s %9s %5s | %9s %5s %9s %5s\n", "run", "far new", "conn", "far old",
              "conn", "loop new", "conn", "loop old", "conn");
  std::vector<double> farNew, farOld, loopNew, loopOld;
  std::size_t farNewConn = 0, farOldConn = 0;
  bool same = true;
  for (int i = 0; i < runs; ++i) {
    const TFetch a = FetchNew(remote, code, topicId);
    const TFetch b = FetchOld(oldTool, remote, code, topicId);
    const TFetch c = FetchNew(loop, code, topicId);
    const TFetch d = FetchOld(oldTool, loop, code, topicId);
    if (!a.Ok || !c.Ok) std::printf("  a fetch failed\n");
    // The pages hold their server's address: compare within one forum.
    const bool sameNow = a.Ok && c.Ok && (!b.Ok || b.File == a.File) && (!d.Ok || d.File == c.File);
    if (!sameNow)
      std::printf("  cache files: far new %zu, far old %zu, loop new %zu, loop old %zu bytes\n",
                  a.File.size(), b.File.size(), c.File.size(), d.File.size());
    same = same && sameNow;
    farNew.push_back(a.Ms);
    loopNew.push_back(c.Ms);
    if (b.Ok) farOld.push_back(b.Ms);
    if (d.Ok) loopOld.push_back(d.Ms);
    farNewConn = std::max(farNewConn, a.Connections);
    farOldConn = std::max(farOldConn, b.Connections);
    std::printf("%4d | %9.0f %5zu %9.0f %5zu | %9.0f %5zu %9.0f %5zu\n", i + 1, a.Ms, a.Connections,
                b.Ms, b.Connections, c.Ms, c.Connections, d.Ms, d.Connections);
    std::fflush(stdout);
  }
  std::printf("%4s | %9.0f %5s %9.0f %5s | %9.0f %5s %9.0f %5s  (median, ms)\n", "med",
              Median(farNew), "", Median(farOld), "", Median(loopNew), "", Median(loopOld), "");
  std::printf(
      "far link, new: %.2fx the floor, at most %zu connections; old: %.2fx, %zu connections\n",
      Median(farNew) / floorMs, farNewConn, Median(farOld) / floorMs, farOldConn);
  std::printf("cache files %s\n", same ? "identical, old and new" : "DIFFER");
  std::printf("connections opened by this process's engine: %ld\n", HttpConnectionsOpened());
  loop.Stop();
  remote.Stop();
  return same ? 0 : 1;
}
