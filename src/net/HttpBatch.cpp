#include "net/HttpBatch.h"

#include <curl/curl.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace qfb {

namespace detail {

// What a batch and the engine share: the events waiting for the caller.
struct TBatchShared {
  std::mutex Mutex;
  std::condition_variable Arrived;
  std::deque<THttpEvent> Events;
};

struct TTransfer {
  // Set before the engine sees it.
  int Id = 0;
  THttpRequest Request;
  std::size_t BlockSize = 0;
  std::shared_ptr<TBatchShared> Batch;

  // Under Batch->Mutex.
  bool Stopped = false;  // the caller wants nothing more
  bool Responded = false;
  bool Paused = false;     // the engine holds the body until the caller catches up
  std::size_t Queued = 0;  // bytes of blocks not yet taken by the caller

  // Under Batch->Mutex until the answer has started.
  enum TCoding { Plain, Gzip, Unknown };
  TCoding Coding = Plain;

  // The engine thread's own.
  CURL* Easy = nullptr;
  curl_slist* Headers = nullptr;
  std::string CAFile;
  long HeaderStatus = 0;  // of the answer whose header lines are coming
  bool Downgrade = false;
  bool Retried = false;  // sent again on a new connection

  // The caller's own: the inflater of a gzip body.
  std::unique_ptr<z_stream> Zip;
  bool ZipStarted = false;  // some of the body came
  bool ZipEnded = false;    // the stream's end was seen: the body is whole

  ~TTransfer() {
    if (Zip) inflateEnd(Zip.get());
    if (Headers) curl_slist_free_all(Headers);
  }
};

}  // namespace detail

namespace {

using detail::TBatchShared;
using detail::TTransfer;

constexpr long kMaxRedirects = 10;
constexpr long kConnectTimeoutSeconds = 30;
// A site gets no more connections than a browser would open to it.
constexpr long kMaxHostConnections = 6;
constexpr long kMaxCachedConnections = 32;
// The server's own limit of streams on a connection is the one that counts.
constexpr long kMaxStreams = 1000;
// A caller that falls this far behind (a question box open during a
// download) holds its transfer until it catches up.
constexpr std::size_t kMinQueueLimit = 256 * 1024;

std::atomic<long> gConnectionsOpened{0};

std::mutex gCAFileMutex;
std::string gCAFile;

THttpError ErrorOf(CURLcode result) {
  switch (result) {
    case CURLE_OK: return THttpError::None;
    case CURLE_OPERATION_TIMEDOUT: return THttpError::Timeout;
    case CURLE_COULDNT_CONNECT: return THttpError::Refused;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return THttpError::NoHost;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED: return THttpError::Tls;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return THttpError::Cut;
    case CURLE_BAD_CONTENT_ENCODING: return THttpError::Unreadable;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_TOO_MANY_REDIRECTS: return THttpError::BadAddress;
    default: return THttpError::Other;
  }
}

// OpenSSL's verification results (X509_V_ERR_...), which libcurl passes on.
TTlsProblem TlsProblemOf(CURLcode result, long verify) {
  if (result == CURLE_SSL_CACERT_BADFILE) return TTlsProblem::BadCAFile;
  if (result != CURLE_PEER_FAILED_VERIFICATION) return TTlsProblem::Other;
  switch (verify) {
    case 0:  // the chain was good: libcurl's own check of the name failed,
    case 1:  // which it reports as "unspecified"
    case 62:
    case 64: return TTlsProblem::WrongHost;
    case 9: return TTlsProblem::NotYetValid;
    case 10: return TTlsProblem::Expired;
    case 2:
    case 18:
    case 19:
    case 20:
    case 21: return TTlsProblem::UnknownIssuer;
    case 23: return TTlsProblem::Revoked;
    default: return TTlsProblem::Other;
  }
}

void Push(TTransfer& t, THttpEvent event) {
  event.Id = t.Id;
  t.Batch->Events.push_back(std::move(event));
  t.Batch->Arrived.notify_all();
}

class TEngine final {
 public:
  static TEngine& Get() {
    // Never destroyed: callers on other threads may outlive static
    // destruction. The thread is stopped at exit instead.
    static TEngine* engine = [] {
      curl_global_init(CURL_GLOBAL_DEFAULT);
      auto* e = new TEngine;
      std::atexit([] { Get().Shutdown(); });
      return e;
    }();
    return *engine;
  }

