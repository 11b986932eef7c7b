#pragma once
// A bare HTTP/1.1 GET over a socket, for answers an HTTP library would
// hide: a body shorter than its Content-Length, a body without end.
#include <chrono>
#include <cstddef>
#include <string>

namespace qfb::test {

struct TRawResponse {
  bool Connected = false;
  std::string Head;     // status line and headers, without the blank line
  std::string Body;     // the bytes after the head as they came (chunk framing included)
  bool Closed = false;  // the server closed the connection
  std::chrono::milliseconds Elapsed{0};  // from the request to the last byte read

  int Status() const;
  // The value of a header (name compared without case), or empty.
  std::string Header(const std::string& name) const;
};

// Reads until the server closes, the body holds maxBody bytes or limit has
// passed, then closes the connection.
TRawResponse RawGet(int port, const std::string& path, std::size_t maxBody,
                    std::chrono::milliseconds limit = std::chrono::seconds(3));

}  // namespace qfb::test
