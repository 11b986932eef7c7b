#pragma once
// Debian's nginx in front of an HTTP server of the test on 127.0.0.1: TLS
// with certificates of a test authority made at start, HTTP/2 and gzip, as
// the real forum is served. nginx runs without privileges, with its config,
// logs and pid in a folder of its own, and is stopped by the destructor.
//
// Each site listens on its own free port of 127.0.0.1:
//   Good       a certificate for 127.0.0.1 and localhost, HTTP/2;
//   Http1      the same certificate, HTTP/1.1 only;
//   Expired    a certificate whose time is past;
//   WrongHost  a certificate made out for another name;
//   UnknownCA  a certificate of an authority the client is not given.
// Every site proxies to the upstream; on Good, "/to-http/PATH" answers 302
// to the upstream's plain http address of PATH.
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace qfb::test {

enum class TNginxSite { Good, Http1, Expired, WrongHost, UnknownCA };

struct TNginxRequest {
  long Connection = 0;  // nginx's serial number of the client connection
  int Port = 0;         // the site's port
  int Status = 0;
  std::string Protocol;  // "HTTP/2.0", "HTTP/1.1"
  std::string Target;
  bool SessionReused = false;  // the TLS session of an earlier connection, resumed
};

class NginxServer final {
 public:
  // keepAliveSeconds: how long an idle client connection is kept.
  explicit NginxServer(int upstreamPort, int keepAliveSeconds = 75);
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  // Empty when nginx serves; else what went wrong (nginx or openssl
  // missing, a config refused...), for the test to fail with.
  const std::string& Error() const { return error_; }

  // The test authority's certificate, for CURLOPT_CAINFO.
  std::string CAFile() const { return dir_.file("ca.pem"); }
  int Port(TNginxSite site) const;
  // "https://127.0.0.1:PORT" + path.
  std::string Url(TNginxSite site, const std::string& path = "/") const;

  // The requests served so far, from the access log. nginx logs a request
  // once it is answered: the client may have its answer a moment before.
  // Waits (5 s at most) until the log holds at least atLeast requests.
  std::vector<TNginxRequest> Requests(std::size_t atLeast = 0) const;
  // Waits until the log has stopped growing (3 s at most).
  void Settle() const;

 private:
  bool Prepare(int upstreamPort, int keepAliveSeconds);
  bool Run(const std::vector<std::string>& args);
  bool WaitUntilServing();

  TempDir dir_;
  std::string error_;
  int pid_ = -1;
  std::vector<int> ports_;
};

}  // namespace qfb::test
