// A 5,000-message topic (125 pages of 40) fetched with FetchPage from the
// demo forum over its far link (50 ms and 100 Mbit/s, 150 ms and 20 Mbit/s)
// and over the bare loopback: over plain HTTP/1.1, and through nginx over
// HTTPS with HTTP/2 and with HTTP/1.1, against the link's floor for the
// same bytes: two round trips, one more for the TLS handshake, plus the
// compressed bytes at the rate. Not a timed test: it prints.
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
#include <thread>
#include <vector>

#include "NoProxies.h"
#include "demo-forum/DemoFarLink.h"
#include "demo-forum/DemoForum.h"
#include "forum/ForumPaging.h"
#include "net/FetchPage.h"
#include "net/HttpBatch.h"
#include "support/NginxServer.h"

namespace fs = std::filesystem;
using namespace qfb;

namespace {

constexpr int kMessages = 5000;
constexpr int kPerPage = 40;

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

TFetch FetchNew(demo::DemoForum& forum, const std::string& prefUrl, int code, int topicId,
                const std::string& caFile = {}) {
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
  req.Address = TopicAddress(prefUrl);
  req.ItemsPerPage = kPerPage;
  req.CAFile = caFile;
  const std::size_t before = forum.Link().Connections();
  const auto start = std::chrono::steady_clock::now();
  const TFetchResult r = FetchPage(ctx, req);
  TFetch f;
  f.Ms = MsSince(start);
  f.Connections = forum.Link().Connections() - before;
  f.Ok = r.Code == TFetchCode::kReady;
  if (f.Ok) f.File = ReadFile(r.Path);
  if (!f.Ok) std::printf("  failed: %s\n", r.Reason.c_str());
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

// One link: the demo forum at its far end, reached over plain HTTP/1.1 (as
// the engine fetched before, by this program and by the old qfbtool) and
// through nginx over HTTPS with HTTP/2 and with HTTP/1.1. A new connection
// costs a round trip more for TLS on every row.
struct TLinkRun {
  int RttMs;
  double Mbit;
};

bool RunLink(const TLinkRun& link, int runs, const std::string& oldTool) {
  demo::TDemoOptions o;
  o.Seed = 7;
  o.Today = {2008, 1, 15};
  o.TopicSize = kMessages;
  o.PerPageTopic = kPerPage;
  o.Link.RttMs = link.RttMs;
  o.Link.Mbit = link.Mbit;
  o.Link.HandshakeRtts = link.RttMs > 0 ? 1 : 0;
  demo::DemoForum forum(o);
  if (forum.Bind(0) <= 0) {
    std::fprintf(stderr, "no free port\n");
    return false;
  }
  forum.Start();
  // Connections idle for a second close, at nginx as at the demo forum: a
  // pause between fetches makes every one open its own, handshake and all.
  test::NginxServer nginx(forum.Port(), 1);
  if (!nginx.Error().empty()) std::fprintf(stderr, "no nginx: %s\n", nginx.Error().c_str());
  const bool tls = nginx.Error().empty();
  const auto cold = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1500)); };

  // The topic, made before any clock runs, and the bytes of its pages.
  const auto board = forum.Board(0);
  const int code = board->Code;
  const int topicId = board->Forum.Discs.front().TopicId;
  forum.Topic(topicId);
  const int pages = (kMessages + kPerPage - 1) / kPerPage;
  std::size_t plain = 0, packed = 0;
  for (int p = 0; p < pages; ++p) {
    const std::string path = o.Prefix + "index.php/topic," + std::to_string(topicId) + "." +
                             std::to_string(p * kPerPage) + ".html";
    const std::string body = forum.Answer(path).Body;
    plain += body.size();
    packed += demo::Gzip(body).size();
  }
  const double bytesMs = link.Mbit > 0 ? packed * 8.0 / (link.Mbit * 1e6) * 1000.0 : 0;
  const double floorMs = 2.0 * link.RttMs + bytesMs;
  const double tlsFloorMs = floorMs + link.RttMs;
  if (link.RttMs > 0) {
    std::printf("\nfar link %d ms, %.0f Mbit/s: topic %d, %d pages of %d, %zu KB, %zu KB gzip\n",
                link.RttMs, link.Mbit, topicId, pages, kPerPage, plain / 1024, packed / 1024);
    std::printf(
        "  floor %.0f ms (2 round trips + gzip bytes / rate); with the TLS handshake %.0f ms\n",
        floorMs, tlsFloorMs);
    std::printf("  HTTP/1.1 on 6 connections: at least %.0f ms of round trips\n",
                double((pages + 5) / 6 + 1) * link.RttMs);
  } else {
    std::printf("\nloopback, no link: topic %d, %d pages\n", topicId, pages);
  }
  if (oldTool.empty()) std::printf("(no old qfbtool given: \"h1 old\" left out)\n");
  std::printf("%4s | %8s %4s | %8s %4s | %8s %4s | %8s %4s\n", "run", "h1 new", "conn", "h1 old",
              "conn", "h2 tls", "conn", "h1 tls", "conn");
  std::vector<double> h1New, h1Old, h2Tls, h1Tls;
  std::size_t h2Conn = 0, h1TlsConn = 0;
  bool same = true;
  // Once untimed on every path: the first use in a process costs more
  // (threads started, authorities loaded) than the link does.
  FetchNew(forum, forum.PrefUrl(), code, topicId);
  if (tls) {
    FetchNew(forum, nginx.Url(test::TNginxSite::Good, o.Prefix), code, topicId, nginx.CAFile());
    FetchNew(forum, nginx.Url(test::TNginxSite::Http1, o.Prefix), code, topicId, nginx.CAFile());
  }
  for (int i = 0; i < runs; ++i) {
    cold();
    const TFetch a = FetchNew(forum, forum.PrefUrl(), code, topicId);
    cold();
    const TFetch b = FetchOld(oldTool, forum, code, topicId);
    TFetch c, d;
    if (tls) {
      cold();
      c = FetchNew(forum, nginx.Url(test::TNginxSite::Good, o.Prefix), code, topicId,
                   nginx.CAFile());
      cold();
      d = FetchNew(forum, nginx.Url(test::TNginxSite::Http1, o.Prefix), code, topicId,
                   nginx.CAFile());
    }
    if (!a.Ok || (tls && (!c.Ok || !d.Ok))) std::printf("  a fetch failed\n");
    // Through nginx the pages still hold the demo forum's own address.
    const bool sameNow =
        a.Ok && (!b.Ok || b.File == a.File) && (!tls || (c.File == a.File && d.File == a.File));
    if (!sameNow)
      std::printf("  cache files: h1 new %zu, h1 old %zu, h2 tls %zu, h1 tls %zu bytes\n",
                  a.File.size(), b.File.size(), c.File.size(), d.File.size());
    same = same && sameNow;
    h1New.push_back(a.Ms);
    if (b.Ok) h1Old.push_back(b.Ms);
    if (c.Ok) h2Tls.push_back(c.Ms);
    if (d.Ok) h1Tls.push_back(d.Ms);
    h2Conn = std::max(h2Conn, c.Connections);
    h1TlsConn = std::max(h1TlsConn, d.Connections);
    std::printf("%4d | %8.0f %4zu | %8.0f %4zu | %8.0f %4zu | %8.0f %4zu\n", i + 1, a.Ms,
                a.Connections, b.Ms, b.Connections, c.Ms, c.Connections, d.Ms, d.Connections);
    std::fflush(stdout);
  }
  std::printf("%4s | %8.0f %4s | %8.0f %4s | %8.0f %4s | %8.0f %4s  (median, ms)\n", "med",
              Median(h1New), "", Median(h1Old), "", Median(h2Tls), "", Median(h1Tls), "");
  if (link.RttMs > 0)
    std::printf(
        "  h2 tls: %.2fx the TLS floor on %zu connection(s); h1 new %.2fx, h1 old %.2fx, h1 tls "
        "%.2fx on %zu\n",
        Median(h2Tls) / tlsFloorMs, h2Conn, Median(h1New) / tlsFloorMs, Median(h1Old) / tlsFloorMs,
        Median(h1Tls) / tlsFloorMs, h1TlsConn);
  std::printf("  cache files %s\n", same ? "identical on every row" : "DIFFER");
  forum.Stop();
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  qfb::bench::NoProxies();
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::string oldTool = argc > 2 ? argv[2] : "";
  if (oldTool.empty() && std::getenv("QFB_OLD_QFBTOOL")) oldTool = std::getenv("QFB_OLD_QFBTOOL");
  bool same = true;
  for (const TLinkRun& link : {TLinkRun{50, 100}, TLinkRun{150, 20}, TLinkRun{0, 0}})
    same = RunLink(link, runs, oldTool) && same;
  std::printf("connections opened by this process's engine: %ld\n", HttpConnectionsOpened());
  return same ? 0 : 1;
}
