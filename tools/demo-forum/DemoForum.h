#pragma once
// The demo forum: the 20 boards of the catalogue at their default codes,
// their topics and pictures, generated from one seed and served over HTTP on
// 127.0.0.1 in the markup the reader cuts up. Requests whose path matches a
// fault rule get a broken answer instead, to see how the reader copes.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "demo-forum/DemoBoard.h"
#include "demo-forum/DemoFarLink.h"
#include "forumgen/ForumGen.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace qfb::demo {

class DemoLive;

enum class TFaultMode {
  Drip,  // the answer a few bytes at a time, ~100 ms apart
  Cut,   // the full Content-Length announced, half the body sent, closed
  Status500,
  Status404,
  TruncJpeg,    // a JPEG cut in its scan data
  CorruptJpeg,  // a JPEG with noise in its scan data
  GiantJpeg,    // a small JPEG whose header announces 60000 x 60000
  Garbage,      // random bytes instead of the answer
  Endless,      // a chunked answer that goes on until the client hangs up
  GzipBomb,     // a small gzip body that inflates past the reader's page limit
  StallMid,     // half a gzip body, then silence with the connection open
  ScanBomb,     // a progressive JPEG of thousands of scans
};

// "drip", "cut", "500", "404", "truncjpeg", "corruptjpeg", "giantjpeg",
// "garbage", "endless", "gzipbomb", "stallmid", "scanbomb".
const char* FaultModeName(TFaultMode mode);
bool ParseFaultMode(const std::string& name, TFaultMode& mode);

struct TFaultRule {
  std::string Pattern;  // searched for in the request path (ECMAScript)
  std::regex Regex;
  TFaultMode Mode = TFaultMode::Status500;
};

inline constexpr int kGiantSide = 60000;
// The scan bomb: 7000 x 7000 pixels in 20000 scans, about 650 KB.
inline constexpr int kScanBombSide = 7000;
inline constexpr int kScanBombScans = 20000;
// How long a stalled answer keeps silent before it lets the connection go.
inline constexpr int kStallMidSeconds = 600;
inline constexpr int kMaxBoardSize = 150000;
inline constexpr int kListenBacklog = 1024;
inline constexpr int kMaxTopicSize = 100000;

struct TDemoOptions {
  std::uint32_t Seed = 1;
  int BoardSize = 0;  // discussions of every board; 0: each board its own
  int TopicSize = 0;  // messages of every topic; 0: each topic its own
  int PerPageBoard = 50;
  int PerPageTopic = 40;
  std::string Prefix = "/forum/";  // begins and ends with '/'
  // The forum's address in its pages when a proxy serves it
  // ("https://127.0.0.1:8443/forum/"); empty: this server's own.
  std::string PublicUrl;
  gen::TGenDay Today;              // the forum's today, for "Aujourd'hui" and "Hier"
  std::vector<TFaultRule> Faults;  // the first rule that matches applies
  int DripBytes = 64;
  int DripIntervalMs = 100;
  bool Log = false;  // one line per request on standard error
  TFarLinkOptions Link;
};

// A response before any fault: status, type and body.
struct TDemoAnswer {
  int Status = 404;
  std::string ContentType = "text/html; charset=ISO-8859-1";
  std::string Body;
};

class DemoForum final : public IDemoBoards {
 public:
  explicit DemoForum(TDemoOptions options);
  ~DemoForum();
  DemoForum(const DemoForum&) = delete;
  DemoForum& operator=(const DemoForum&) = delete;

  // Listens on 127.0.0.1:port, a free port for 0. The port, or -1.
  int Bind(int port);
  // Serves until Stop(); Start() does it on a thread of its own.
  void Run();
  void Start();
  // Ends every answer under way (drip, endless) and the serving.
  void Stop();

  int Port() const { return port_; }
  std::string PrefUrl() const override;
  // A proxy's address known only once this server has its port: before
  // Start() or Run().
  void SetPublicUrl(std::string url) { options_.PublicUrl = std::move(url); }
  const TDemoOptions& Options() const { return options_; }
  const TFarLink& Link() const { return *link_; }

  std::shared_ptr<const TDemoBoard> Board(int forumIndex) override;
  // A topic DemoLive grew comes before the generated one.
  std::shared_ptr<const gen::TGenTopic> Topic(int topicId) override;
  // DemoLive adds messages while serving.
  void ReplaceBoard(int forumIndex, std::shared_ptr<const TDemoBoard> board) override;
  DemoLive& Live() { return *live_; }

  // What a path answers, faults left aside.
  TDemoAnswer Answer(const std::string& path);
  // The rule for a path, or null.
  const TFaultRule* FaultFor(const std::string& path) const;

 private:
  TDemoOptions options_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = -1;
  int listenSocket_ = -1;
  std::atomic<bool> stopping_{false};
  std::unique_ptr<DemoLive> live_;
  std::unique_ptr<TFarLink> link_;

  std::mutex boardsMutex_;
  std::map<int, std::shared_ptr<const TDemoBoard>> boards_;
  std::mutex topicsMutex_;
  std::map<int, std::shared_ptr<const gen::TGenTopic>> topics_;
  std::vector<int> topicOrder_;  // oldest first, for eviction
  std::size_t cachedMessages_ = 0;

  // When each version of a page was first served, by its entity tag: the
  // page's Last-Modified.
  std::mutex versionsMutex_;
  std::unordered_map<std::string, long long> versions_;
  // Sets the page's validators; true when the request's say the client
  // holds this very page (answer 304).
  bool NotModified(const httplib::Request& req, httplib::Response& res, const std::string& body);

  std::shared_ptr<const TDemoBoard> MakeBoard(int forumIndex) const;
  TDemoAnswer IndexPage();
  void Handle(const httplib::Request& req, httplib::Response& res);
  // Sleeps up to ms, in short naps; false when the server stops meanwhile.
  bool Nap(int ms) const;
};

}  // namespace qfb::demo
