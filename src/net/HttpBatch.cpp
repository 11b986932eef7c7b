/*
 * Hands transfers to the engine and turns the raw events it queues into what the caller reads.
 * Start registers a transfer and submits it; Next pops one event at a time, passes plain bodies
 * through and parks a gzip block in the carry, which Inflate empties over one or more calls before
 * another event is popped. The queue and the transfer fields the engine also touches are guarded
 * by the shared mutex, while the transfer map and the carry have no lock and belong to the calling
 * thread.
 */
#include "net/HttpBatch.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "net/HttpEngine.h"
#include "net/HttpTransfer.h"

namespace qfb {

namespace {

using detail::kMinQueueLimit;
using detail::TBatchShared;
using detail::TTransfer;

// The engine thread reads the path while setting up a transfer that names no file of its own, so a
// change reaches only transfers set up afterwards.
std::mutex gCAFileMutex;
std::string gCAFile;

}  // namespace

THttpBatch::THttpBatch() : Shared_(std::make_shared<TBatchShared>()) {}

THttpBatch::~THttpBatch() {
  while (!Transfers_.empty()) Stop(Transfers_.begin()->first);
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
  t->Id = NextId_++;
  t->Request = request;
  // A block size of 0 would keep the engine's loop that cuts received data into blocks from ever
  // advancing.
  t->BlockSize = std::max<std::size_t>(request.BlockSize, 1);
  t->Batch = Shared_;
  Transfers_.emplace(t->Id, t);
  detail::SubmitTransfer(t);
  return t->Id;
}

void THttpBatch::Stop(int id) {
  auto it = Transfers_.find(id);
  if (it == Transfers_.end()) return;
  std::shared_ptr<TTransfer> t = it->second;
  Transfers_.erase(it);
  {
    std::lock_guard<std::mutex> lock(Shared_->Mutex);
    // Marked and purged under one lock: the engine tests Stopped under the same mutex before it
    // queues data, so no block slips in after the purge.
    t->Stopped = true;
    auto& q = Shared_->Events;
    q.erase(std::remove_if(q.begin(), q.end(), [id](const THttpEvent& e) { return e.Id == id; }),
            q.end());
  }
  detail::CancelTransfer(t);
}

bool THttpBatch::Next(THttpEvent& event, std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    // The carried block is older than anything queued, so it goes first; otherwise Done could
    // overtake data not yet inflated.
    if (CarryId_ >= 0) {
      if (Inflate(event)) return true;
      continue;
    }
    std::shared_ptr<TTransfer> resume;
    std::shared_ptr<TTransfer> t;
    TTransfer::TCoding coding = TTransfer::Plain;
    {
      std::unique_lock<std::mutex> lock(Shared_->Mutex);
      // The deadline is fixed on entry: if a block arriving after 60 ms of a 100 ms wait inflates
      // to nothing, only 40 ms remain.
      if (!Shared_->Arrived.wait_until(lock, until, [this] { return !Shared_->Events.empty(); }))
        return false;
      event = std::move(Shared_->Events.front());
      Shared_->Events.pop_front();
      auto it = Transfers_.find(event.Id);
      if (it != Transfers_.end()) {
        t = it->second;
        coding = t->Coding;
        // Queued counts bytes as received, before inflating. With 4 blocks above kMinQueueLimit,
        // the engine pauses at 4 blocks and resumes at 2.
        if (event.Kind == THttpEvent::Block) t->Queued -= event.Data.size();
        // Resumed once the caller has taken half of what was held.
        if (t->Paused && t->Queued <= std::max(kMinQueueLimit, 4 * t->BlockSize) / 2) {
          t->Paused = false;
          resume = t;
        }
      }
      if (event.Kind == THttpEvent::Done) Transfers_.erase(event.Id);
    }
    if (resume) detail::ResumeTransfer(resume);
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
          // The stream stays on the heap because zlib's state points back to it. If the setup
          // fails, Zip stays null and the first block ends the transfer as Cut.
          auto zip = std::make_unique<z_stream>();
          // 32: a gzip or a zlib header, whichever comes.
          if (inflateInit2(zip.get(), 15 + 32) == Z_OK) t->Zip = std::move(zip);
        }
        return true;
      case THttpEvent::Block:
        if (coding == TTransfer::Gzip) {
          t->ZipStarted = true;
          CarryId_ = event.Id;
          Carry_ = std::move(event.Data);
          CarryAt_ = 0;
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
  const int id = CarryId_;
  auto it = Transfers_.find(id);
  TTransfer* t = it == Transfers_.end() ? nullptr : it->second.get();
  // What follows the end of the stream is no part of the body.
  if (!t || t->ZipEnded) {
    CarryId_ = -1;
    Carry_.clear();
    return false;
  }
  std::string out(t->BlockSize, '\0');
  int rc = Z_STREAM_ERROR;
  z_stream* z = t->Zip.get();
  if (z) {
    z->next_in = reinterpret_cast<Bytef*>(Carry_.data() + CarryAt_);
    z->avail_in = static_cast<uInt>(Carry_.size() - CarryAt_);
    z->next_out = reinterpret_cast<Bytef*>(out.data());
    z->avail_out = static_cast<uInt>(out.size());
    rc = inflate(z, Z_NO_FLUSH);
  }
  // Z_BUF_ERROR only means no progress was possible without more input, so the transfer goes on.
  if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
    CarryId_ = -1;
    Carry_.clear();
    Stop(id);
    event = THttpEvent{};
    event.Id = id;
    event.Outcome = THttpOutcome::Cut;
    event.Error = THttpError::Cut;
    return true;
  }
  // If 300 of 1000 carried bytes fill the output, avail_in is 700 and the next call starts at 300.
  CarryAt_ = Carry_.size() - z->avail_in;
  const std::size_t produced = out.size() - z->avail_out;
  if (rc == Z_STREAM_END) t->ZipEnded = true;
  // Room left in the output: zlib has given all it can of this input.
  if (rc != Z_OK || (z->avail_in == 0 && z->avail_out > 0)) {
    // When input and output run out together the carry is kept, since zlib may still hold output;
    // the next call, with no input, fetches it.
    CarryId_ = -1;
    Carry_.clear();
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

}  // namespace qfb
