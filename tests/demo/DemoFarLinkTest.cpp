// The demo forum's far link: round trips, a new connection's handshake, the
// shared rate, and gzip for a client that asks for it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "demo-forum/DemoCommand.h"
#include "demo/DemoFixture.h"
#include "support/ForumSite.h"

using namespace qfb;
using namespace qfb::test;
using std::chrono::milliseconds;

namespace {

// Checks the delays, the shared rate and the compression that the demo server applies to its
// answers. FarOptions sets the link's three values, a server is started with them, and HTTP
// clients fetch board pages while a steady clock measures the time. The time checks are mostly
// lower bounds, since a busy machine can make an answer later but not earlier. Two tests need no
// server: they check the parsing of the link's command line options and of the Accept-Encoding
// header.
constexpr const char* kBoardPath = "/forum/index.php/board,4.0.html";

demo::TDemoOptions FarOptions(int rttMs, double mbit, int handshakeRtts) {
  // Tests pass 0 for the parts of the link they want out of the way, although the command line
  // refuses 0 for --mbit.
  demo::TDemoOptions o = DemoOptions();
  o.Log = false;
  o.Link.RttMs = rttMs;
  o.Link.Mbit = mbit;
  o.Link.HandshakeRtts = handshakeRtts;
  return o;
}

milliseconds Since(std::chrono::steady_clock::time_point start) {
  // The cast drops fractions of a millisecond, so 399.9 counts as 399: a lower bound is never met
  // by rounding up.
  return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
}

TEST(DemoFarLink, OptionsOnTheCommandLine) {
  demo::TDemoCommand cmd;
  std::string error;
  ASSERT_TRUE(demo::ParseDemoCommand({"--rtt-ms", "50", "--mbit", "0.5", "--handshake-rtts", "2"},
                                     cmd, error))
      << error;
  EXPECT_EQ(cmd.Options.Link.RttMs, 50);
  EXPECT_DOUBLE_EQ(cmd.Options.Link.Mbit, 0.5);
  EXPECT_EQ(cmd.Options.Link.HandshakeRtts, 2);
  // These are values out of range on either side, text that isn't a number, a number with a unit
  // behind it, and an option with its value left out. The message must name the option, so that
  // the user knows which one to correct.
  for (const auto& bad : std::vector<std::vector<std::string>>{{"--rtt-ms", "-1"},
                                                               {"--rtt-ms", "fast"},
                                                               {"--mbit", "0"},
                                                               {"--mbit", "1e9"},
                                                               {"--mbit", "100M"},
                                                               {"--handshake-rtts", "11"},
                                                               {"--rtt-ms"}}) {
    demo::TDemoCommand c;
    EXPECT_FALSE(demo::ParseDemoCommand(bad, c, error)) << bad[0];
    EXPECT_NE(error.find(bad[0]), std::string::npos) << error;
  }
  EXPECT_NE(demo::DemoUsage().find("--rtt-ms"), std::string::npos);
}

TEST(DemoFarLink, AcceptEncodingNamesGzip) {
  struct Case {
    const char* header;
    bool gzip;
  };
  // Names are compared whole and without regard to case or spaces, so "gzipped" doesn't match. A
  // weight of 0 means the client refuses gzip, while 0.5 still accepts it.
  for (const Case& c : {Case{"gzip", true}, Case{"deflate, gzip, br, zstd", true},
                        Case{" GZIP ;q=0.5", true}, Case{"x-gzip", true}, Case{"gzip;q=0", false},
                        Case{"br", false}, Case{"", false}, Case{"gzipped", false}})
    EXPECT_EQ(demo::AcceptsGzip(c.header), c.gzip) << c.header;
}

// A new connection costs its own round trip plus the handshake's before
// the answer's; the next request on it only the answer's.
TEST(DemoFarLink, RoundTripsOfNewAndKeptConnections) {
  constexpr int kRtt = 100;
  RunningDemo demo(FarOptions(kRtt, 0, 2));
  ASSERT_GT(demo.Port, 0);
  httplib::Client client("127.0.0.1", demo.Port);
  // Without keep-alive the second request would open a new connection and pay for the handshake
  // again.
  client.set_keep_alive(true);
  client.set_read_timeout(10, 0);

  auto start = std::chrono::steady_clock::now();
  auto first = client.Get(kBoardPath);
  const milliseconds firstTook = Since(start);
  start = std::chrono::steady_clock::now();
  auto second = client.Get(kBoardPath);
  const milliseconds secondTook = Since(start);

  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(first->body, second->body);
  // One round trip to connect, two for the handshake and one for the answer: 4 * 100 = 400 ms. The
  // second request needs 100 ms, and must beat the first by more than one round trip to show that
  // the connection's cost is gone.
  EXPECT_GE(firstTook, milliseconds(4 * kRtt));
  EXPECT_GE(secondTook, milliseconds(kRtt));
  EXPECT_LT(secondTook, firstTook - milliseconds(kRtt));
  EXPECT_EQ(demo.Forum.Link().Connections(), 1u);

  // Another connection pays again.
  httplib::Client other("127.0.0.1", demo.Port);
  start = std::chrono::steady_clock::now();
  ASSERT_TRUE(other.Get(kBoardPath));
  EXPECT_GE(Since(start), milliseconds(4 * kRtt));
  EXPECT_EQ(demo.Forum.Link().Connections(), 2u);
}

// All answers share the rate: two pages fetched at once take as long as
// their bytes need at that rate, together.
TEST(DemoFarLink, RateIsSharedByAllAnswers) {
  constexpr double kMbit = 4;
  RunningDemo demo(FarOptions(0, kMbit, 0));
  ASSERT_GT(demo.Port, 0);
  const std::string other = "/forum/index.php/board,5.0.html";
  // These fetches end before the clock starts; they only tell how many bytes the timed ones will
  // carry.
  const std::size_t bytes = demo.Body(kBoardPath).size() + demo.Body(other).size();
  // At 4 Mbit a second, 20000 bytes take 40 ms, long enough to be measured.
  ASSERT_GT(bytes, 20000u);

  const auto start = std::chrono::steady_clock::now();
  std::thread t([&] { EXPECT_FALSE(demo.Body(other).empty()); });
  // A check that returned from the test here would leave the thread unjoined, and destroying it
  // would end the program; EXPECT goes on to the join.
  EXPECT_FALSE(demo.Body(kBoardPath).empty());
  t.join();
  // 4 Mbit a second is 4000 bits a millisecond, so the bound is the bits of both pages divided by
  // 4000. If each answer had the full rate to itself, the pair could finish sooner.
  EXPECT_GE(Since(start), milliseconds(static_cast<long long>(bytes * 8 / (kMbit * 1000))));
}

// Pages go gzip to a client that asks for gzip, the same bytes once
// unpacked; pictures and other clients get them plain.
TEST(DemoFarLink, GzipOnlyWhenAskedAndOnlyForText) {
  RunningDemo demo(DemoOptions());
  ASSERT_GT(demo.Port, 0);
  const std::string plain = demo.Body(kBoardPath);
  ASSERT_FALSE(plain.empty());
  httplib::Client client("127.0.0.1", demo.Port);
  // The client must hand over the body as it was sent; unpacked by the library, it would tell
  // nothing about its size on the wire.
  client.set_decompress(false);

  struct Case {
    const char* acceptEncoding;
    bool gzip;
  };
  for (const Case& c : {Case{"gzip", true}, Case{"deflate, gzip, br, zstd", true},
                        Case{"br", false}, Case{"gzip;q=0", false}}) {
    auto res = client.Get(kBoardPath, {{"Accept-Encoding", c.acceptEncoding}});
    ASSERT_TRUE(res) << c.acceptEncoding;
    // A header that is absent reads as an empty string, which is what a plain answer must give.
    EXPECT_EQ(res->get_header_value("Content-Encoding"), c.gzip ? "gzip" : "") << c.acceptEncoding;
    if (c.gzip) {
      EXPECT_LT(res->body.size(), plain.size() / 2) << c.acceptEncoding;
      EXPECT_TRUE(GunzipBytes(res->body) == plain) << c.acceptEncoding;
    } else {
      EXPECT_TRUE(res->body == plain) << c.acceptEncoding;
    }
  }
  // A picture is compressed already.
  auto pic = client.Get("/forum/pics/attach/IMG_1234.JPG", {{"Accept-Encoding", "gzip"}});
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->status, 200);
  EXPECT_EQ(pic->get_header_value("Content-Type"), "image/jpeg");
  EXPECT_EQ(pic->get_header_value("Content-Encoding"), "");
}

}  // namespace
