// FetchPage against a server that means harm or breaks down: bodies that
// inflate or run without end, answers that stop in the middle. Whatever
// comes, the fetch ends by itself, fails with its reason and leaves no file.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "demo-forum/DemoPictures.h"
#include "image/JpegCodec.h"
#include "forum/ForumPaging.h"
#include "net/FetchPage.h"
#include "support/FetchRequests.h"
#include "support/ForumSite.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace qfb;
using namespace qfb::test;

namespace {

// Not a type the server library would compress on its own.
constexpr const char* kRaw = "application/octet-stream";

// A little past the page limit, a few dozen kilobytes once packed.
const std::string& GzipBomb() {
  static const std::string bomb =
      GzipBytes(std::string(static_cast<std::size_t>(kMaxPageBytes) + (1 << 20), ' '));
  return bomb;
}

class GaugeCheck final : public IProgressSink {
 public:
  void StartProgress(TColour, std::int64_t maximum, bool) override { Maximum = maximum; }
  void StepProgress(std::int64_t position) override {
    ++Steps;
    if (position > Maximum) ++AtFullStill;
  }
  void HideProgress() override {}
  std::int64_t Maximum = 0;
  int Steps = 0;
  int AtFullStill = 0;  // steps past the scale: the bar sat at full meanwhile
};

class HostileServerTest : public ::testing::Test {
 protected:
  HostileServerTest() : site(server, 50, 40) {
    fs::create_directories(cacheDir + "9");
    page = BoardPage(site.PrefURL(), "9", 1, 1, 50);
    packed = GzipBytes(page);
    GzipBomb();  // made before any request: it takes a while
    auto& r = server.Routes();
    // A board whose second page is a bomb.
    r.Get("/bomb/index.php/board,9\\.(\\d+)\\.html",
          [this](const httplib::Request& req, httplib::Response& res) {
            const int page = std::stoi(req.matches[1]) / 50 + 1;
            if (page == 2) {
              res.set_header("Content-Encoding", "gzip");
              Provide(res, GzipBomb());
              return;
            }
            Provide(res, BoardPage(site.PrefURL(), "9", std::min(page, 3), 3, 50));
          });
    r.Get("/gzipbomb", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Encoding", "gzip");
      Provide(res, GzipBomb());
    });
    // Rows without end, as fast as the client takes them (stops by itself
    // well past the limit).
    r.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider(kRaw, [](std::size_t offset, httplib::DataSink& sink) {
        static const std::string rows(1 << 16, '.');
        if (offset > static_cast<std::size_t>(kMaxPageBytes) * 2) {
          sink.done();
          return true;
        }
        return sink.write(rows.data(), rows.size());
      });
    });
    // Half a gzip body, then silence with the connection open.
    r.Get("/stallmid", [this](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Encoding", "gzip");
      res.set_chunked_content_provider(kRaw, [this](std::size_t offset, httplib::DataSink& sink) {
        if (offset == 0) return sink.write(packed.data(), packed.size() / 2);
        server.WaitForRelease();
        return false;
      });
    });
    // Half a gzip body without length, and the connection closed as if all
    // had come.
    r.Get("/cutgzip", [this](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Encoding", "gzip");
      res.set_content_provider(kRaw, [this](std::size_t offset, httplib::DataSink& sink) {
        if (offset == 0) return sink.write(packed.data(), packed.size() / 2);
        sink.done();
        return true;
      });
    });
    r.Get("/badgzip", [this](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Encoding", "gzip");
      Provide(res, packed.substr(0, 10) + std::string(4000, '\x55'));
    });
    // Plain, without length: half a page then silence, or the whole page
    // and a normal close.
    r.Get("/plain/stall", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(kRaw, [this](std::size_t offset, httplib::DataSink& sink) {
        if (offset == 0) return sink.write(page.data(), page.size() / 2);
        server.WaitForRelease();
        return false;
      });
    });
    r.Get("/plain/whole", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(kRaw, [this](std::size_t offset, httplib::DataSink& sink) {
        if (offset == 0) return sink.write(page.data(), page.size());
        sink.done();
        return true;
      });
    });
    r.Get("/gzip/whole", [this](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Encoding", "gzip");
      res.set_content_provider(kRaw, [this](std::size_t offset, httplib::DataSink& sink) {
        if (offset == 0) return sink.write(packed.data(), packed.size());
        sink.done();
        return true;
      });
    });
    // Announced gzip, and no body at all: nothing was cut.
    r.Get("/gzip/empty", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Encoding", "gzip");
      res.set_content("", kRaw);
    });
    r.Get("/scanbomb.jpg", [](const httplib::Request&, httplib::Response& res) {
      Provide(res, demo::ScanBombJpeg(512, 512, 2000));
    });
    r.Get("/status/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      res.set_content("no", "text/plain");
    });
    r.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(1000, kRaw,
                               [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset > 0) return false;
                                 return sink.write(std::string(500, 'x').data(), 500);
                               });
    });
    r.Get("/silent", [this](const httplib::Request&, httplib::Response& res) {
      server.WaitForRelease();
      res.set_content("late", "text/plain");
    });
    server.Start();
    ctx.CacheDir = cacheDir;
    ctx.StallSeconds = 1;
    ctx.RandomPage = [] { return 0; };
  }
  ~HostileServerTest() override { server.Stop(); }

  static void Provide(httplib::Response& res, std::string body) {
    auto bytes = std::make_shared<const std::string>(std::move(body));
    res.set_content_provider(
        bytes->size(), kRaw,
        [bytes](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          return sink.write(bytes->data() + offset, std::min(length, bytes->size() - offset));
        });
  }

  TFetchRequest Whole(TPageKind kind, const std::string& path) {
    TFetchRequest r;
    r.Kind = kind;
    r.Code = "9";
    r.Name = "123";
    r.MessNo = 0;
    r.PicNo = 1;
    r.UseCache = kind == TPageKind::kPicture;
    r.Address = server.Url(path);
    r.LocalFile = dir.path() + "Local/" + LocalPictureSample(0);
    return r;
  }

  TFetchRequest Board() {
    TFetchRequest r = BoardRequest(server.Url("/bomb/"), "9", 50);
    r.UseCache = true;
    r.LocalFile = dir.path() + "Local/" + kLocalBoardSample;
    return r;
  }

  // Only the forum's empty folder may stay in the cache.
  std::vector<std::string> LeftInCache() const {
    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(cacheDir))
      if (!e.is_directory()) left.push_back(e.path().string());
    return left;
  }

  TempDir dir;
  std::string cacheDir = dir.path() + "Cache/";
  LoopbackServer server;
  ForumSite site;
  std::string page;    // a board page
  std::string packed;  // the same in gzip
  TFetchContext ctx;
};

