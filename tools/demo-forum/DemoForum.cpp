/*
 * Serves a generated forum over HTTP, with broken answers for chosen paths. Each GET goes through
 * Handle: first the link's delay, then DemoLive's control address, then a plain Answer, or a
 * spoiled one when a fault rule matches. Boards and topics are made from the seed on first demand
 * and handed out as shared pointers to const, so a page being written keeps its data while the
 * caches change under their mutexes. Bind comes first, then Run or Start. Stop raises stopping_,
 * which ends the waits of slow answers.
 */
#include "demo-forum/DemoForum.h"

#include <httplib.h>
#include <sys/socket.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "demo-forum/DemoFarLink.h"
#include "demo-forum/DemoLive.h"
#include "demo-forum/DemoPictures.h"
#include "net/FetchPage.h"
#include "forum/Catalogue.h"
#include "text/TextTools.h"

namespace qfb::demo {

namespace {

// A topic number carries its board: 3000123 / 1000000 - 1 is forum index 2. DemoLive.cpp holds the
// same constant, and the two must agree.
constexpr int kTopicIdBlock = 1000000;
// Topics kept in memory, counted in messages: enough for the reader walking
// through the pages of a very long topic, little enough for a small machine.
constexpr std::size_t kCachedMessageLimit = 60000;
constexpr int kEndlessChunk = 4096;
constexpr int kEndlessIntervalMs = 25;

struct TModeName {
  TFaultMode Mode;
  const char* Name;
};
// Read in both directions, by FaultModeName and ParseFaultMode. A mode without a row here can't be
// parsed and is shown as "?".
constexpr TModeName kModeNames[] = {
    {TFaultMode::Drip, "drip"},           {TFaultMode::Cut, "cut"},
    {TFaultMode::Status500, "500"},       {TFaultMode::Status404, "404"},
    {TFaultMode::TruncJpeg, "truncjpeg"}, {TFaultMode::CorruptJpeg, "corruptjpeg"},
    {TFaultMode::GiantJpeg, "giantjpeg"}, {TFaultMode::Garbage, "garbage"},
    {TFaultMode::Endless, "endless"},     {TFaultMode::GzipBomb, "gzipbomb"},
    {TFaultMode::StallMid, "stallmid"},   {TFaultMode::ScanBomb, "scanbomb"},
};

// Rows of an empty table, kEndlessChunk bytes or a little more.
std::string EndlessRows() {
  std::string rows;
  // Whole rows only, so the markup is never cut inside a tag: a row is 45 bytes, 91 of them make
  // 4095, and the 92nd brings the string to 4140.
  while (rows.size() < static_cast<std::size_t>(kEndlessChunk))
    rows += "\t\t<tr><td class=\"windowbg\">&nbsp;</td></tr>\r\n";
  return rows;
}

// A little past the reader's limit of a page.
constexpr std::size_t kGzipBombBytes = static_cast<std::size_t>(kMaxPageBytes) + (1u << 20);

// The gzip stream of head followed by filler over and over, total bytes in
// all, made without ever holding them.
std::string GzipOfFilled(const std::string& head, const std::string& filler, std::size_t total) {
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) !=
      Z_OK)
    return std::string();
  std::string out;
  std::vector<char> buffer(1 << 16);
  std::size_t fed = 0;
  int r = Z_OK;
  while (r != Z_STREAM_END) {
    // The head goes in whole on the first round, after which fed is past it and filler follows.
    // Filler must not be empty, or fed would never reach total.
    const std::string& piece = fed < head.size() ? head : filler;
    const std::size_t n = std::min(piece.size(), total - fed);
    // Only the piece that reaches total is fed with Z_FINISH, which writes out what deflate still
    // holds and the trailer.
    const bool last = fed + n >= total;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    z.avail_in = static_cast<uInt>(n);
    // A completely filled buffer means deflate may have more to give for the same input. On the
    // last piece the calls go on until the stream has ended.
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer.data());
      z.avail_out = static_cast<uInt>(buffer.size());
      r = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      out.append(buffer.data(), buffer.size() - z.avail_out);
    } while (z.avail_out == 0 || (last && r != Z_STREAM_END && r != Z_STREAM_ERROR));
    if (r == Z_STREAM_ERROR) break;
    fed += n;
  }
  deflateEnd(&z);
  return out;
}

