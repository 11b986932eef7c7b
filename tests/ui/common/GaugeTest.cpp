// The download gauge at the screen's pace: a burst of steps (one per block
// of a huge board) paints it a few times, not once per step, and the newest
// position still reaches it.
#include <QProgressBar>
#include <gtest/gtest.h>

#include <cstdint>

#include "ui/Pump.h"
#include "ui/common/Download.h"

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

}  // namespace
}  // namespace qfb
