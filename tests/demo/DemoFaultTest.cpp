// Each fault mode of the demo forum does what it announces, on the paths
// its rule matches and on no other.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "DemoFixture.h"
#include "RawHttp.h"
#include "demo-forum/DemoCommand.h"
#include "demo-forum/DemoPictures.h"
#include "forum/BoardParser.h"
#include "image/JpegCodec.h"
#include "net/FetchPage.h"
#include "support/ForumSite.h"
#include "support/TempDir.h"

using namespace qfb;
using namespace qfb::test;
using namespace std::chrono_literals;

namespace {

// Reads a two-byte big-endian number, the order JPEG uses. Without the unsigned casts a byte from
// 0x80 up would be sign-extended where char is signed: 60000 is EA 60, and EA would come out
// negative. The caller must make sure that at + 1 lies inside the string.
int Be16(const std::string& s, std::size_t at) {
  return static_cast<unsigned char>(s[at]) << 8 | static_cast<unsigned char>(s[at + 1]);
}

class DemoFaults : public ::testing::Test {
 protected:
  // Options whose rules are tried in the order listed. The escaped dot ends the board's code, so
  // "board,2\\." matches board,2.0.html but not board,20.0.html. The wide rule board,1[0-9] has to
  // stay below those for 14 and 17, or they would answer 500, and above the one for 11, which the
  // status test needs to see overruled.
  static demo::TDemoOptions WithFaults() {
    demo::TDemoOptions o = DemoOptions();
    o.BoardSize = 60;
    const std::vector<std::string> rules = {
        "board,2\\.=500",        "board,3\\.=404",
        "board,4\\.=cut",        "board,5\\.=garbage",
        "board,7\\.=endless",    "board,8\\.=drip",
        "pics/trunc_=truncjpeg", "pics/corrupt_=corruptjpeg",
        "pics/giant_=giantjpeg", "board,14\\.=gzipbomb",
        "board,17\\.=stallmid",  "pics/bomb_=scanbomb",
        "board,1[0-9]\\.=500",   "board,11\\.=cut",  // the first rule that matches applies
    };
    for (const auto& ruleText : rules) {
      demo::TFaultRule rule;
      std::string error;
      // ASSERT_TRUE returns nothing and so cannot stand in a function with a result; a rule that
      // fails to parse is reported here and the loop goes on.
      EXPECT_TRUE(demo::ParseFaultRule(ruleText, rule, error)) << error;
      o.Faults.push_back(std::move(rule));
    }
    return o;
  }

  // gtest builds a new fixture for each TEST_F, so each test talks to its own server and leaves
  // nothing behind for the next.
  DemoFaults() : demo(WithFaults()) {}

  static std::string Board(const std::string& code) {
    return "/forum/index.php/board," + code + ".0.html";
  }
  // Asks the forum object directly instead of going through the socket. This gives the intact page
  // even for a path that has a fault rule, which is what the faulty answers are measured against.
  std::string Normal(const std::string& path) { return demo.Forum.Answer(path).Body; }

  RunningDemo demo;
};

}  // namespace

TEST_F(DemoFaults, StatusFaultsAndUnmatchedPaths) {
  struct Case {
    std::string Code;
    int Status;
    std::string Fault;
  };
  // Board 11 matches two rules, 500 and then cut, and must answer 500. Boards 9 and 6 match none:
  // the fault header is then empty and the body has to equal the normal page byte for byte.
  for (const Case& c : std::vector<Case>{{"2", 500, "500"},
                                         {"3", 404, "404"},
                                         {"11", 500, "500"},
                                         {"9", 200, ""},
                                         {"6", 200, ""}}) {
    SCOPED_TRACE(c.Code);
    auto res = demo.Get(Board(c.Code));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.Status);
    EXPECT_EQ(res->get_header_value("X-Demo-Fault"), c.Fault);
    if (c.Fault.empty()) {
      EXPECT_EQ(res->body, Normal(Board(c.Code)));
    }
  }
}

TEST_F(DemoFaults, CutSendsHalfOfTheAnnouncedLengthAndHangsUp) {
  // The cap of 1 MiB is meant to stay out of reach. RawGet sets Closed only when the server ends
  // the connection, so a read that stopped at the cap or at the time limit would fail the check
  // below.
  const TRawResponse r = RawGet(demo.Port, Board("4"), 1 << 20);
  const std::string full = Normal(Board("4"));
  EXPECT_EQ(r.Status(), 200);
  EXPECT_EQ(r.Header("Content-Length"), std::to_string(full.size()));
  EXPECT_TRUE(r.Closed);
  EXPECT_EQ(r.Body, full.substr(0, full.size() / 2));
}