std::shared_ptr<const std::string> ScanBomb() {
  // Built on the first request and then shared by all later ones; the language makes sure that
  // concurrent first calls build it once.
  static const auto bomb = std::make_shared<const std::string>(
      ScanBombJpeg(kScanBombSide, kScanBombSide, kScanBombScans));
  return bomb;
}

// Seed fills the high half and salt the low half before mixing, so different pairs start from
// different values. The result depends on nothing else, which keeps a board the same from run to
// run.
std::uint32_t SubSeed(std::uint32_t seed, std::uint32_t salt) {
  std::uint64_t z = (static_cast<std::uint64_t>(seed) << 32 | salt) + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<std::uint32_t>(z ^ (z >> 31));
}

// Catalogue names are plain text; the board writes its names as HTML.
std::string HtmlText(const std::string& plain) {
  std::string out;
  // One pass over the characters, so the ampersand of an escape just written is not escaped again.
  for (const char c : plain) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Compares the codes as text, so a leading zero makes another code. The -1 for an unknown code is
// passed on to Board, which gives null for it, and the page becomes a 404.
int ForumIndexOfCode(const std::string& code) {
  for (int i = 0; i < kForumCount; ++i)
    if (code == DefaultForumCode(i)) return i;
  return -1;
}

// The heading a forum sits under in the catalogue tree.
std::string CategoryOf(int forumIndex) {
  const auto& nodes = ForumNodes();
  int node = ForumNodeOf(forumIndex);
  // Climbs until a node has no parent. A forum that is itself at the top gives its own text, one
  // without a node the empty string.
  while (node >= 0 && nodes[static_cast<std::size_t>(node)].Parent >= 0)
    node = nodes[static_cast<std::size_t>(node)].Parent;
  return node >= 0 ? nodes[static_cast<std::size_t>(node)].Text : "";
}

// Takes digits only, as the page pattern in Answer guarantees. The limit is checked after each
// digit, so v can't overflow: "99999999999" gives INT_MAX.
int ClampedInt(const std::string& digits) {
  long long v = 0;
  for (const char c : digits) {
    v = v * 10 + (c - '0');
    if (v > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(v);
}

std::string ErrorPage(int status, const char* text) {
  return "<html><head><title>" + std::to_string(status) + "</title></head><body><h1>" +
         std::string(text) + "</h1></body></html>\r\n";
}

std::string Garbage(std::size_t size, std::uint64_t seed) {
  std::string out(size, '\0');
  // The shifts and xors below would turn a zero state into zero for ever, hence the lowest bit
  // set. The same seed and size give the same bytes.
  std::uint64_t x = seed | 1;
  for (char& c : out) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    c = static_cast<char>(x >> 24);
  }
  return out;
}

}  // namespace

const char* FaultModeName(TFaultMode mode) {
  for (const auto& m : kModeNames)
    if (m.Mode == mode) return m.Name;
  return "?";
}

// On an unknown name mode keeps the value it had.
bool ParseFaultMode(const std::string& name, TFaultMode& mode) {
  for (const auto& m : kModeNames)
    if (name == m.Name) {
      mode = m.Mode;
      return true;
    }
  return false;
}

// options_ is initialised before live_, which therefore reads the prefix from the member and not
// from the moved-from argument. link_ can wait for the body, since nothing is served before Bind
// and Run.
DemoForum::DemoForum(TDemoOptions options)
    : options_(std::move(options)),
      server_(std::make_unique<httplib::Server>()),
      live_(std::make_unique<DemoLive>(*this, options_.Prefix)) {
  // Drip and endless answers hold a thread each for as long as they last.
  server_->new_task_queue = [] { return new httplib::ThreadPool(32); };
  // An idle kept-alive connection holds up stop() for this long.
  server_->set_keep_alive_timeout(1);
  // A connection serves as many requests as the client likes, as real
  // servers allow.
  server_->set_keep_alive_max_count(100000);
  // Small pieces, as a dripped answer sends them, go out at once instead of being held back and
  // merged.
  server_->set_tcp_nodelay(true);
  link_ = std::make_unique<TFarLink>(options_.Link, stopping_);
  // One route takes every path, so fault rules and the forum's own 404 page apply to addresses of
  // any shape.
  server_->Get(".*",
               [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); });
  if (options_.Log)
    server_->set_logger([](const httplib::Request& req, const httplib::Response& res) {
      // Handle sets this header on answers under a fault rule only; such a line ends like "500
      // fault 500".
      const std::string fault = res.get_header_value("X-Demo-Fault");
      std::fprintf(stderr, "%s %s %d%s%s\n", req.method.c_str(), req.path.c_str(), res.status,
                   fault.empty() ? "" : " fault ", fault.c_str());
    });
}

