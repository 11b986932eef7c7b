#pragma once
// One plain HTTP GET per address: agent "QFB", redirects followed, the body
// asked compressed and handed over decoded, block by block as it arrives.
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

// Only http and https addresses are fetched, redirects included. A transfer
// that receives nothing for stallSeconds fails (0: no limit). Safe from any
// thread: the receiver is called on the calling thread, and every caller
// shares the engine's connections.
THttpOutcome HttpGet(const std::string& url, std::size_t blockSize, IHttpReceiver& receiver,
                     int stallSeconds = 60);

}  // namespace qfb