TEST_F(DemoFaults, GarbageIsNoPage) {
  auto res = demo.Get(Board("5"));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // The garbage is no shorter than the real page, so a reader cannot reject it by its length; the
  // parser has to find no discussion in it.
  EXPECT_GE(res->body.size(), Normal(Board("5")).size());
  TEnrForum forum("5");
  TStringList authors;
  EXPECT_EQ(ParseBoardLines(forum, TLines(res->body), demo.Forum.PrefUrl(), authors).DiscCount, 0u);
  EXPECT_EQ(res->body.find("Pages:"), std::string::npos);
  EXPECT_EQ(demo.Body(Board("5")), res->body);  // the same garbage each time
}

TEST_F(DemoFaults, DripSendsAFewBytesEveryTenthOfASecond) {
  // Three steps of 64 bytes take about 300 ms.
  const TRawResponse r = RawGet(demo.Port, Board("8"), 3 * 64);
  const std::string full = Normal(Board("8"));
  EXPECT_EQ(r.Header("Content-Length"), std::to_string(full.size()));
  EXPECT_FALSE(r.Closed);
  ASSERT_GE(r.Body.size(), 3u * 64);
  EXPECT_LT(r.Body.size(), 6u * 64);
  // Elapsed runs up to the last byte read, so a page sent in one go would give almost nothing
  // here. The bound sits under the expected 300 ms to leave some slack, and the limit of 384 bytes
  // above shows that the rest of the page was held back.
  EXPECT_GE(r.Elapsed, 250ms);
  EXPECT_EQ(r.Body, full.substr(0, r.Body.size()));
}

TEST_F(DemoFaults, EndlessPageGoesOnUntilTheClientStops) {
  const std::string full = Normal(Board("7"));
  // Twice the page's size cannot be reached by the page alone, even with the chunk framing that
  // RawGet leaves in the body. The read therefore ends on the cap with the connection still open.
  const TRawResponse r = RawGet(demo.Port, Board("7"), 2 * full.size());
  EXPECT_EQ(r.Status(), 200);
  EXPECT_EQ(r.Header("Transfer-Encoding"), "chunked");
  EXPECT_FALSE(r.Closed);
  EXPECT_GE(r.Body.size(), 2 * full.size());  // more than the page: still coming
  // A client that hangs up frees its thread: more endless requests than the
  // server has threads are all answered, and so is a page after them.
  for (int i = 0; i < 40; ++i) {
    // With a cap of one byte RawGet returns after the first piece of body and closes its socket.
    // If earlier requests still held the threads, this one would get no head within two seconds
    // and Status() would give 0.
    const TRawResponse again = RawGet(demo.Port, Board("7"), 1, 2s);
    ASSERT_EQ(again.Status(), 200) << i;
  }
  EXPECT_EQ(demo.Get(Board("9"))->status, 200);
}

