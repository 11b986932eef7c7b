/*
 * Sends one GET over a loopback socket and keeps the answer as it came. RawGet gathers bytes up to
 * the blank line, splits them there into Head and Body, and adds later reads to Body. Status and
 * Header search Head each time they are called.
 */
#include "RawHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace qfb::test {

namespace {

std::string Lower(std::string s) {
  // tolower is undefined for negative values other than EOF, hence the cast.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

int TRawResponse::Status() const {
  // "HTTP/1.1 200 OK"
  const auto sp = Head.find(' ');
  return sp == std::string::npos ? 0 : std::atoi(Head.c_str() + sp + 1);
}

std::string TRawResponse::Header(const std::string& name) const {
  // The colon is part of the match, so "Content" does not find Content-Length. The first matching
  // line wins.
  const std::string want = Lower(name) + ":";
  std::size_t at = 0;
  while (at < Head.size()) {
    std::size_t end = Head.find("\r\n", at);
    if (end == std::string::npos) end = Head.size();
    const std::string line = Head.substr(at, end - at);
    if (Lower(line.substr(0, want.size())) == want) {
      std::string v = line.substr(want.size());
      v.erase(0, v.find_first_not_of(' '));
      return v;
    }
    at = end + 2;
  }
  return {};
}

TRawResponse RawGet(int port, const std::string& path, std::size_t maxBody,
                    std::chrono::milliseconds limit) {
  TRawResponse r;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return r;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return r;
  }
  r.Connected = true;
  // Connection: close makes a normal answer end with the server hanging up, not with the time
  // limit.
  const std::string request =
      "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(request.size())) {
    ::close(fd);
    return r;
  }
  const auto start = std::chrono::steady_clock::now();
  std::string all;
  bool headDone = false;
  char buf[8192];
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    // The limit covers the whole read, so slow pieces do not extend it.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(start + limit - now);
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) {
      r.Closed = true;
      break;
    }
    r.Elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    if (!headDone) {
      all.append(buf, static_cast<std::size_t>(n));
      // The blank line may be split between two reads, so the search runs over everything received
      // so far.
      const auto end = all.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      r.Head = all.substr(0, end);
      r.Body = all.substr(end + 4);
      headDone = true;
    } else {
      r.Body.append(buf, static_cast<std::size_t>(n));
    }
    // Tested after a whole read, so Body may exceed maxBody by up to a buffer.
    if (r.Body.size() >= maxBody) break;
  }
  if (!headDone) r.Head = all;
  ::close(fd);
  return r;
}

}  // namespace qfb::test
