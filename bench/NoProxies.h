#pragma once
// Benchmarks against a server on the loopback: the reader's HTTP client
// honours proxies, and none may stand between it and the server.
#include <cstdlib>

namespace qfb::bench {

inline void NoProxies() {
  for (const char* v :
       {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    unsetenv(v);
}

}  // namespace qfb::bench
