#include "support/LoopbackServer.h"

#include <stdexcept>

namespace qfb::test {

LoopbackServer::LoopbackServer() {
  // A proxy from the environment must not stand between a test and us.
  for (const char* v :
       {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    unsetenv(v);
  server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back({req.method, req.path, req.target, req.headers});
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // The client keeps its connections open: the server lets an idle one go
  // soon, or stopping it would wait for them.
  server_.set_keep_alive_timeout(1);
  server_.set_tcp_nodelay(true);
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("loopback server: no free port");
}

LoopbackServer::~LoopbackServer() { Stop(); }

void LoopbackServer::Stop() {
  Release();
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

void LoopbackServer::Start() {
  // The socket already listens: connections made before the thread runs wait
  // in its backlog.
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() is lost on a server that has not begun to run: wait for it.
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::string LoopbackServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<TRecordedRequest> LoopbackServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<std::string> LoopbackServer::Paths() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> paths;
  for (const auto& r : requests_) paths.push_back(r.Path);
  return paths;
}

std::size_t LoopbackServer::RequestCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_.size();
}

void LoopbackServer::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}

bool LoopbackServer::WaitForRelease(std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return released_cv_.wait_for(lock, limit, [this] { return released_; });
}

void LoopbackServer::Release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
  }
  released_cv_.notify_all();
}

}  // namespace qfb::test
