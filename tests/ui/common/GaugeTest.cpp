// The download gauge at the screen's pace: a burst of steps (one per block
// of a huge board) paints it a few times, not once per step, and the newest
// position still reaches it.
#include <QProgressBar>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "settings/MainState.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"
#include "ui/Pump.h"
#include "ui/common/FetchRunner.h"

namespace qfb {
namespace {

class TPaintCount final : public QObject {
 public:
  int Paints = 0;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Paints;
    return QObject::eventFilter(watched, event);
  }
};

struct GaugeTest : testing::Test {
  QProgressBar bar;
  std::int64_t now = 1000;  // the sink's clock, moved by hand
  TGaugeSink sink{&bar, [this] { return now; }};
  TPaintCount count;

  void SetUp() override {
    bar.setOrientation(Qt::Vertical);
    bar.setTextVisible(false);
    bar.resize(20, 300);
    bar.show();
    sink.StartProgress(0x0000FF, 10000, true);
    QCoreApplication::processEvents();
    bar.installEventFilter(&count);
  }
};

TEST_F(GaugeTest, ABurstOfStepsPaintsAFewTimesAndEndsOnTheNewest) {
  for (int i = 1; i <= 10000; ++i) sink.StepProgress(i);  // the clock stands still
  EXPECT_EQ(bar.value(), 1);  // the first step goes at once, the rest wait
  EXPECT_LE(count.Paints, 1);
  now += TGaugeSink::kStepMs;
  ASSERT_TRUE(test::PumpUntil([this] { return bar.value() == 10000; }, 5000));
  EXPECT_LE(count.Paints, 3);
}

TEST_F(GaugeTest, StepsFarEnoughApartGoAtOnce) {
  for (int i = 1; i <= 5; ++i) {
    now += TGaugeSink::kStepMs;
    sink.StepProgress(i * 2000);
    EXPECT_EQ(bar.value(), i * 2000) << i;
  }
}

TEST_F(GaugeTest, AWaitingStepDiesWithTheGauge) {
  sink.StepProgress(10);
  sink.StepProgress(20);  // waits
  sink.HideProgress();
  sink.StartProgress(0x00FF00, 100, true);
  now += TGaugeSink::kStepMs;
  QCoreApplication::processEvents();
  test::PumpUntil([] { return false; }, 2 * TGaugeSink::kStepMs);
  EXPECT_EQ(bar.value(), 0);  // the old download's 20 never lands on the new one
}

class TCountingSink final : public IProgressSink {
 public:
  int Steps = 0;
  std::int64_t Last = -1;
  void StartProgress(TColour, std::int64_t, bool) override {}
  void StepProgress(std::int64_t position) override {
    ++Steps;
    Last = position;
  }
  void HideProgress() override {}
};

// The worker steps once per block of 10 KB; while the window's thread is
// busy, the steps it has not taken yet stay one queued call, which brings
// the newest position.
TEST(QueuedGauge, StepsWaitingForTheWindowAreOneCall) {
  test::TempDir dir;
  TMainState state(dir.path());
  std::filesystem::create_directories(state.CacheDir);
  const std::string page(1000 * 10240, 'x');
  std::atomic<bool> sent{false};
  test::LoopbackServer server;
  server.Routes().Get("/big.htm", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(page, "text/html");
    sent = true;
  });
  server.Start();

  QWidget window;
  TFetchRunner runner(&window, state, nullptr);
  TCountingSink sink;
  TFetchRequest req;
  req.Kind = TPageKind::kOther;
  req.Address = server.Url("/big.htm");
  req.Gauge = &sink;
  bool done = false;
  TFetchCode code = TFetchCode::kFailed;
  runner.Start(req, nullptr, [&](const TFetchResult& r) {
    code = r.Code;
    done = true;
  });
  // The window's thread handles nothing while the page comes.
  for (int i = 0; i < 1000 && !sent; ++i) QTest::qSleep(10);
  QTest::qSleep(500);
  ASSERT_TRUE(test::PumpUntil([&] { return done; }));
  EXPECT_EQ(code, TFetchCode::kReady);
  EXPECT_EQ(sink.Last, static_cast<std::int64_t>(page.size()));
  EXPECT_LE(sink.Steps, 10);  // one per block would be hundreds
  server.Stop();
}

}  // namespace
}  // namespace qfb
