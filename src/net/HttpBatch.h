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

namespace qfb {

// How a transfer ended.
enum class THttpOutcome {
  NoResponse,   // no answer at all: bad address, refused, unreachable...
  Complete,     // the whole body arrived
  Interrupted,  // an answer started, then the connection failed
  Stopped,      // the caller stopped it
  Cut,          // the answer ended short of the length its server gave, or
                // its compressed body could not be decoded whole
};

// Why a transfer did not complete.
enum class THttpError {
  None,
  Timeout,     // nothing came for the stall time, or no connection in time
  Refused,     // nobody listens there
  NoHost,      // the name is unknown
  Tls,         // no secure connection: certificate refused, handshake failed
  Cut,         // the answer ended early, or its gzip stream did not end
  Unreadable,  // an encoding we did not ask for, or a body that does not inflate
  BadAddress,  // not an http or https address, redirects included, or too many
  Downgrade,   // a redirect from https to plain http
  Other,
};

// Why a server's certificate was refused, when Error is Tls.
enum class TTlsProblem {
  None,
  Expired,
  NotYetValid,
  UnknownIssuer,  // no authority we trust signed it, a self-signed one included
  WrongHost,      // made out for another name
  Revoked,
  BadCAFile,  // the authorities' file given could not be read
  Other,      // no handshake, or a reason without a name of its own
};

// What a transfer asks beyond its address.
struct THttpRequest {
  std::string Url;
  std::size_t BlockSize = 10240;
  int StallSeconds = 0;  // nothing received for that long fails (0: no limit)
  // Authorities trusted beside the system's own (a private or test server).
  std::string CAFile;
  // Validators of the copy held: a 304 says it is still good.
  std::string IfNoneMatch;
  std::string IfModifiedSince;
};

struct THttpEvent {
  enum TKind { Response, Block, Done };
  TKind Kind = Done;
  int Id = -1;
  // Response: the final answer (after redirects) has started. Length is the
  // body's length as it will be received, -1 when unknown (none given, or
  // the body travels compressed).
  long Status = 0;
  std::int64_t Length = -1;
  int HttpVersion = 1;  // 2 when the answer came on a multiplexed connection
  std::string ETag;     // the answer's validators, empty when none
  std::string LastModified;
  // Block: at most the transfer's block size.
  std::string Data;
  // Done: how the transfer ended (never Stopped: a stopped transfer says no
  // more), and why when it did not complete.
  THttpOutcome Outcome = THttpOutcome::NoResponse;
  THttpError Error = THttpError::Other;
  TTlsProblem Tls = TTlsProblem::None;
  std::string Host;  // the host that failed, for the message
};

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

// Authorities trusted beside the system's by every transfer that names no
// file of its own: the reader's setting, read once at start.
void SetDefaultCAFile(const std::string& path);
std::string DefaultCAFile();

// Connections the engine has opened since the program started.
long HttpConnectionsOpened();

}  // namespace qfb