// The serving thread uses the members, so it has to be joined before they are destroyed.
DemoForum::~DemoForum() { Stop(); }

int DemoForum::Bind(int port) {
  // The server library listens with a backlog of 5: a proxy that opens a
  // hundred connections at once (nginx in front, over HTTP/2) would have
  // most of them dropped and retried seconds later. The socket is caught as
  // it is made and listens again with room for them.
  server_->set_socket_options([this](socket_t sock) {
    // Setting a callback replaces the library's own, so its default options have to be applied by
    // hand.
    httplib::default_socket_options(sock);
    listenSocket_ = static_cast<int>(sock);
  });
  if (port == 0) {
    port_ = server_->bind_to_any_port("127.0.0.1");
  } else {
    port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
  }
  if (port_ <= 0) port_ = -1;
  if (port_ > 0 && listenSocket_ >= 0) ::listen(listenSocket_, kListenBacklog);
  return port_;
}

// Blocks while serving and needs a successful Bind before it. stopping_ is never lowered again, so
// a forum once stopped can't be run a second time.
void DemoForum::Run() {
  if (!stopping_) server_->listen_after_bind();
}

// Bind must have succeeded: the wait below ends only when the server runs or Stop is called.
void DemoForum::Start() {
  thread_ = std::thread([this] { Run(); });
  // stop() is lost on a server that has not begun to run: wait for it.
  while (!server_->is_running() && !stopping_)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void DemoForum::Stop() {
  // Raised before stop(), so that answers in Nap give up and their threads come free. A second
  // call finds no joinable thread and skips the join.
  stopping_ = true;
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string DemoForum::PrefUrl() const {
  if (!options_.PublicUrl.empty()) return options_.PublicUrl;
  return "http://127.0.0.1:" + std::to_string(port_) + options_.Prefix;
}

// Naps of at most 10 ms let a stop be noticed soon: 25 ms are slept as about 10, 10 and 5. The
// steady clock keeps changes of the system time out of it.
bool DemoForum::Nap(int ms) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!stopping_) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return true;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(10)));
  }
  return false;
}

// ---------------------------------------------------------------- content

