#pragma once
// Every HTTP GET of the program: agent "QFB", redirects followed, the body
// asked in gzip and handed over decoded, block by block as it arrives.
// Transfers of one calling thread on the program's single transfer engine.
// The engine runs on a thread of its own with one libcurl multi handle for
// the program's life, so connections (and TLS sessions) are kept and reused
// across pages and pictures, whichever thread asks. What a transfer
// receives is queued and handed over on the caller's own thread by Next(),
// which also inflates a gzip body: what waits in the queue is never more
// than the server sent, however far a small body inflates.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "net/HttpTypes.h"

namespace qfb {

namespace detail {
struct TBatchShared;
struct TTransfer;
}  // namespace detail

class THttpBatch final {
 public:
  THttpBatch();
  // Stops every transfer still running.
  ~THttpBatch();
  THttpBatch(const THttpBatch&) = delete;
  THttpBatch& operator=(const THttpBatch&) = delete;

  // Only http and https addresses are fetched, redirects included. A
  // transfer that receives nothing for stallSeconds fails (0: no limit).
  int Start(const std::string& url, std::size_t blockSize, int stallSeconds);
  // Certificates are always checked, and never retried unchecked.
  int Start(const THttpRequest& request);
  // Nothing more is said of that transfer; its connection is not reused.
  void Stop(int id);
  // The next event of any transfer of the batch, in the order they came;
  // false when nothing came within wait.
  bool Next(THttpEvent& event, std::chrono::milliseconds wait);

 private:
  std::shared_ptr<detail::TBatchShared> Shared_;
  bool Inflate(THttpEvent& event);

  std::map<int, std::shared_ptr<detail::TTransfer>> Transfers_;
  int NextId_ = 1;
  // A gzip block of the transfer CarryId_ not yet all inflated.
  int CarryId_ = -1;
  std::string Carry_;
  std::size_t CarryAt_ = 0;
};

}  // namespace qfb
