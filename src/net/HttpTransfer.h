#pragma once
// One transfer of a batch as the engine thread and the batch share it, and
// the queue of events they share.
#include <curl/curl.h>
#include <zlib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "net/HttpTypes.h"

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

namespace detail {

// A caller that falls this far behind (a question box open during a
// download) holds its transfer until it catches up.
inline constexpr std::size_t kMinQueueLimit = 256 * 1024;

// Under t.Batch->Mutex.
inline void Push(TTransfer& t, THttpEvent event) {
  event.Id = t.Id;
  t.Batch->Events.push_back(std::move(event));
  t.Batch->Arrived.notify_all();
}

}  // namespace detail

}  // namespace qfb