std::shared_ptr<const TDemoBoard> DemoForum::MakeBoard(int forumIndex) const {
  auto board = std::make_shared<TDemoBoard>();
  board->ForumIndex = forumIndex;
  board->Code = std::stoi(DefaultForumCode(forumIndex));

  gen::TGenForumOptions o;
  o.Seed = SubSeed(options_.Seed, static_cast<std::uint32_t>(forumIndex));
  // The sizes have a random stream of their own, with salts from 100 up, apart from the content
  // seeds, whose salts are the forum indexes.
  gen::TGenRandom sizes(SubSeed(options_.Seed, 100u + static_cast<std::uint32_t>(forumIndex)));
  if (options_.BoardSize > 0) {
    o.DiscCount = options_.BoardSize;
  } else if (sizes.Chance(20)) {
    o.DiscCount = sizes.Range(600, 1500);
  } else {
    o.DiscCount = sizes.Range(60, 400);
  }
  o.Today = options_.Today;
  o.BoardName = HtmlText(ForumName(forumIndex));
  o.CategoryName = HtmlText(CategoryOf(forumIndex));
  board->Forum = gen::GenerateForum(o);

  // Every board numbers its topics from the same range: move each into a
  // block of its own, so that a topic number alone tells the board.
  int lowest = INT_MAX;
  for (const auto& d : board->Forum.Discs) lowest = std::min(lowest, d.TopicId);
  // Lifts the lowest number to at least 1. With a lowest of -4 the shift is 5, and that topic on
  // forum index 2 becomes 3000001. Shifted numbers must stay below kTopicIdBlock, or the division
  // in Topic would lead to another board.
  const int shift = lowest < 1 ? 1 - lowest : 0;
  for (std::size_t i = 0; i < board->Forum.Discs.size(); ++i) {
    gen::TGenDisc& d = board->Forum.Discs[i];
    d.TopicId = (forumIndex + 1) * kTopicIdBlock + d.TopicId + shift;
    if (options_.TopicSize > 0) {
      // The opening message is no reply: a topic size of 40 gives 39 replies and 508 views. With
      // no replies the last poster can only be the author.
      d.Replies = options_.TopicSize - 1;
      d.Views = d.Replies * 12 + 40;
      if (d.Replies == 0) d.LastPoster = d.Author;
    }
    // Computed after Replies has its final value. Topic 3000001 with 39 replies runs from message
    // 12 to message 285, in steps of 7.
    d.FirstMsgId = d.TopicId % kTopicIdBlock * 9 + 3;
    d.LastMsgId = d.FirstMsgId + d.Replies * 7;
    // Holds positions in Discs, so whoever reorders the discussions must renew this map, as
    // DemoLive does.
    board->DiscOfTopic[d.TopicId] = i;
  }
  return board;
}

// The board is made under the lock, so simultaneous requests share one, while requests for other
// boards wait. An index outside the catalogue, such as the -1 of an unknown code, gives null.
std::shared_ptr<const TDemoBoard> DemoForum::Board(int forumIndex) {
  if (forumIndex < 0 || forumIndex >= kForumCount) return nullptr;
  std::lock_guard<std::mutex> lock(boardsMutex_);
  auto& slot = boards_[forumIndex];
  if (!slot) slot = MakeBoard(forumIndex);
  return slot;
}

// Answers that already hold the old board finish with it; later calls of Board get the new one.
// The index is not checked here.
void DemoForum::ReplaceBoard(int forumIndex, std::shared_ptr<const TDemoBoard> board) {
  std::lock_guard<std::mutex> lock(boardsMutex_);
  boards_[forumIndex] = std::move(board);
}

std::shared_ptr<const gen::TGenTopic> DemoForum::Topic(int topicId) {
  // Asked before the cache, which may still hold the topic as it was before messages were added.
  if (auto grown = live_->Topic(topicId)) return grown;
  const auto board = Board(topicId / kTopicIdBlock - 1);
  if (!board) return nullptr;
  const auto disc = board->DiscOfTopic.find(topicId);
  if (disc == board->DiscOfTopic.end()) return nullptr;
  {
    std::lock_guard<std::mutex> lock(topicsMutex_);
    const auto it = topics_.find(topicId);
    if (it != topics_.end()) return it->second;
  }
  // Made outside the lock: a long topic must not hold up the other answers.
  // Two requests may both make it; they make the same topic.
  auto topic = std::make_shared<const gen::TGenTopic>(
      gen::GenerateTopic(gen::TopicOptionsFor(board->Forum, disc->second, PrefUrl() + "pics/")));
  std::lock_guard<std::mutex> lock(topicsMutex_);
  // When another request was quicker, its copy stays and is returned, and the messages are not
  // counted twice.
  const auto [it, added] = topics_.emplace(topicId, topic);
  if (!added) return it->second;
  topicOrder_.push_back(topicId);
  cachedMessages_ += topic->Messages.size();
  // Drops the topics made longest ago, however recently they were read. The newest always stays,
  // even when it alone exceeds the limit. topics_, topicOrder_ and cachedMessages_ must change
  // together, or the count drifts from what is held.
  while (cachedMessages_ > kCachedMessageLimit && topicOrder_.size() > 1) {
    const auto old = topics_.find(topicOrder_.front());
    cachedMessages_ -= old->second->Messages.size();
    topics_.erase(old);
    topicOrder_.erase(topicOrder_.begin());
  }
  return topic;
}

