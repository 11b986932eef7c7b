#pragma once
// One plain HTTP GET per address: agent "QFB", redirects followed, the body
// asked in gzip and handed over decoded, block by block as it arrives.
#include <cstddef>
#include <cstdint>
#include <string>

namespace qfb {

// What the transfer tells its receiver. Returning false from any of these
// stops the transfer at once.
class IHttpReceiver {
 public:
  virtual ~IHttpReceiver() = default;
  // The final answer (after redirects) has started, before its first byte.
  // contentLength is -1 when the server gave none.
  virtual bool OnResponse(long status, std::int64_t contentLength) = 0;
  // One block of the body, at most the block size.
  virtual bool OnBlock(const char* data, std::size_t size) = 0;
  // Nothing came for a while (about a tenth of a second): the server is
  // silent, still connecting or stalled.
  virtual bool OnWait() = 0;
};

enum class THttpOutcome {
  NoResponse,   // no answer at all: bad address, refused, unreachable...
  Complete,     // the whole body arrived
  Interrupted,  // an answer started, then the connection failed
  Stopped,      // the receiver returned false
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
  Other,
};

// Only http and https addresses are fetched, redirects included. A transfer
// that receives nothing for stallSeconds fails (0: no limit). Safe from any
// thread: the receiver is called on the calling thread, and every caller
// shares the engine's connections.
// error, when given, says why a transfer that did not complete failed.
THttpOutcome HttpGet(const std::string& url, std::size_t blockSize, IHttpReceiver& receiver,
                     int stallSeconds = 60, THttpError* error = nullptr);

}  // namespace qfb
