/*
 * Runs a real nginx that serves TLS on several loopback ports, each with its own kind of
 * certificate or protocol, and passes requests on to a plain HTTP port. The constructor does all
 * the work: Prepare makes the certificates with openssl, writes the configuration and forks nginx,
 * then WaitUntilServing polls the ports. Steps that fail leave their reason in error_. A positive
 * pid_ means there is a process for the destructor to end. What nginx has served is learned from
 * its access log, which Requests parses and Settle watches until it stops growing.
 */
#include "support/NginxServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

extern char** environ;

namespace qfb::test {

namespace {

// ports_ and the certificate list in Prepare follow this order, while Port() indexes ports_ by the
// enum's value. The order here must therefore match the enum's.
constexpr TNginxSite kSites[] = {TNginxSite::Good, TNginxSite::Http1, TNginxSite::Expired,
                                 TNginxSite::WrongHost, TNginxSite::UnknownCA};

// Looks in the extra folders before those in PATH and returns the first match that may be
// executed, or an empty string.
std::string FindProgram(const std::string& name, const std::vector<std::string>& extra) {
  std::vector<std::string> dirs = extra;
  std::stringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
  for (std::string d; std::getline(path, d, ':');) dirs.push_back(d);
  for (const std::string& d : dirs) {
    const std::string p = d + "/" + name;
    if (access(p.c_str(), X_OK) == 0) return p;
  }
  return {};
}

// The port in the address stays 0, which lets the kernel choose one; getsockname then tells which.
// Returns -1 when a call fails.
int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = -1;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

// A bare TCP connection, closed at once: it shows that something listens on the port, not that TLS
// works there.
bool Accepts(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// The sections from [ca] on are extension sets, chosen by name when a certificate is made. [wrong]
// differs from [good] only in the host it names, so a client has no other reason to refuse it.
const char* kOpensslConfig = R"([req]
distinguished_name = dn
prompt = no
[dn]
CN = QFB test
[ca]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[good]
basicConstraints = CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1,DNS:localhost
[wrong]
basicConstraints = CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = DNS:other.invalid
)";

}  // namespace

NginxServer::NginxServer(int upstreamPort, int keepAliveSeconds) {
  if (!Prepare(upstreamPort, keepAliveSeconds)) return;
  // An error already set, such as nginx ending early, says more than the general one and is kept.
  if (!WaitUntilServing() && error_.empty()) error_ = "nginx did not start listening";
}

NginxServer::~NginxServer() {
  // Nothing to end: nginx was never started, or WaitUntilServing has already collected it.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);  // a fast shutdown; the workers go with the master
  // Gives nginx about 5 seconds, 100 waits of 50 ms, before it is killed.
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

// Gives -1 while no ports are chosen, as when Prepare stopped early.
int NginxServer::Port(TNginxSite site) const {
  const auto i = static_cast<std::size_t>(site);
  return i < ports_.size() ? ports_[i] : -1;
}

std::string NginxServer::Url(TNginxSite site, const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(Port(site)) + path;
}

// Runs one command to its end and succeeds only on exit code 0. The first argument must be a full
// path, because posix_spawn does not search PATH.
bool NginxServer::Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string log = dir_.file("openssl.log");
  // Standard output is opened on the log first, then standard error is made a copy of it. The log
  // is appended to, so the error text below also holds the output of earlier commands.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  int status = 0;
  const bool ok = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
                  waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!ok) error_ = "openssl failed: " + ReadAll(log);
  return ok;
}

