#pragma once
// The demo forum as if it stood at the far end of a real network: every new
// connection costs round trips before its first byte, every answer a round
// trip more, and all answers share one capped rate. Text answers travel
// gzip-compressed when the request asks for it, link or no link.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace qfb::demo {

struct TFarLinkOptions {
  int RttMs = 0;          // one round trip; 0: none
  double Mbit = 0;        // the rate all answers share; 0: no cap
  int HandshakeRtts = 0;  // extra round trips of a new connection, as TLS has
};

// "--rtt-ms", "--mbit", "--handshake-rtts".
bool IsFarLinkOption(const std::string& arg);
// False with a message on a bad value.
bool ParseFarLinkOption(const std::string& arg, const std::string& value, TFarLinkOptions& link,
                        std::string& error);
// The options' lines of the usage text.
std::string FarLinkUsage();

// The gzip stream (RFC 1952) of bytes.
std::string Gzip(const std::string& bytes);
// An Accept-Encoding value that names gzip with a weight above zero.
bool AcceptsGzip(const std::string& acceptEncoding);

class TFarLink final {
 public:
  // stopping: set when the server stops; every wait ends early then.
  TFarLink(TFarLinkOptions options, const std::atomic<bool>& stopping);

  // The round trips before an answer may start: those of a connection not
  // seen before, then the request's own. False when the server stops.
  bool Delay(const httplib::Request& req);
  // The answer's body, compressed when the request allows, paced at the
  // link's rate.
  void Send(const httplib::Request& req, httplib::Response& res, std::string body,
            const std::string& contentType);

  // Distinct client connections seen so far.
  std::size_t Connections() const;
  const TFarLinkOptions& Options() const { return options_; }

 private:
  bool Sleep(std::chrono::steady_clock::duration d) const;
  bool SleepUntil(std::chrono::steady_clock::time_point t) const;
  // Takes the link for this many bytes after whatever it already carries;
  // gives when they have gone through.
  std::chrono::steady_clock::time_point Reserve(std::size_t bytes);

  TFarLinkOptions options_;
  const std::atomic<bool>& stopping_;
  mutable std::mutex mutex_;
  std::set<std::pair<std::string, int>> connections_;
  std::chrono::steady_clock::time_point linkFree_{};
};

}  // namespace qfb::demo