  void Submit(const std::shared_ptr<TTransfer>& t) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!stopped_) {
        adds_.push_back(t);
        curl_multi_wakeup(multi_);
        return;
      }
    }
    std::lock_guard<std::mutex> lock(t->Batch->Mutex);
    Push(*t, THttpEvent{});
  }

  void Cancel(const std::shared_ptr<TTransfer>& t) { Command(cancels_, t); }
  void Resume(const std::shared_ptr<TTransfer>& t) { Command(resumes_, t); }

 private:
  TEngine() {
    multi_ = curl_multi_init();
    share_ = curl_share_init();
    // Only the engine thread touches them: no locking wanted.
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxHostConnections);
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, kMaxCachedConnections);
    curl_multi_setopt(multi_, CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_MULTIPLEX));
    curl_multi_setopt(multi_, CURLMOPT_MAX_CONCURRENT_STREAMS, kMaxStreams);
    thread_ = std::thread([this] { Run(); });
  }

  void Command(std::vector<std::shared_ptr<TTransfer>>& list, const std::shared_ptr<TTransfer>& t) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_) return;
    list.push_back(t);
    curl_multi_wakeup(multi_);
  }

  // A transfer under way at exit is abandoned: its caller hears that no
  // answer came and the process ends without waiting for the network.
  void Shutdown() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopped_) return;
      stopped_ = true;
      curl_multi_wakeup(multi_);
    }
    if (thread_.joinable()) thread_.join();
  }

  void Run() {
    for (;;) {
      std::vector<std::shared_ptr<TTransfer>> adds, cancels, resumes;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_) break;
        adds.swap(adds_);
        cancels.swap(cancels_);
        resumes.swap(resumes_);
      }
      for (auto& t : cancels) Remove(*t);
      for (auto& t : resumes)
        if (t->Easy) curl_easy_pause(t->Easy, CURLPAUSE_CONT);
      for (auto& t : adds) Add(t);

      int running = 0;
      curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &left))
        if (msg->msg == CURLMSG_DONE) Finish(msg->easy_handle, msg->data.result);
      curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    // Nothing is cleaned up: the process is ending, and closing connections
    // could wait on the network.
    for (auto& [easy, t] : active_) {
      std::lock_guard<std::mutex> lock(t->Batch->Mutex);
      if (t->Stopped) continue;
      THttpEvent done;
      done.Outcome = t->Responded ? THttpOutcome::Interrupted : THttpOutcome::NoResponse;
      Push(*t, std::move(done));
    }
    active_.clear();
  }

  void Add(const std::shared_ptr<TTransfer>& t) {
    {
      std::lock_guard<std::mutex> lock(t->Batch->Mutex);
      if (t->Stopped) return;
    }
    CURL* h = curl_easy_init();
    if (t->Headers) curl_slist_free_all(t->Headers);
    t->Headers = nullptr;
    t->HeaderStatus = 0;
    if (h) {
      const THttpRequest& r = t->Request;
      if (t->Retried) curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
      curl_easy_setopt(h, CURLOPT_URL, r.Url.c_str());
      curl_easy_setopt(h, CURLOPT_USERAGENT, "QFB");
      curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
      curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
      curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
      curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
      curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
      // The system's folder of authorities stays in use beside the file.
      t->CAFile = r.CAFile.empty() ? DefaultCAFile() : r.CAFile;
      if (!t->CAFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, t->CAFile.c_str());
      curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &TEngine::HeaderLine);
      curl_easy_setopt(h, CURLOPT_HEADERDATA, t.get());
      if (!r.IfNoneMatch.empty())
        t->Headers = curl_slist_append(t->Headers, ("If-None-Match: " + r.IfNoneMatch).c_str());
      if (!r.IfModifiedSince.empty())
        t->Headers =
            curl_slist_append(t->Headers, ("If-Modified-Since: " + r.IfModifiedSince).c_str());
      if (t->Headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, t->Headers);
      // The caller inflates the body: only a gzip stream that ended says the
      // body is whole, and the caller inflates no faster than it reads.
      curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip");
      curl_easy_setopt(h, CURLOPT_HTTP_CONTENT_DECODING, 0L);
      curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
      // On https, wait for a connection that may carry several streams
      // rather than open one more.
      if (r.Url.rfind("https:", 0) == 0) curl_easy_setopt(h, CURLOPT_PIPEWAIT, 1L);
      if (r.StallSeconds > 0) {
        // A server that accepts and then says nothing would hold the
        // download for as long as it likes.
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(r.StallSeconds));
      }
      curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(h, CURLOPT_SHARE, share_);
      curl_easy_setopt(h, CURLOPT_BUFFERSIZE, static_cast<long>(t->BlockSize));
      curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &TEngine::WriteBody);
      curl_easy_setopt(h, CURLOPT_WRITEDATA, t.get());
      curl_easy_setopt(h, CURLOPT_PRIVATE, t.get());
    }
    if (!h || curl_multi_add_handle(multi_, h) != CURLM_OK) {
      if (h) curl_easy_cleanup(h);
      std::lock_guard<std::mutex> lock(t->Batch->Mutex);
      Push(*t, THttpEvent{});
      return;
    }
    t->Easy = h;
    active_.emplace(h, t);
  }

  void Remove(TTransfer& t) {
    if (!t.Easy) return;
    CURL* h = t.Easy;
    curl_multi_remove_handle(multi_, h);
    Count(h);
    curl_easy_cleanup(h);
    t.Easy = nullptr;
    active_.erase(h);
  }

  static void Count(CURL* h) {
    long opened = 0;
    if (curl_easy_getinfo(h, CURLINFO_NUM_CONNECTS, &opened) == CURLE_OK)
      gConnectionsOpened += opened;
  }

  void Finish(CURL* h, CURLcode result) {
    auto it = active_.find(h);
    if (it == active_.end()) return;
    std::shared_ptr<TTransfer> t = it->second;
    if (SendAgain(*t, h, result)) {
      Remove(*t);
      Add(t);
      return;
    }
    // An empty body never reaches the write callback.
    if (result == CURLE_OK) {
      std::lock_guard<std::mutex> lock(t->Batch->Mutex);
      if (!t->Responded && !t->Stopped) Respond(*t);
    }
    curl_off_t length = -1;
    curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    THttpEvent done;
    done.Error = ErrorOf(result);
    if (t->Downgrade) {
      done.Error = THttpError::Downgrade;
    } else if (done.Error == THttpError::Tls) {
      long verify = 0;
      curl_easy_getinfo(h, CURLINFO_SSL_VERIFYRESULT, &verify);
      done.Tls = TlsProblemOf(result, verify);
    }
    if (done.Error != THttpError::None) done.Host = HostOf(h);
    if (result == CURLE_OK) {
      done.Outcome = THttpOutcome::Complete;
    } else {
      std::lock_guard<std::mutex> lock(t->Batch->Mutex);
      if (!t->Responded) {
        done.Outcome = THttpOutcome::NoResponse;
      } else if ((result == CURLE_PARTIAL_FILE && length >= 0) ||
                 result == CURLE_BAD_CONTENT_ENCODING) {
        done.Outcome = THttpOutcome::Cut;
      } else {
        done.Outcome = THttpOutcome::Interrupted;
      }
    }
    Remove(*t);
    std::lock_guard<std::mutex> lock(t->Batch->Mutex);
    if (!t->Stopped) Push(*t, std::move(done));
  }

  // A kept connection that its server closed while idle (nginx lets one go
  // after its keep-alive time) can fail the request sent on it before any
  // answer: libcurl does not always see that over TLS. The request is sent
  // again, once, on a new connection; a GET asks nothing twice.
  static bool SendAgain(TTransfer& t, CURL* h, CURLcode result) {
    if (t.Retried ||
        (result != CURLE_SEND_ERROR && result != CURLE_RECV_ERROR && result != CURLE_GOT_NOTHING))
      return false;
    long opened = 0;
    if (curl_easy_getinfo(h, CURLINFO_NUM_CONNECTS, &opened) != CURLE_OK || opened != 0)
      return false;
    std::lock_guard<std::mutex> lock(t.Batch->Mutex);
    if (t.Responded || t.Stopped) return false;
    t.Retried = true;
    return true;
  }

  // Under the batch's mutex, on the engine thread.
  static void Respond(TTransfer& t) {
    t.Responded = true;
    THttpEvent e;
    e.Kind = THttpEvent::Response;
    curl_easy_getinfo(t.Easy, CURLINFO_RESPONSE_CODE, &e.Status);
    curl_off_t length = -1;
    curl_easy_getinfo(t.Easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // The length given is that of the compressed body.
    curl_header* encoding = nullptr;
    t.Coding = TTransfer::Plain;
    if (curl_easy_header(t.Easy, "Content-Encoding", 0, CURLH_HEADER, -1, &encoding) == CURLHE_OK &&
        encoding) {
      std::string value = encoding->value;
      for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (value == "gzip" || value == "x-gzip" || value == "deflate")
        t.Coding = TTransfer::Gzip;
      else if (!value.empty() && value != "identity")
        t.Coding = TTransfer::Unknown;
    }
    e.Length = t.Coding != TTransfer::Plain ? -1 : static_cast<std::int64_t>(length);
    long version = 0;
    curl_easy_getinfo(t.Easy, CURLINFO_HTTP_VERSION, &version);
    e.HttpVersion = version == CURL_HTTP_VERSION_3 ? 3 : version == CURL_HTTP_VERSION_2_0 ? 2 : 1;
    e.ETag = HeaderValue(t.Easy, "ETag");
    e.LastModified = HeaderValue(t.Easy, "Last-Modified");
    Push(t, std::move(e));
  }

  static std::string HeaderValue(CURL* h, const char* name) {
    curl_header* header = nullptr;
    if (curl_easy_header(h, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK || !header) return {};
    return header->value;
  }

  // A site that sends an https page to plain http would show its page to
  // anyone on the way: such a redirect is refused before it is followed.
  static size_t HeaderLine(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<TTransfer*>(user);
    const size_t bytes = size * count;
    std::string line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    auto startsWith = [&line](const char* prefix) {
      const std::size_t n = std::strlen(prefix);
      if (line.size() < n) return false;
      for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != prefix[i]) return false;
      return true;
    };
    if (startsWith("http/")) {
      const std::size_t space = line.find(' ');
      t->HeaderStatus = space == std::string::npos ? 0 : std::atol(line.c_str() + space + 1);
    } else if (t->HeaderStatus >= 300 && t->HeaderStatus < 400 && startsWith("location:")) {
      std::size_t at = 9;
      while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
      line.erase(0, at);
      const char* current = nullptr;
      curl_easy_getinfo(t->Easy, CURLINFO_EFFECTIVE_URL, &current);
      if (current && std::strncmp(current, "https:", 6) == 0 && startsWith("http:")) {
        t->Downgrade = true;
        return 0;  // ends the transfer
      }
    }
    return bytes;
  }

  static std::string HostOf(CURL* h) {
    const char* url = nullptr;
    curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &url);
    std::string host;
    CURLU* u = curl_url();
    char* part = nullptr;
    if (u && url && curl_url_set(u, CURLUPART_URL, url, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &part, 0) == CURLUE_OK && part) {
      host = part;
      curl_free(part);
    }
    if (u) curl_url_cleanup(u);
    return host;
  }

  static size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<TTransfer*>(user);
    const size_t bytes = size * count;
    std::lock_guard<std::mutex> lock(t->Batch->Mutex);
    if (t->Stopped) return 0;  // any count but the one given ends the transfer
    if (!t->Responded) Respond(*t);
    if (t->Queued >= std::max(kMinQueueLimit, 4 * t->BlockSize)) {
      t->Paused = true;
      return CURL_WRITEFUNC_PAUSE;  // handed again, whole, once resumed
    }
    // Decoding may hand over more than the buffer size at once.
    for (size_t at = 0; at < bytes; at += t->BlockSize) {
      THttpEvent e;
      e.Kind = THttpEvent::Block;
      e.Data.assign(data + at, std::min(t->BlockSize, bytes - at));
      t->Queued += e.Data.size();
      Push(*t, std::move(e));
    }
    return bytes;
  }

  CURLM* multi_ = nullptr;
  CURLSH* share_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  bool stopped_ = false;
  std::vector<std::shared_ptr<TTransfer>> adds_, cancels_, resumes_;
  std::map<CURL*, std::shared_ptr<TTransfer>> active_;  // engine thread only
};

}  // namespace

