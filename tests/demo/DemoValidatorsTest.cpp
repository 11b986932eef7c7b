// The demo forum's validators (ETag, Last-Modified) and its 304 answers;
// what it needs to stand behind a proxy.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "DemoFixture.h"

using namespace qfb;
using namespace qfb::test;

namespace {

const std::string kBoard = "/forum/index.php/board,4.0.html";

httplib::Result GetWith(int port, const std::string& path, const httplib::Headers& headers) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(5, 0);
  return client.Get(path.c_str(), headers);
}

TEST(DemoValidators, SecondAskOfTheSamePageIsAnswered304) {
  RunningDemo demo(DemoOptions());
  ASSERT_GT(demo.Port, 0);
  auto first = demo.Get(kBoard);
  ASSERT_TRUE(first);
  const std::string tag = first->get_header_value("ETag");
  const std::string date = first->get_header_value("Last-Modified");
  ASSERT_EQ(tag.size(), 18u);  // "16 hex digits"
  ASSERT_NE(date.find(" GMT"), std::string::npos);

  struct TCase {
    const char* Name;
    httplib::Headers Headers;
    int Status;
  };
  const TCase cases[] = {
      {"same tag", {{"If-None-Match", tag}}, 304},
      {"tag made weak by a compressing proxy", {{"If-None-Match", "W/" + tag}}, 304},
      {"one of several tags", {{"If-None-Match", "\"other\", " + tag}}, 304},
      {"another tag", {{"If-None-Match", "\"0000000000000000\""}}, 200},
      {"another tag, whatever the date",
       {{"If-None-Match", "\"x\""}, {"If-Modified-Since", date}},
       200},
      {"its own date", {{"If-Modified-Since", date}}, 304},
      {"an older date", {{"If-Modified-Since", "Mon, 01 Jan 2001 00:00:00 GMT"}}, 200},
      {"no date at all", {{"If-Modified-Since", "yesterday"}}, 200},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto r = GetWith(demo.Port, kBoard, c.Headers);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.Status);
    EXPECT_EQ(r->body.empty(), c.Status == 304);
    EXPECT_EQ(r->get_header_value("ETag"), tag);
  }
}

TEST(DemoValidators, ChangedPageHasAnotherTag) {
  RunningDemo demo(DemoOptions());
  ASSERT_GT(demo.Port, 0);
  auto before = demo.Get(kBoard);
  ASSERT_TRUE(before);
  ASSERT_TRUE(demo.Get("/forum/control/add?forum=4"));
  auto after = GetWith(demo.Port, kBoard, {{"If-None-Match", before->get_header_value("ETag")}});
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
  EXPECT_NE(after->get_header_value("ETag"), before->get_header_value("ETag"));
}

// Behind nginx the far link counts the client's connections, which the
// proxy names, not the proxy's own.
TEST(DemoValidators, FarLinkCountsTheConnectionsAProxyNames) {
  demo::TDemoOptions o = DemoOptions();
  o.Link.RttMs = 1;
  RunningDemo demo(o);
  ASSERT_GT(demo.Port, 0);
  for (const char* client : {"7", "7", "8", "7"})
    ASSERT_TRUE(GetWith(demo.Port, kBoard, {{"X-Client-Connection", client}}));
  EXPECT_EQ(demo.Forum.Link().Connections(), 2u);
}

// A proxy opens many connections at once: the kernel must hold them until
// the server takes them, not drop them to be tried again a second later.
TEST(DemoValidators, ManyConnectionsAtOnceWaitToBeTaken) {
  demo::DemoForum forum(DemoOptions());
  const int port = forum.Bind(0);  // not serving: nothing is accepted
  ASSERT_GT(port, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  std::vector<pollfd> fds;
  for (int i = 0; i < 100; ++i) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(s, 0);
    connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fds.push_back({s, POLLOUT, 0});
  }
  // Two seconds: a dropped attempt is tried again after one, and dropped again.
  int connected = 0;
  for (int round = 0; round < 20; ++round) {
    poll(fds.data(), fds.size(), 0);
    connected = 0;
    for (pollfd& p : fds) {
      int error = -1;
      socklen_t len = sizeof error;
      if ((p.revents & POLLOUT) && getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 &&
          error == 0)
        ++connected;
    }
    if (connected == 100) break;
    usleep(100000);
  }
  for (pollfd& p : fds) close(p.fd);
  EXPECT_EQ(connected, 100);
}

}  // namespace