TDemoAnswer DemoForum::IndexPage() {
  TDemoAnswer a;
  a.Status = 200;
  a.Body =
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
      "charset=ISO-8859-1\" /><title>Forum Lumivore (d&eacute;mo)</title></head><body>\r\n"
      "<h1>Forum Lumivore (d&eacute;mo)</h1>\r\n<ul>\r\n";
  for (int i = 0; i < kForumCount; ++i)
    a.Body += "<li><a href=\"" + PrefUrl() + "index.php/board," + DefaultForumCode(i) +
              ".0.html\">" + HtmlText(ForumName(i)) + "</a></li>\r\n";
  a.Body += "</ul>\r\n</body></html>\r\n";
  return a;
}

// The answer starts out as a 404 with its page, so each early return below means "not found".
TDemoAnswer DemoForum::Answer(const std::string& path) {
  TDemoAnswer a;
  a.Body = ErrorPage(404, "Page introuvable");
  const std::string& prefix = options_.Prefix;
  if (path.compare(0, prefix.size(), prefix) != 0) return a;
  const std::string rest = path.substr(prefix.size());
  if (rest.empty() || rest == "index.php") return IndexPage();

  // Compiled once. Nine digits always fit an int, while the longer offset is clamped:
  // "index.php/topic,3000123.40.html" asks for topic 3000123 from offset 40.
  static const std::regex page(R"(index\.php/(board|topic),(\d{1,9})\.(\d{1,15})\.html)");
  std::smatch m;
  if (std::regex_match(rest, m, page)) {
    const int offset = ClampedInt(m[3].str());
    if (m[1] == "board") {
      const auto board = Board(ForumIndexOfCode(m[2].str()));
      if (!board) return a;
      a.Status = 200;
      a.Body =
          gen::BoardSitePage(board->Forum, PrefUrl(), board->Code, offset, options_.PerPageBoard);
      return a;
    }
    const int id = ClampedInt(m[2].str());
    const auto topic = Topic(id);
    if (!topic) return a;
    a.Status = 200;
    a.Body = gen::TopicSitePage(*topic, PrefUrl(), id, offset, options_.PerPageTopic);
    return a;
  }
  if ((rest.rfind("pics/", 0) == 0 || rest.rfind("avatars/", 0) == 0) && IsJpegAddress(rest)) {
    a.Status = 200;
    a.ContentType = "image/jpeg";
    // The picture is made from the whole path and the seed, with no store of pictures behind it.
    a.Body = DemoPicture(path, options_.Seed);
  }
  return a;
}

// The pattern may match anywhere in the path, and the order of the rules decides between several.
// The pointer leads into options_.Faults and must not outlive it.
const TFaultRule* DemoForum::FaultFor(const std::string& path) const {
  for (const TFaultRule& rule : options_.Faults)
    if (std::regex_search(path, rule.Regex)) return &rule;
  return nullptr;
}

// ---------------------------------------------------------------- answers

namespace {

std::string HttpDate(long long t) {
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  // The reentrant form, since several server threads write dates at the same time. Time 0 becomes
  // "Thu, 01 Jan 1970 00:00:00 GMT".
  gmtime_r(&tt, &tm);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return text;
}

// -1 when the text is no HTTP date.
long long ParseHttpDate(const std::string& text) {
  std::tm tm{};
  const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
  // Text left over after the date makes it invalid too. timegm then reads the fields as UTC, where
  // mktime would apply the local zone.
  if (!end || *end != '\0') return -1;
  return static_cast<long long>(timegm(&tm));
}

// A proxy that compresses the page marks its tag weak (W/"..."): the page
// is the same all the same.
bool TagListHas(const std::string& list, const std::string& tag) {
  std::size_t start = 0;
  while (start < list.size()) {
    // Each turn takes one item up to the next comma. For the list W/"ab", "cd" the tag "ab" is
    // found in the first item, once its W/ is gone.
    std::size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string item = Trim(list.substr(start, comma - start));
    start = comma + 1;
    if (item == "*") return true;
    if (item.rfind("W/", 0) == 0) item.erase(0, 2);
    if (item == tag) return true;
  }
  return false;
}

}  // namespace