THttpBatch::THttpBatch() : shared_(std::make_shared<TBatchShared>()) {}

THttpBatch::~THttpBatch() {
  while (!transfers_.empty()) Stop(transfers_.begin()->first);
}

int THttpBatch::Start(const std::string& url, std::size_t blockSize, int stallSeconds) {
  THttpRequest r;
  r.Url = url;
  r.BlockSize = blockSize;
  r.StallSeconds = stallSeconds;
  return Start(r);
}

int THttpBatch::Start(const THttpRequest& request) {
  auto t = std::make_shared<TTransfer>();
  t->Id = nextId_++;
  t->Request = request;
  t->BlockSize = std::max<std::size_t>(request.BlockSize, 1);
  t->Batch = shared_;
  transfers_.emplace(t->Id, t);
  TEngine::Get().Submit(t);
  return t->Id;
}

void THttpBatch::Stop(int id) {
  auto it = transfers_.find(id);
  if (it == transfers_.end()) return;
  std::shared_ptr<TTransfer> t = it->second;
  transfers_.erase(it);
  {
    std::lock_guard<std::mutex> lock(shared_->Mutex);
    t->Stopped = true;
    auto& q = shared_->Events;
    q.erase(std::remove_if(q.begin(), q.end(), [id](const THttpEvent& e) { return e.Id == id; }),
            q.end());
  }
  TEngine::Get().Cancel(t);
}

