// The background check of the 20 forums over the demo forum's far link
// (50 ms, 100 Mbit/s by default; QFB_BENCH_RTT_MS, QFB_BENCH_MBIT): the time
// of one round, and the longest stall of the window's event loop meanwhile.
// A second round asks every board again with its validators (304s).
//   bench_ui_check [ROUNDS]
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "NoProxies.h"
#include "demo-forum/DemoForum.h"
#include "settings/MainState.h"
#include "ui/main/ForumCheck.h"

namespace {

// What one round gives back: the two times are in milliseconds, the two counts are in boards.
struct TRound {
  double Ms = 0;
  double StallMs = 0;
  int Unchanged = 0;
  int Failed = 0;
};

// Starts a round and turns the event loop here until RoundEnded arrives. A round still open after
// 60 seconds is left, and the figures gathered so far are returned.
TRound RunRound(qfb::TForumCheck& check) {
  TRound r;
  bool ended = false;
  QElapsedTimer clock, tick;
  QTimer beat;
  // The stall is read from the gaps between beats, so even an idle loop shows about 1 ms, not 0.
  // If a handler holds the loop for 40 ms, the next beat comes late and StallMs rises to at least
  // 40.
  beat.setInterval(1);
  QObject::connect(&beat, &QTimer::timeout, [&] {
    r.StallMs = std::max(r.StallMs, tick.nsecsElapsed() / 1e6);
    tick.restart();
  });
  auto c1 = QObject::connect(&check, &qfb::TForumCheck::Checked,
                             [&](const std::shared_ptr<qfb::TCheckedBoard>& b) {
                               r.Unchanged += b->Unchanged;
                               r.Failed += !b->Ok;
                             });
  auto c2 = QObject::connect(&check, &qfb::TForumCheck::RoundEnded, [&] { ended = true; });
  clock.start();
  // Started before CheckNow, so that the time the call itself keeps the window's thread busy
  // counts in the first gap.
  tick.start();
  beat.start();
  check.CheckNow();
  while (!ended && clock.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  r.Ms = clock.nsecsElapsed() / 1e6;
  beat.stop();
  // The checker outlives this call, while both lambdas hold references to its locals. Left
  // connected, the next round's signals would write into a dead stack frame.
  QObject::disconnect(c1);
  QObject::disconnect(c2);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  qfb::bench::NoProxies();
  QApplication app(argc, argv);
  // Text that is not a number reads as 0 and is raised to one round.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  qfb::demo::TDemoOptions o;
  o.Link.RttMs = 50;
  o.Link.Mbit = 100;
  if (const char* rtt = std::getenv("QFB_BENCH_RTT_MS")) o.Link.RttMs = std::atoi(rtt);
  if (const char* mbit = std::getenv("QFB_BENCH_MBIT")) o.Link.Mbit = std::atof(mbit);
  qfb::demo::DemoForum forum(o);
  if (forum.Bind(0) <= 0) {
    std::fprintf(stderr, "cannot listen on the loopback\n");
    return 1;
  }
  forum.Start();
  // The process id keeps runs going on at the same time apart. The closing slash is needed because
  // file names are appended directly.
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("qfb-bench-check-" + std::to_string(getpid())))
          .string() +
      "/";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "QFB.ini", std::ios::binary)
      << "[URL]\r\ncPrefURL=" << forum.PrefUrl() << "\r\n";
  int status = 0;
  {
    // The inner block destroys the checker, then the state it refers to, before the forum stops
    // and the directory is removed.
    qfb::TMainState state(dir);
    qfb::TForumCheck check(nullptr, state);
    std::printf("demo forum %s, link %d ms, %.0f Mbit/s, %d forums\n", forum.PrefUrl().c_str(),
                o.Link.RttMs, o.Link.Mbit, static_cast<int>(state.Forums.size()));
    std::printf(" round   fresh ms  stall ms | again ms  stall ms  304s  failed\n");
    for (int i = 1; i <= rounds; ++i) {
      check.RemoveFiles();  // a first round asks without validators
      const TRound first = RunRound(check);
      const TRound again = RunRound(check);
      std::printf("  %3d   %8.1f  %8.1f | %8.1f  %8.1f  %4d  %6d\n", i, first.Ms, first.StallMs,
                  again.Ms, again.StallMs, again.Unchanged, first.Failed + again.Failed);
      // One failed board makes the exit status 1, but the remaining rounds still run.
      if (first.Failed + again.Failed > 0) status = 1;
    }
  }
  forum.Stop();
  std::filesystem::remove_all(dir);
  return status;
}