TEST_F(DemoFaults, BrokenPictures) {
  const std::string path = "/forum/pics/trunc_1.jpg";
  // The same path and the seed 7, the default of DemoOptions, give the picture the server starts
  // from before it breaks it.
  const std::string whole = demo::DemoPicture(path, 7);
  const std::string trunc = demo.Body(path);
  ASSERT_LT(trunc.size(), whole.size());
  // The cut must fall after the start of the scan data, so that the headers are complete and the
  // decoder has something to work on.
  EXPECT_GT(trunc.size(), demo::JpegScanStart(whole));
  EXPECT_EQ(trunc, whole.substr(0, trunc.size()));
  TDecodedImage image;
  // Cut in its scan data, it still decodes: the rest is filled in.
  EXPECT_TRUE(DecodeJpegData(trunc.data(), trunc.size(), image));

  const std::string cpath = "/forum/pics/corrupt_1.jpg";
  const std::string clean = demo::DemoPicture(cpath, 7);
  const std::string corrupt = demo.Body(cpath);
  const std::size_t scan = demo::JpegScanStart(clean);
  ASSERT_EQ(corrupt.size(), clean.size());
  EXPECT_EQ(corrupt.substr(0, scan), clean.substr(0, scan));
  EXPECT_NE(corrupt, clean);
  TDecodedImage a, b;
  ASSERT_TRUE(DecodeJpegData(clean.data(), clean.size(), a));
  // Damaged scan data may or may not decode, and both are accepted. When it does decode, the
  // pixels must differ, or the damage would not have touched the image.
  if (DecodeJpegData(corrupt.data(), corrupt.size(), b)) {
    EXPECT_NE(a.Pixels, b.Pixels);
  }

  const std::string giant = demo.Body("/forum/pics/giant_1.jpg");
  const std::size_t frame = demo::JpegFrameMarker(giant);
  ASSERT_GT(frame, 0u);
  // From the frame marker come two marker bytes, two of length and one of precision, so the height
  // is at + 5 and the width at + 7. At 60000 by 60000 the picture claims 3.6 billion pixels, and
  // the decoder must refuse it for its size.
  EXPECT_EQ(Be16(giant, frame + 5), 60000);
  EXPECT_EQ(Be16(giant, frame + 7), 60000);
  std::string error;
  EXPECT_FALSE(DecodeJpegData(giant.data(), giant.size(), image, &error));
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

TEST_F(DemoFaults, GzipBombInflatesPastThePageLimit) {
  // The cap of 4 MiB is well above the 1 MiB allowed below, so the body is read to its end and can
  // be inflated whole.
  const TRawResponse r = RawGet(demo.Port, Board("14"), 4 << 20);
  EXPECT_EQ(r.Status(), 200);
  EXPECT_EQ(r.Header("Content-Encoding"), "gzip");
  EXPECT_TRUE(r.Closed);
  EXPECT_LT(r.Body.size(), 1u << 20);
  const std::string inflated = GunzipBytes(r.Body);
  EXPECT_GT(static_cast<std::int64_t>(inflated.size()), kMaxPageBytes);
  const std::string full = Normal(Board("14"));
  // Only the first half of the normal page is required at the front of the inflated bytes; what
  // follows is checked by its total size alone.
  EXPECT_EQ(inflated.substr(0, full.size() / 2), full.substr(0, full.size() / 2));
}

// Half a gzip body, then nothing: the reader's stall limit ends it, and
// half a page is no page.
TEST_F(DemoFaults, StallMidSendsHalfAGzipBodyThenKeepsSilent) {
  // The silence outlasts the 1.5 seconds, so the wait in RawGet runs out and Closed stays false.
  // This tells a stalled server from one that hung up.
  const TRawResponse r = RawGet(demo.Port, Board("17"), 1 << 20, 1500ms);
  EXPECT_EQ(r.Status(), 200);
  EXPECT_EQ(r.Header("Content-Encoding"), "gzip");
  EXPECT_EQ(r.Header("Transfer-Encoding"), "chunked");
  EXPECT_FALSE(r.Closed);
  EXPECT_FALSE(r.Body.empty());

  TempDir dir;
  TFetchContext ctx;
  ctx.CacheDir = dir.path();
  ctx.StallSeconds = 1;
  TFetchRequest req;
  req.Kind = TPageKind::kOther;
  req.Address = "http://127.0.0.1:" + std::to_string(demo.Port) + Board("17");
  const TFetchResult f = FetchPage(ctx, req);
  EXPECT_EQ(f.Code, TFetchCode::kFailed);
  EXPECT_EQ(f.Reason, "d\xE9lai d\xE9pass\xE9");
}

TEST_F(DemoFaults, ScanBombIsAProgressiveJpegOfThousandsOfScans) {
  const std::string bomb = demo.Body("/forum/pics/bomb_1.jpg");
  int scans = 0;
  // Each scan opens with FF DA. Inside JPEG scan data an FF byte is followed by 00 or a restart
  // marker, so compressed bytes are not counted as scans.
  for (std::size_t at = bomb.find("\xFF\xDA"); at != std::string::npos;
       at = bomb.find("\xFF\xDA", at + 2))
    ++scans;
  EXPECT_GE(scans, demo::kScanBombScans);
  EXPECT_LT(bomb.size(), 2u << 20);
  const std::size_t frame = demo::JpegFrameMarker(bomb);
  ASSERT_GT(frame, 0u);
  EXPECT_EQ(static_cast<unsigned char>(bomb[frame + 1]), 0xC2);  // progressive
  EXPECT_EQ(Be16(bomb, frame + 5), demo::kScanBombSide);
  EXPECT_EQ(Be16(bomb, frame + 7), demo::kScanBombSide);
}

// Decoding gives up past its scan limit, and at once when it is asked to
// stop: the flag set while the picture decodes ends it before the limit.
TEST(ScanBombDecoding, StopsPastTheScanLimitAndOnRequest) {
  TDecodedImage image;
  std::string error;
  // Ten scans under the limit must decode and ten over must not. The exact limit is left untested.
  const std::string few = demo::ScanBombJpeg(256, 256, kMaxJpegScans - 10);
  EXPECT_TRUE(DecodeJpegData(few.data(), few.size(), image, &error)) << error;
  const std::string many = demo::ScanBombJpeg(256, 256, kMaxJpegScans + 10);
  EXPECT_FALSE(DecodeJpegData(many.data(), many.size(), image, &error));
  EXPECT_EQ(error, "too many scans");

  std::atomic<bool> stop{true};
  // The same picture has just decoded without the flag, so only the flag, already set, can make it
  // fail now.
  EXPECT_FALSE(DecodeJpegData(few.data(), few.size(), image, &error, &stop));
  EXPECT_EQ(error, "decoding stopped");

  // Hundreds of walks over 25 million pixels (within the memory a decode
  // may take): far longer than the moment the flag waits.
  const std::string big = demo::ScanBombJpeg(5000, 5000, 2000);
  TempDir dir;
  WriteAll(dir.path() + "bomb.jpg", big);
  // The flag is still set from the check above and must be cleared before the thread starts, or
  // the decode would end at once and prove nothing about a stop on the way.
  stop = false;
  std::thread stopper([&stop] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
  });
  const bool ok = DecodeJpegThumbnail(dir.path() + "bomb.jpg", 150, image, nullptr, &error, &stop);
  // The thread holds a reference to stop, and destroying a thread that was not joined ends the
  // program, so the join comes before the checks.
  stopper.join();
  EXPECT_FALSE(ok);
  // The text matters: "too many scans" here would mean that the limit ended the decode and not the
  // request.
  EXPECT_EQ(error, "decoding stopped");
}