bool THttpBatch::Next(THttpEvent& event, std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (carryId_ >= 0) {
      if (Inflate(event)) return true;
      continue;
    }
    std::shared_ptr<TTransfer> resume;
    std::shared_ptr<TTransfer> t;
    TTransfer::TCoding coding = TTransfer::Plain;
    {
      std::unique_lock<std::mutex> lock(shared_->Mutex);
      if (!shared_->Arrived.wait_until(lock, until, [this] { return !shared_->Events.empty(); }))
        return false;
      event = std::move(shared_->Events.front());
      shared_->Events.pop_front();
      auto it = transfers_.find(event.Id);
      if (it != transfers_.end()) {
        t = it->second;
        coding = t->Coding;
        if (event.Kind == THttpEvent::Block) t->Queued -= event.Data.size();
        // Resumed once the caller has taken half of what was held.
        if (t->Paused && t->Queued <= std::max(kMinQueueLimit, 4 * t->BlockSize) / 2) {
          t->Paused = false;
          resume = t;
        }
      }
      if (event.Kind == THttpEvent::Done) transfers_.erase(event.Id);
    }
    if (resume) TEngine::Get().Resume(resume);
    if (!t) return true;
    switch (event.Kind) {
      case THttpEvent::Response:
        if (coding == TTransfer::Unknown) {
          const int id = event.Id;
          Stop(id);
          event = THttpEvent{};
          event.Id = id;
          event.Outcome = THttpOutcome::Cut;
          event.Error = THttpError::Unreadable;
          return true;
        }
        if (coding == TTransfer::Gzip) {
          auto zip = std::make_unique<z_stream>();
          // 32: a gzip or a zlib header, whichever comes.
          if (inflateInit2(zip.get(), 15 + 32) == Z_OK) t->Zip = std::move(zip);
        }
        return true;
      case THttpEvent::Block:
        if (coding == TTransfer::Gzip) {
          t->ZipStarted = true;
          carryId_ = event.Id;
          carry_ = std::move(event.Data);
          carryAt_ = 0;
          continue;
        }
        return true;
      case THttpEvent::Done:
        // Every byte came, but the stream never said it was whole. (An empty
        // body is no stream at all: nothing was cut.)
        if (coding == TTransfer::Gzip && event.Outcome == THttpOutcome::Complete && t->ZipStarted &&
            !t->ZipEnded) {
          event.Outcome = THttpOutcome::Cut;
          event.Error = THttpError::Cut;
        }
        return true;
    }
  }
}

