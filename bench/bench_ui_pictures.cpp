// The pictures of a discussion against the demo forum, offscreen. One
// scenario per run of the program, so that the peak resident memory is the
// scenario's own:
//   bench_ui_pictures memory [messages]   a discussion of 5,000 messages
//       opened with every picture loaded: time, pictures shown, peak memory;
//       then Page Down to the bottom: the longest frame, the peak memory
//   bench_ui_pictures sixty               a discussion with at least 60
//       attached pictures: time until 60 of them are shown, the longest
//       stall of the event loop meanwhile
// Far link (when the demo forum has it): QFB_BENCH_RTT_MS, QFB_BENCH_MBIT.
// Only the window's public face is used, so the same file builds against
// older versions of the reader for before-and-after figures.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchTiming.h"
#include "NoProxies.h"
#include "PanelFrames.h"
#include "demo-forum/DemoForum.h"
#include "forum/Catalogue.h"
#include "ui/common/Fonts.h"
#include "ui/main/ForumPage.h"
#include "ui/main/DiscPictures.h"
#include "ui/common/FetchRunner.h"
#include "ui/main/MainWindow.h"
#include "ui/main/MessagePanel.h"

// Older demo forums have no far link.
#if __has_include("demo-forum/DemoFarLink.h")
#define QFB_FAR_LINK 1
#else
#define QFB_FAR_LINK 0
#endif