bool DemoForum::NotModified(const httplib::Request& req, httplib::Response& res,
                            const std::string& body) {
  // The tag is a hash of the body before compression, so the same page keeps its tag whether or
  // not it travels packed.
  char tag[32];
  std::snprintf(tag, sizeof tag, "\"%016llx\"",
                static_cast<unsigned long long>(std::hash<std::string>{}(body)));
  long long since;
  {
    std::lock_guard<std::mutex> lock(versionsMutex_);
    // Bounds the memory. Pages seen before then count as first served now, which at worst costs a
    // client that asks by date one full answer.
    if (versions_.size() > 100000) versions_.clear();
    // emplace leaves an existing entry alone, so the time of the first serving stays.
    since = versions_.emplace(tag, static_cast<long long>(std::time(nullptr))).first->second;
  }
  // Set before the decision, so a full answer and a 304 both carry them.
  res.set_header("ETag", tag);
  res.set_header("Last-Modified", HttpDate(since));
  // The tag, when given, decides alone.
  if (req.has_header("If-None-Match"))
    return TagListHas(req.get_header_value("If-None-Match"), tag);
  if (!req.has_header("If-Modified-Since")) return false;
  const long long asked = ParseHttpDate(req.get_header_value("If-Modified-Since"));
  // A page first served at second 1000 is unchanged for a client asking with 1000, but not with
  // 999. An unreadable date is -1 and gets the full page.
  return asked >= 0 && since <= asked;
}