TEST_F(HostileServerTest, EveryHostileAnswerFailsWithItsReasonAndLeavesNothing) {
  struct Case {
    std::string Name;
    TPageKind Kind;
    std::string Path;  // empty: the board
    std::string Reason;
  };
  const Case cases[] = {
      {"gzip bomb", TPageKind::kOther, "/gzipbomb", "page trop grande"},
      {"gzip bomb as a picture", TPageKind::kPicture, "/gzipbomb", "image trop grande"},
      {"endless page", TPageKind::kOther, "/endless", "page trop grande"},
      {"stall in the middle of a gzip body", TPageKind::kOther, "/stallmid",
       "d\xE9lai d\xE9pass\xE9"},
      {"gzip body cut, then closed", TPageKind::kOther, "/cutgzip", "r\xE9ponse incompl\xE8te"},
      {"gzip body that does not inflate", TPageKind::kOther, "/badgzip",
       "r\xE9ponse incompl\xE8te"},
      {"no length, dropped by the stall limit", TPageKind::kOther, "/plain/stall",
       "d\xE9lai d\xE9pass\xE9"},
      {"a later page that is a bomb", TPageKind::kBoard, "", "page trop grande"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TFetchResult r = FetchPage(ctx, c.Path.empty() ? Board() : Whole(c.Kind, c.Path));
    EXPECT_EQ(r.Code, TFetchCode::kFailed);
    EXPECT_EQ(r.Reason, c.Reason);
    EXPECT_TRUE(r.ErrorText.empty()) << r.ErrorText;
    EXPECT_EQ(LeftInCache(), std::vector<std::string>{});
  }
}

// A page without length whose connection closes normally at its end is
// whole; a gzip body is whole once its stream has ended.
TEST_F(HostileServerTest, BodiesThatEndAsMeantArePages) {
  const struct {
    const char* Path;
    std::string Body;
  } cases[] = {{"/plain/whole", page}, {"/gzip/whole", page}, {"/gzip/empty", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    const TFetchResult r = FetchPage(ctx, Whole(TPageKind::kOther, c.Path));
    EXPECT_EQ(r.Code, TFetchCode::kReady);
    EXPECT_EQ(ReadAll(r.Path), c.Body);
    EXPECT_TRUE(r.Reason.empty()) << r.Reason;
  }
}

// The bar never sits at full while an endless page still comes.
TEST_F(HostileServerTest, GaugeKeepsMovingOnAnEndlessPage) {
  GaugeCheck gauge;
  TFetchRequest req = Whole(TPageKind::kOther, "/endless");
  req.Gauge = &gauge;
  EXPECT_EQ(FetchPage(ctx, req).Code, TFetchCode::kFailed);
  EXPECT_GT(gauge.Steps, 100);
  EXPECT_EQ(gauge.AtFullStill, 0);
}

// Why a fetch failed, in the words of the window's message.
TEST_F(HostileServerTest, ReasonOfEachFailure) {
  struct Case {
    std::string Name;
    std::string Url;
    std::string Reason;
  };
  const Case cases[] = {
      {"nobody listens", "http://127.0.0.1:1/x.htm",
       "connexion refus\xE9"
       "e"},
      {"not found", server.Url("/status/404"), "le serveur a r\xE9pondu 404"},
      {"server error", server.Url("/status/503"), "le serveur a r\xE9pondu 503"},
      {"silent server", server.Url("/silent"), "d\xE9lai d\xE9pass\xE9"},
      {"cut short of its length", server.Url("/cut"), "r\xE9ponse incompl\xE8te"},
      {"no secure connection", "https://127.0.0.1:" + std::to_string(server.Port()) + "/x",
       "connexion s\xE9"
       "curis\xE9"
       "e impossible avec 127.0.0.1"},
      {"not a web address", "file:///etc/hostname",
       "adresse refus\xE9"
       "e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TFetchRequest req = Whole(TPageKind::kOther, "/");
    req.Address = c.Url;
    const TFetchResult r = FetchPage(ctx, req);
    EXPECT_EQ(r.Code, TFetchCode::kFailed);
    EXPECT_EQ(r.Reason, c.Reason);
  }

  // The user's own stop needs no reason.
  TFetchContext stopping = ctx;
  stopping.CheckAbort = [] { return true; };
  const TFetchResult stopped = FetchPage(stopping, Whole(TPageKind::kOther, "/plain/whole"));
  EXPECT_EQ(stopped.Code, TFetchCode::kFailed);
  EXPECT_EQ(stopped.Reason, "");

  TFetchContext local = ctx;
  local.Online = false;
  const TFetchResult noSample = FetchPage(local, Whole(TPageKind::kOther, "/plain/whole"));
  EXPECT_EQ(noSample.Code, TFetchCode::kFailed);
  EXPECT_EQ(noSample.Reason, "fichier d'exemple absent");
}

// A picture of thousands of scans comes whole, and its decoding gives up.
TEST_F(HostileServerTest, ScanBombPictureIsFetchedAndRefusedByTheDecoder) {
  const TFetchResult r = FetchPage(ctx, Whole(TPageKind::kPicture, "/scanbomb.jpg"));
  ASSERT_EQ(r.Code, TFetchCode::kReady);
  TDecodedImage image;
  std::string error;
  EXPECT_FALSE(DecodeJpegFile(r.Path, image, &error));
  EXPECT_EQ(error, "too many scans");
  EXPECT_FALSE(DecodeJpegThumbnail(r.Path, 150, image, nullptr, &error));
  EXPECT_EQ(error, "too many scans");
}

}  // namespace
