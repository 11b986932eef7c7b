#pragma once
// What a transfer asks and what it hands back, shared by the batch and the
// engine thread.
#include <cstddef>
#include <cstdint>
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

// Authorities trusted beside the system's by every transfer that names no
// file of its own: the reader's setting, read once at start.
void SetDefaultCAFile(const std::string& path);
std::string DefaultCAFile();

// Connections the engine has opened since the program started.
long HttpConnectionsOpened();

}  // namespace qfb