TEST_F(DemoFaults, JpegFaultsOnAPageServeAPicture) {
  // A rule may name any path: a page then answers with a broken picture.
  demo::TDemoOptions o = DemoOptions();
  demo::TFaultRule rule;
  std::string error;
  ASSERT_TRUE(demo::ParseFaultRule("topic,=giantjpeg", rule, error));
  o.Faults.push_back(rule);
  // A second server beside the fixture's own, whose rules name no topic.
  RunningDemo other(o);
  auto res = other.Get("/forum/index.php/topic,1.0.html");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "image/jpeg");
  EXPECT_GT(demo::JpegFrameMarker(res->body), 0u);
}

TEST(DemoCommand, Arguments) {
  struct Case {
    std::vector<std::string> Args;
    bool Ok;
  };
  // The refused lines cover a missing value, a number out of range, an unknown fault mode, a
  // pattern that is empty or no regular expression, and an unknown or stray argument. The public
  // URL's path has to equal the prefix: /demo/x/ passes only because --prefix says the same.
  const std::vector<Case> cases = {
      {{}, true},
      {{"--port", "0", "--seed", "42", "--board-size", "5000", "--topic-size", "5000"}, true},
      {{"--fault", "a=b=500"}, true},  // the pattern is "a=b"
      {{"--prefix", "/demo/x/", "--today", "2008-01-15", "--port-file", "/tmp/p"}, true},
      {{"--port", "70000"}, false},
      {{"--port"}, false},
      {{"--board-size", "0"}, false},
      {{"--seed", "-1"}, false},
      {{"--fault", "topic=slow"}, false},
      {{"--fault", "(=500"}, false},
      {{"--fault", "=500"}, false},
      {{"--prefix", "forum"}, false},
      {{"--prefix", "/a\"b/"}, false},
      {{"--today", "2008-13-01"}, false},
      {{"--public-url", "https://127.0.0.1:8443/forum/"}, true},
      {{"--public-url", "https://localhost/demo/x/", "--prefix", "/demo/x/"}, true},
      {{"--public-url", "https://127.0.0.1:8443/autre/"}, false},  // not the forum's path
      {{"--public-url", "ftp://127.0.0.1/forum/"}, false},
      {{"--public-url", "https:///forum/"}, false},
      {{"--public-url", "https://a\"b/forum/"}, false},
      {{"--frobnicate", "1"}, false},
      {{"stray"}, false},
  };
  for (const Case& c : cases) {
    demo::TDemoCommand cmd;
    std::string error;
    std::string joined;
    for (const auto& a : c.Args) joined += a + " ";
    EXPECT_EQ(demo::ParseDemoCommand(c.Args, cmd, error), c.Ok) << joined << error;
    if (!c.Ok) {
      // A refusal must also say why.
      EXPECT_FALSE(error.empty()) << joined;
    }
  }
  demo::TDemoCommand cmd;
  std::string error;
  ASSERT_TRUE(demo::ParseDemoCommand(
      {"--fault", "a=b=500", "--fault", "x=endless", "--port", "8080"}, cmd, error));
  // Repeated --fault options add up and keep their order, which decides the rule that applies when
  // several match.
  ASSERT_EQ(cmd.Options.Faults.size(), 2u);
  EXPECT_EQ(cmd.Options.Faults[0].Pattern, "a=b");
  EXPECT_EQ(cmd.Options.Faults[0].Mode, demo::TFaultMode::Status500);
  EXPECT_EQ(cmd.Options.Faults[1].Mode, demo::TFaultMode::Endless);
  EXPECT_EQ(cmd.Port, 8080);
}
