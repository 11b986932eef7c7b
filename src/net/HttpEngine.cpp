#include "net/HttpEngine.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

namespace qfb {

namespace {

using detail::kMinQueueLimit;
using detail::Push;
using detail::TBatchShared;
using detail::TTransfer;

constexpr long kMaxRedirects = 10;
constexpr long kConnectTimeoutSeconds = 30;
// A site gets no more connections than a browser would open to it.
constexpr long kMaxHostConnections = 6;
constexpr long kMaxCachedConnections = 32;
// The server's own limit of streams on a connection is the one that counts.
constexpr long kMaxStreams = 1000;
std::atomic<long> gConnectionsOpened{0};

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
      std::lock_guard<std::mutex> lock(Mutex_);
      if (!Stopped_) {
        Adds_.push_back(t);
        curl_multi_wakeup(Multi_);
        return;
      }
    }
    std::lock_guard<std::mutex> lock(t->Batch->Mutex);
    Push(*t, THttpEvent{});
  }

  void Cancel(const std::shared_ptr<TTransfer>& t) { Command(Cancels_, t); }
  void Resume(const std::shared_ptr<TTransfer>& t) { Command(Resumes_, t); }

 private:
  TEngine() {
    Multi_ = curl_multi_init();
    Share_ = curl_share_init();
    // Only the engine thread touches them: no locking wanted.
    curl_share_setopt(Share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(Share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_multi_setopt(Multi_, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxHostConnections);
    curl_multi_setopt(Multi_, CURLMOPT_MAXCONNECTS, kMaxCachedConnections);
    curl_multi_setopt(Multi_, CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_MULTIPLEX));
    curl_multi_setopt(Multi_, CURLMOPT_MAX_CONCURRENT_STREAMS, kMaxStreams);
    Thread_ = std::thread([this] { Run(); });
  }

  void Command(std::vector<std::shared_ptr<TTransfer>>& list, const std::shared_ptr<TTransfer>& t) {
    std::lock_guard<std::mutex> lock(Mutex_);
    if (Stopped_) return;
    list.push_back(t);
    curl_multi_wakeup(Multi_);
  }

  // A transfer under way at exit is abandoned: its caller hears that no
  // answer came and the process ends without waiting for the network.
  void Shutdown() {
    {
      std::lock_guard<std::mutex> lock(Mutex_);
      if (Stopped_) return;
      Stopped_ = true;
      curl_multi_wakeup(Multi_);
    }
    if (Thread_.joinable()) Thread_.join();
  }

  void Run() {
    for (;;) {
      std::vector<std::shared_ptr<TTransfer>> adds, cancels, resumes;
      {
        std::lock_guard<std::mutex> lock(Mutex_);
        if (Stopped_) break;
        adds.swap(Adds_);
        cancels.swap(Cancels_);
        resumes.swap(Resumes_);
      }
      for (auto& t : cancels) Remove(*t);
      for (auto& t : resumes)
        if (t->Easy) curl_easy_pause(t->Easy, CURLPAUSE_CONT);
      for (auto& t : adds) Add(t);

      int running = 0;
      curl_multi_perform(Multi_, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(Multi_, &left))
        if (msg->msg == CURLMSG_DONE) Finish(msg->easy_handle, msg->data.result);
      curl_multi_poll(Multi_, nullptr, 0, 1000, nullptr);
    }
    // Nothing is cleaned up: the process is ending, and closing connections
    // could wait on the network.
    for (auto& [easy, t] : Active_) {
      std::lock_guard<std::mutex> lock(t->Batch->Mutex);
      if (t->Stopped) continue;
      THttpEvent done;
      done.Outcome = t->Responded ? THttpOutcome::Interrupted : THttpOutcome::NoResponse;
      Push(*t, std::move(done));
    }
    Active_.clear();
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
      curl_easy_setopt(h, CURLOPT_SHARE, Share_);
      curl_easy_setopt(h, CURLOPT_BUFFERSIZE, static_cast<long>(t->BlockSize));
      curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &TEngine::WriteBody);
      curl_easy_setopt(h, CURLOPT_WRITEDATA, t.get());
      curl_easy_setopt(h, CURLOPT_PRIVATE, t.get());
    }
    if (!h || curl_multi_add_handle(Multi_, h) != CURLM_OK) {
      if (h) curl_easy_cleanup(h);
      std::lock_guard<std::mutex> lock(t->Batch->Mutex);
      Push(*t, THttpEvent{});
      return;
    }
    t->Easy = h;
    Active_.emplace(h, t);
  }

  void Remove(TTransfer& t) {
    if (!t.Easy) return;
    CURL* h = t.Easy;
    curl_multi_remove_handle(Multi_, h);
    Count(h);
    curl_easy_cleanup(h);
    t.Easy = nullptr;
    Active_.erase(h);
  }

  static void Count(CURL* h) {
    long opened = 0;
    if (curl_easy_getinfo(h, CURLINFO_NUM_CONNECTS, &opened) == CURLE_OK)
      gConnectionsOpened += opened;
  }

  void Finish(CURL* h, CURLcode result) {
    auto it = Active_.find(h);
    if (it == Active_.end()) return;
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

  CURLM* Multi_ = nullptr;
  CURLSH* Share_ = nullptr;
  std::thread Thread_;
  std::mutex Mutex_;
  bool Stopped_ = false;
  std::vector<std::shared_ptr<TTransfer>> Adds_, Cancels_, Resumes_;
  std::map<CURL*, std::shared_ptr<TTransfer>> Active_;  // engine thread only
};

}  // namespace

namespace detail {

void SubmitTransfer(const std::shared_ptr<TTransfer>& t) { TEngine::Get().Submit(t); }
void CancelTransfer(const std::shared_ptr<TTransfer>& t) { TEngine::Get().Cancel(t); }
void ResumeTransfer(const std::shared_ptr<TTransfer>& t) { TEngine::Get().Resume(t); }

}  // namespace detail

long HttpConnectionsOpened() { return gConnectionsOpened.load(); }

}  // namespace qfb