namespace {

using qfb::bench::Clock;
using qfb::bench::Ms;
namespace fs = std::filesystem;

constexpr int kForum = 1;  // "Critique photo", code 22

long PeakMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

int Attached(qfb::demo::DemoForum& forum, int topicId) {
  int n = 0;
  for (const auto& m : forum.Topic(topicId)->Messages)
    for (const auto& im : m.Expected.Images) n += im.Kind == qfb::kImageAttached;
  return n;
}

struct TCount {
  int Attached = 0;  // attached pictures
  int Shown = 0;     // pictures shown as thumbnails
};

TCount Count(qfb::TfmMainQFB& w) {
  TCount c;
  if (const qfb::TEnrDisc* d = w.CurrentDiscussion())
    for (const auto& m : d->Messages)
      for (const auto& im : m->Images) {
        c.Attached += im.Kind == qfb::kImageAttached;
        c.Shown += im.State == qfb::kImageShown;
      }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qfb::bench::NoProxies();
  QApplication app(argc, argv);
  qfb::LoadProgramFonts();
  const std::string scenario = argc > 1 ? argv[1] : "memory";
  const bool memory = scenario == "memory";
  const int size = memory ? (argc > 2 ? std::max(1, std::atoi(argv[2])) : 5000) : 400;

  qfb::demo::TDemoOptions o;
  o.Seed = 7;
  o.Today = {2008, 1, 15};
  o.BoardSize = 60;
  o.TopicSize = size;
  o.PerPageBoard = 50;
  o.PerPageTopic = 40;
#if QFB_FAR_LINK
  if (const char* rtt = std::getenv("QFB_BENCH_RTT_MS")) o.Link.RttMs = std::atoi(rtt);
  if (const char* mbit = std::getenv("QFB_BENCH_MBIT")) o.Link.Mbit = std::atof(mbit);
#endif
  qfb::demo::DemoForum forum(o);
  if (forum.Bind(0) <= 0) {
    std::fprintf(stderr, "no free port\n");
    return 1;
  }
  // The discussion: the second of the board (the first opens by itself), or
  // for "sixty" the first with 60 attached pictures.
  const auto board = forum.Board(kForum);
  int row = 1;
  if (!memory) {
    row = -1;
    for (size_t i = 1; i < board->Forum.Discs.size() && row < 0; ++i)
      if (Attached(forum, board->Forum.Discs[i].TopicId) >= 60) row = static_cast<int>(i);
    if (row < 0) {
      std::fprintf(stderr, "no discussion with 60 attached pictures\n");
      return 1;
    }
  }
  forum.Topic(board->Forum.Discs[static_cast<size_t>(row)].TopicId);
  forum.Start();

  const fs::path dir =
      fs::temp_directory_path() / ("qfb-bench-pictures-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "QFB.ini", std::ios::binary)
      << "[GENERAL]\r\nnNumForum=" << kForum << "\r\nnNbDiscPForum=50\r\nnNbMessPDisc=40\r\n"
      << "[URL]\r\ncPrefURL=" << forum.PrefUrl() << "\r\n";
  const long before = PeakMb();
  {
    qfb::TfmMainQFB w(QString::fromStdString(dir.string() + "/"));
    w.resize(qfb::TfmMainQFB::kWidth, 900);
    w.show();
    QCoreApplication::processEvents();
    // The forum's first discussion may have opened: its pictures are not
    // what is measured.
    QElapsedTimer settle;
    settle.start();
    while ((w.Pictures().Loader() || w.Fetcher().Downloading() > 0) && settle.elapsed() < 600000) {
      w.StopImageLoader();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    qfb::TForumPage& fp = w.ForumPage(kForum);

    // The event loop's longest gap while pictures load.
    double longestStall = 0;
    Clock::time_point lastTick = Clock::now();
    bool measuring = false;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      const auto now = Clock::now();
      if (measuring) longestStall = std::max(longestStall, Ms(lastTick, now));
      lastTick = now;
    });
    ticker.start(5);

    const auto t0 = Clock::now();
    fp.DiscGrid()->selectRow(row);
    while (w.Fetcher().Downloading() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const auto t1 = Clock::now();
    // The panel's first paint belongs to showing the discussion.
    QCoreApplication::processEvents();
    lastTick = Clock::now();
    measuring = true;
    Clock::time_point sixty{};
    QElapsedTimer wait;
    wait.start();
    while (w.Pictures().Loader() && wait.elapsed() < 1800000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      if (!memory && sixty == Clock::time_point{} && Count(w).Shown >= 60) {
        sixty = Clock::now();
        break;
      }
    }
    const auto t2 = Clock::now();
    measuring = false;
    const TCount c = Count(w);
    std::printf("demo forum %s, discussion of %d messages (row %d)\n", forum.PrefUrl().c_str(),
                fp.MessModel()->rowCount(), row);
    std::printf("  topic fetched and shown      %10.1f ms\n", Ms(t0, t1));
    if (memory) {
      std::printf("  all pictures loaded after    %10.1f ms\n", Ms(t1, t2));
      std::printf("  pictures shown               %10d (attached %d)\n", c.Shown, c.Attached);
      std::printf("  peak resident memory         %10ld MB (at start %ld MB)\n", PeakMb(), before);
      // Then from the top to the bottom with Page Down, the thumbnails near
      // the view placed as they come: each key's handling and paint is a
      // frame.
      fp.ScrollToMessage(0, 1);
      QCoreApplication::processEvents();
      const auto s0 = Clock::now();
      const qfb::bench::TFrames frames = qfb::bench::PageDownToEnd(fp.MessPanel());
      const auto s1 = Clock::now();
      std::printf(
          "  scrolled to the bottom       %10.1f ms, %d frames, longest %.1f ms, %d over 16 ms\n",
          Ms(s0, s1), frames.Count, frames.LongestMs, frames.Slow);
      std::printf("  peak resident memory         %10ld MB after scrolling\n", PeakMb());
    } else {
      std::printf("  60 attached pictures shown   %10.1f ms after the topic\n", Ms(t1, sixty));
    }
    std::printf("  longest event-loop stall     %10.1f ms while pictures loaded\n", longestStall);
#if QFB_FAR_LINK
    std::printf("  link: round trip %d ms, %.0f Mbit/s; connections opened %zu\n", o.Link.RttMs,
                o.Link.Mbit, forum.Link().Connections());
#endif
    w.StopImageLoader();
    w.close();
  }
  fs::remove_all(dir);
  return 0;
}
