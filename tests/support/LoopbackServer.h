#pragma once
// A real HTTP server on 127.0.0.1, on a free port, for tests that must talk
// to the network without leaving the machine. Add routes to Routes(), then
// Start(); every request is recorded before its route runs.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qfb::test {

struct TRecordedRequest {
  std::string Method;
  std::string Path;    // without the query
  std::string Target;  // path and query as sent
  httplib::Headers Headers;
};

class LoopbackServer final {
 public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  httplib::Server& Routes() { return server_; }
  void Start();
  // Waits for the requests under way; none is served after. Owners of
  // what the routes read call it before they let go of it.
  void Stop();

  int Port() const { return port_; }
  // "http://127.0.0.1:PORT" followed by path.
  std::string Url(const std::string& path = "/") const;

  std::vector<TRecordedRequest> Requests() const;
  std::vector<std::string> Paths() const;
  std::size_t RequestCount() const;
  void ClearRequests();

  // For routes that must hang: blocks until Release() (the destructor calls
  // it) or until limit has passed. True when released.
  bool WaitForRelease(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  void Release();

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = -1;
  mutable std::mutex mutex_;
  mutable std::condition_variable released_cv_;
  bool released_ = false;
  std::vector<TRecordedRequest> requests_;
};

}  // namespace qfb::test
