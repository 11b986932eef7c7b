#include "net/HttpClient.h"

#include <curl/curl.h>

#include <memory>

namespace qfb {

namespace {

constexpr long kMaxRedirects = 10;
constexpr long kConnectTimeoutSeconds = 30;
// How long the transfer waits for the socket before it asks the receiver
// again: short enough for Escape to feel immediate on a stalled server.
constexpr int kWaitSliceMs = 100;

void GlobalInit() {
  static const bool done = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return true;
  }();
  (void)done;
}

struct TTransfer {
  CURL* Easy = nullptr;
  IHttpReceiver* Receiver = nullptr;
  bool Responded = false;
  bool Stopped = false;
  bool Delivered = false;  // a block arrived since the receiver last waited

  // The answer that reached us is the final one: curl swallows the bodies of
  // the redirects it follows.
  bool Respond() {
    Responded = true;
    long status = 0;
    curl_off_t length = -1;
    curl_easy_getinfo(Easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(Easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (!Receiver->OnResponse(status, static_cast<std::int64_t>(length))) Stopped = true;
    return !Stopped;
  }
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<TTransfer*>(user);
  const size_t bytes = size * count;
  if (t->Stopped) return 0;
  if (!t->Responded && !t->Respond()) return 0;
  t->Delivered = true;
  if (bytes > 0 && !t->Receiver->OnBlock(data, bytes)) {
    t->Stopped = true;
    return 0;  // any count but the one given ends the transfer
  }
  return bytes;
}

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct MultiDeleter {
  void operator()(CURLM* h) const { curl_multi_cleanup(h); }
};

}  // namespace

THttpOutcome HttpGet(const std::string& url, std::size_t blockSize, IHttpReceiver& receiver,
                     int stallSeconds) {
  GlobalInit();
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!easy || !multi) return THttpOutcome::NoResponse;

  TTransfer t;
  t.Easy = easy.get();
  t.Receiver = &receiver;

  CURL* h = easy.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_USERAGENT, "QFB");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  if (stallSeconds > 0) {
    // A server that accepts and then says nothing would hold the download
    // for as long as it likes.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(stallSeconds));
  }
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, static_cast<long>(blockSize));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);

  if (curl_multi_add_handle(multi.get(), h) != CURLM_OK) return THttpOutcome::NoResponse;

  // The multi interface lets us look at the receiver between socket waits,
  // so a server that says nothing can still be abandoned.
  CURLcode done = CURLE_OK;
  bool finished = false;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) break;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left))
      if (msg->msg == CURLMSG_DONE) {
        done = msg->data.result;
        finished = true;
      }
    if (finished || running == 0 || t.Stopped) break;
    curl_multi_poll(multi.get(), nullptr, 0, kWaitSliceMs, nullptr);
    if (!t.Delivered && !receiver.OnWait()) {
      t.Stopped = true;
      break;
    }
    t.Delivered = false;
  }
  curl_multi_remove_handle(multi.get(), h);

  if (t.Stopped) return THttpOutcome::Stopped;
  if (finished && done == CURLE_OK) {
    // An empty body never reaches the write callback.
    if (!t.Responded && !t.Respond()) return THttpOutcome::Stopped;
    return THttpOutcome::Complete;
  }
  return t.Responded ? THttpOutcome::Interrupted : THttpOutcome::NoResponse;
}

}  // namespace qfb