bool NginxServer::Prepare(int upstreamPort, int keepAliveSeconds) {
  const std::string nginx = FindProgram("nginx", {"/usr/sbin", "/sbin"});
  const std::string openssl = FindProgram("openssl", {});
  if (nginx.empty() || openssl.empty()) {
    error_ = std::string(nginx.empty() ? "nginx" : "openssl") +
             " is missing: scripts/install-deps.sh installs nginx-light and openssl";
    return false;
  }
  const std::string d = dir_.path();
  WriteAll(d + "openssl.cnf", kOpensslConfig);
  const std::string cnf = d + "openssl.cnf";
  // Makes a self-signed authority with a key of its own.
  auto authority = [&](const std::string& name) {
    return Run({openssl,
                "req",
                "-config",
                cnf,
                "-x509",
                "-extensions",
                "ca",
                "-newkey",
                "ec",
                "-pkeyopt",
                "ec_paramgen_curve:P-256",
                "-nodes",
                "-keyout",
                d + name + ".key",
                "-out",
                d + name + ".pem",
                "-days",
                "2",
                "-subj",
                "/CN=QFB " + name});
  };
  // A negative lifetime ends before it begins: expired from the start.
  auto certificate = [&](const std::string& name, const std::string& ca, const std::string& ext,
                         const std::string& days, int serial) {
    // Each certificate is signed from the same server.csr, so they all belong to server.key and
    // the configuration needs to name only that one key.
    return Run({openssl, "x509", "-req", "-in", d + "server.csr", "-CA", d + ca + ".pem", "-CAkey",
                d + ca + ".key", "-set_serial", std::to_string(serial), "-days", days, "-extfile",
                cnf, "-extensions", ext, "-out", d + name + ".pem"});
  };
  // The authorities and the request must exist before the certificates made from them. Each bad
  // certificate differs from the good one in a single respect: its lifetime, its host name or its
  // signer. The chain stops at the first failure, where Run has set error_.
  if (!authority("ca") || !authority("other-ca") ||
      !Run({openssl, "req", "-config", cnf, "-new", "-newkey", "ec", "-pkeyopt",
            "ec_paramgen_curve:P-256", "-nodes", "-keyout", d + "server.key", "-out",
            d + "server.csr", "-subj", "/CN=127.0.0.1"}) ||
      !certificate("good", "ca", "good", "2", 2) ||
      !certificate("expired", "ca", "good", "-1", 3) ||
      !certificate("wrong", "ca", "wrong", "2", 4) ||
      !certificate("unknown", "other-ca", "good", "2", 5))
    return false;

  for (std::size_t i = 0; i < std::size(kSites); ++i) ports_.push_back(FreePort());
  const std::string up = "http://127.0.0.1:" + std::to_string(upstreamPort);
  std::ostringstream conf;
  // With the daemon off, nginx stays our direct child, so pid_ is its master process and waitpid
  // can see it end. The log format has six fields, in the order in which Requests reads them.
  conf << "daemon off;\nworker_processes 1;\npid " << d << "nginx.pid;\n"
       << "error_log " << d << "error.log warn;\n"
       << "events { worker_connections 1024; }\n"
       << "http {\n"
       << "  log_format qfb '$connection $server_port $status $server_protocol $request_uri "
          "$ssl_session_reused';\n"
       << "  access_log " << d << "access.log qfb;\n";
  // Puts the temporary folders inside the test's own, where the user nginx runs as can write.
  for (const char* t : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
    conf << "  " << t << "_temp_path " << d << t << ";\n";
  conf << "  keepalive_timeout " << keepAliveSeconds << "s;\n"
       << "  proxy_max_temp_file_size 0;\n"
       << "  proxy_http_version 1.1;\n"
       // The demo forum's far link counts the client's connections, not ours.
       << "  proxy_set_header X-Client-Connection $connection;\n"
       << "  gzip on;\n  gzip_types text/plain;\n"
       << "  http2_max_concurrent_streams 128;\n"
       << "  ssl_protocols TLSv1.2 TLSv1.3;\n"
       << "  ssl_session_cache shared:qfbtls:1m;\n"
       << "  ssl_certificate_key " << d << "server.key;\n";
  // One entry for each of kSites, in the same order; the second site is good too, as it differs
  // only in lacking HTTP/2.
  const char* certs[] = {"good", "good", "expired", "wrong", "unknown"};
  for (std::size_t i = 0; i < std::size(kSites); ++i) {
    // Besides the proxied paths, each site redirects from TLS to plain HTTP: /to-http/a leads to
    // /a on the upstream port.
    conf << "  server {\n    listen 127.0.0.1:" << ports_[i] << " ssl"
         << (kSites[i] == TNginxSite::Http1 ? "" : " http2") << ";\n"
         << "    ssl_certificate " << d << certs[i] << ".pem;\n"
         << "    location / { proxy_pass " << up << "; }\n"
         << "    location ~ ^/to-http(/.*)$ { return 302 " << up << "$1; }\n"
         << "  }\n";
  }
  conf << "}\n";
  WriteAll(d + "nginx.conf", conf.str());

  // As root, nginx runs as nobody from the start: its folder becomes
  // nobody's so that it can read its config and write its logs.
  uid_t uid = geteuid();
  gid_t gid = getegid();
  if (uid == 0) {
    const passwd* pw = getpwnam("nobody");
    if (!pw) {
      error_ = "no user nobody to run nginx as";
      return false;
    }
    uid = pw->pw_uid;
    gid = pw->pw_gid;
    std::error_code ec;
    // The files written so far, the private key among them, belong to root and must change hands
    // too. A failure here only ends the loop; failing to hand over the folder itself is an error.
    for (auto it = fs::recursive_directory_iterator(d, ec); !ec && it != fs::end(it);
         it.increment(ec))
      if (lchown(it->path().c_str(), uid, gid) != 0) break;
    if (chown(d.c_str(), uid, gid) != 0) {
      error_ = "cannot give nginx its folder";
      return false;
    }
  }
  const std::string conf_ = d + "nginx.conf", errors = d + "error.log", out = d + "nginx.out";
  // Built before the fork, since allocating memory in the child could hang on a lock that another
  // thread held. The pointers lead into strings that live until Prepare returns.
  std::vector<char*> argv;
  const std::string dashP = "-p", dashC = "-c", dashE = "-e";
  for (const std::string* a : {&nginx, &dashP, &d, &dashC, &conf_, &dashE, &errors})
    argv.push_back(const_cast<char*>(a->c_str()));
  argv.push_back(nullptr);
  const bool drop = geteuid() == 0;
  const pid_t pid = fork();
  if (pid == 0) {
    // Only calls that are safe between fork and exec.
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    // The groups must go before the user: once the process is no longer root, it may not change
    // them.
    if (drop && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) _exit(126);
    // Returns only on failure. The child then exits, which the parent notices in WaitUntilServing.
    execve(argv[0], argv.data(), environ);
    _exit(127);
  }
  if (pid < 0) {
    error_ = "cannot start nginx";
    return false;
  }
  pid_ = pid;
  return true;
}

bool NginxServer::WaitUntilServing() {
  // Up to 200 rounds with 50 ms between them, about 10 seconds. Each round first checks that nginx
  // is still alive, so a bad start is reported at once.
  for (int i = 0; i < 200; ++i) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The process is collected and its number may be given to another, so the destructor must
      // not signal it.
      pid_ = -1;
      error_ = "nginx ended at start: " + ReadAll(dir_.file("nginx.out")) +
               ReadAll(dir_.file("error.log"));
      return false;
    }
    bool all = true;
    for (int port : ports_) all = all && Accepts(port);
    if (all) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::vector<TNginxRequest> NginxServer::Requests(std::size_t atLeast) const {
  std::vector<TNginxRequest> out;
  // nginx logs a request once it is finished, so a client can be ahead of the log. The file is
  // read again for about 5 seconds until it holds enough lines; after that the caller gets what
  // there is, even if fewer.
  for (int i = 0; i < 100; ++i) {
    out.clear();
    std::istringstream in(ReadAll(dir_.file("access.log")));
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      TNginxRequest r;
      std::string reused;
      // A line still lacking fields, such as one half written, is left out.
      if (fields >> r.Connection >> r.Port >> r.Status >> r.Protocol >> r.Target >> reused) {
        r.SessionReused = reused == "r";
        out.push_back(r);
      }
    }
    if (out.size() >= atLeast) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return out;
}

void NginxServer::Settle() const {
  std::size_t last = Requests().size();
  // Four equal counts in a row, about 200 ms, mean quiet; a new line starts the count again. With
  // 5, 5, 6 the third reading sets it back to 0. After 60 rounds, about 3 seconds, it returns
  // anyway.
  for (int quiet = 0, i = 0; quiet < 4 && i < 60; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::size_t now = Requests().size();
    quiet = now == last ? quiet + 1 : 0;
    last = now;
  }
}

}  // namespace qfb::test
