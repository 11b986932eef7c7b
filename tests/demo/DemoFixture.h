#pragma once
// A demo forum served on 127.0.0.1 for the length of a test.
#include <httplib.h>

#include <cstdlib>
#include <string>

#include "demo-forum/DemoForum.h"

namespace qfb::test {

// Fixed today, so that the pages do not change with the calendar.
inline demo::TDemoOptions DemoOptions(std::uint32_t seed = 7) {
  demo::TDemoOptions o;
  o.Seed = seed;
  o.Today = {2008, 1, 15};
  return o;
}

class RunningDemo final {
 public:
  explicit RunningDemo(demo::TDemoOptions options, int port = 0) : Forum(std::move(options)) {
    // The reader's HTTP client honours proxies: none between us and the server.
    for (const char* v :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      unsetenv(v);
    Port = Forum.Bind(port);
    if (Port > 0) Forum.Start();
  }

  httplib::Result Get(const std::string& path) {
    httplib::Client client("127.0.0.1", Port);
    client.set_read_timeout(5, 0);
    return client.Get(path.c_str());
  }
  std::string Body(const std::string& path) {
    auto res = Get(path);
    return res ? res->body : std::string();
  }

  demo::DemoForum Forum;
  int Port = -1;
};

}  // namespace qfb::test