// One block of a gzip body inflated, at most the block size of it; false
// when that gave nothing to hand over.
bool THttpBatch::Inflate(THttpEvent& event) {
  const int id = carryId_;
  auto it = transfers_.find(id);
  TTransfer* t = it == transfers_.end() ? nullptr : it->second.get();
  // What follows the end of the stream is no part of the body.
  if (!t || t->ZipEnded) {
    carryId_ = -1;
    carry_.clear();
    return false;
  }
  std::string out(t->BlockSize, '\0');
  int rc = Z_STREAM_ERROR;
  z_stream* z = t->Zip.get();
  if (z) {
    z->next_in = reinterpret_cast<Bytef*>(carry_.data() + carryAt_);
    z->avail_in = static_cast<uInt>(carry_.size() - carryAt_);
    z->next_out = reinterpret_cast<Bytef*>(out.data());
    z->avail_out = static_cast<uInt>(out.size());
    rc = inflate(z, Z_NO_FLUSH);
  }
  if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
    carryId_ = -1;
    carry_.clear();
    Stop(id);
    event = THttpEvent{};
    event.Id = id;
    event.Outcome = THttpOutcome::Cut;
    event.Error = THttpError::Cut;
    return true;
  }
  carryAt_ = carry_.size() - z->avail_in;
  const std::size_t produced = out.size() - z->avail_out;
  if (rc == Z_STREAM_END) t->ZipEnded = true;
  // Room left in the output: zlib has given all it can of this input.
  if (rc != Z_OK || (z->avail_in == 0 && z->avail_out > 0)) {
    carryId_ = -1;
    carry_.clear();
  }
  if (produced == 0) return false;
  out.resize(produced);
  event = THttpEvent{};
  event.Kind = THttpEvent::Block;
  event.Id = id;
  event.Data = std::move(out);
  return true;
}

void SetDefaultCAFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(gCAFileMutex);
  gCAFile = path;
}

std::string DefaultCAFile() {
  std::lock_guard<std::mutex> lock(gCAFileMutex);
  return gCAFile;
}

long HttpConnectionsOpened() { return gConnectionsOpened.load(); }

}  // namespace qfb