void DemoForum::Handle(const httplib::Request& req, httplib::Response& res) {
  if (!link_->Delay(req)) return;
  // Comes before the fault rules, so a rule that matches every path still leaves the control
  // address working.
  if (live_->Handle(req, res)) return;
  const TFaultRule* rule = FaultFor(req.path);
  if (rule == nullptr) {
    TDemoAnswer a = Answer(req.path);
    res.status = a.Status;
    // Only HTML pages found get validators; pictures and 404 pages are sent in full each time.
    if (a.Status == 200 && a.ContentType.rfind("text/html", 0) == 0 &&
        NotModified(req, res, a.Body)) {
      res.status = 304;
      return;
    }
    link_->Send(req, res, std::move(a.Body), a.ContentType);
    return;
  }
  res.set_header("X-Demo-Fault", FaultModeName(rule->Mode));
  // These two need nothing of the real answer, so they return before a board or topic is generated
  // for them.
  switch (rule->Mode) {
    case TFaultMode::Status500:
      res.status = 500;
      res.set_content(ErrorPage(500, "Erreur interne du serveur"), "text/html");
      return;
    case TFaultMode::Status404:
      res.status = 404;
      res.set_content(ErrorPage(404, "Page introuvable"), "text/html");
      return;
    default: break;
  }

  TDemoAnswer a = Answer(req.path);
  const std::string type = a.ContentType;
  // The providers below run after Handle has returned, so they share ownership of the body instead
  // of referring to a local.
  auto body = std::make_shared<const std::string>(std::move(a.Body));
  const std::uint64_t noise = NameHash(req.path, options_.Seed);
  // An address that is no picture gets one made from its path, so the JPEG faults work on any
  // path. It captures by reference and may be called only within Handle.
  auto jpeg = [&] { return type == "image/jpeg" ? *body : DemoPicture(req.path, options_.Seed); };

  switch (rule->Mode) {
    // At 64 bytes every 100 ms a page of 6400 bytes takes about ten seconds.
    case TFaultMode::Drip:
      res.status = a.Status;
      res.set_content_provider(
          body->size(), type.c_str(),
          [this, body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            if (!Nap(options_.DripIntervalMs)) return false;
            // At least one byte goes out per call, even with DripBytes at 0, or the answer would
            // never advance.
            const std::size_t n =
                std::min(length, static_cast<std::size_t>(std::max(1, options_.DripBytes)));
            return sink.write(body->data() + offset, n);
          });
      return;
    case TFaultMode::Cut: {
      // The whole length announced, half of it sent: returning false makes
      // the server drop the connection.
      const std::size_t half = body->size() / 2;
      res.status = a.Status;
      res.set_content_provider(
          body->size(), type.c_str(),
          [body, half](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            // Of 1000 bytes, the first call sends 0 to 499 and the next, at offset 500, gives up.
            if (offset >= half) return false;
            return sink.write(body->data() + offset, half - offset);
          });
      return;
    }
    // The picture faults leave the status alone, so the library answers 200 even where the real
    // answer would be a 404.
    case TFaultMode::TruncJpeg: res.set_content(TruncatedJpeg(jpeg()), "image/jpeg"); return;
    case TFaultMode::CorruptJpeg:
      res.set_content(CorruptedJpeg(jpeg(), noise), "image/jpeg");
      return;
    case TFaultMode::GiantJpeg:
      res.set_content(GiantJpeg(kGiantSide, kGiantSide), "image/jpeg");
      return;
    case TFaultMode::Garbage:
      // At least 2048 bytes, so a short error page yields a fair amount of noise too. The
      // announced type stays that of the real answer.
      res.set_content(Garbage(std::max<std::size_t>(body->size(), 2048), noise), type.c_str());
      return;
    case TFaultMode::GzipBomb: {
      // The start of the page, then empty rows far past any page's size.
      auto packed = std::make_shared<const std::string>(
          GzipOfFilled(body->substr(0, body->size() / 2), EndlessRows(), kGzipBombBytes));
      res.status = a.Status;
      res.set_header("Content-Encoding", "gzip");
      // A body of known length from a provider goes as it is, never packed again.
      res.set_content_provider(
          packed->size(), type.c_str(),
          [packed](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(packed->data() + offset, std::min(length, packed->size() - offset));
          });
      return;
    }
    case TFaultMode::StallMid: {
      auto packed = std::make_shared<const std::string>(Gzip(*body));
      const std::size_t half = packed->size() / 2;
      res.status = a.Status;
      res.set_header("Content-Encoding", "gzip");
      res.set_chunked_content_provider(
          type.c_str(), [this, packed, half](std::size_t offset, httplib::DataSink& sink) {
            // The offset counts the bytes already sent, so it is 0 on the first call only. The
            // second call waits 6000 naps of 100 ms, the 600 seconds of kStallMidSeconds.
            if (offset == 0) return sink.write(packed->data(), half);
            // Silence, the connection open, until the server stops.
            for (int i = 0; i < kStallMidSeconds * 10; ++i)
              if (!Nap(100)) break;
            return false;
          });
      return;
    }
    case TFaultMode::ScanBomb: {
      const auto bomb = ScanBomb();
      res.set_content_provider(
          bomb->size(), "image/jpeg",
          [bomb](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(bomb->data() + offset, std::min(length, bomb->size() - offset));
          });
      return;
    }
    case TFaultMode::Endless: {
      // Half the real answer, then rows without end: a page still growing.
      std::string filler = EndlessRows();
      auto start = std::make_shared<const std::string>(body->substr(0, body->size() / 2));
      auto rows = std::make_shared<const std::string>(std::move(filler));
      res.set_chunked_content_provider(
          type.c_str(), [this, start, rows](std::size_t offset, httplib::DataSink& sink) {
            // An empty start is passed over: writing nothing would leave the offset at 0, and the
            // rows would never begin.
            if (offset == 0 && !start->empty()) return sink.write(start->data(), start->size());
            // The pause limits the stream to about 40 pieces of 4140 bytes a second, and it ends
            // the answer when the server stops.
            if (!Nap(kEndlessIntervalMs)) return false;
            return sink.write(rows->data(), rows->size());
          });
      return;
    }
    default: return;
  }
}

}  // namespace qfb::demo
