// The viewer stepping through a discussion's pictures against the demo
// forum, offscreen: the time from Right to the next picture shown, when it
// was loaded ahead and when it was not (two Rights in a row: the second
// picture's download starts with the key).
//   bench_ui_viewer [steps]
// Far link: QFB_BENCH_RTT_MS, QFB_BENCH_MBIT (e.g. 50 and 100).
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "NoProxies.h"
#include "demo-forum/DemoForum.h"
#include "ui/common/FetchRunner.h"
#include "ui/common/Fonts.h"
#include "ui/main/DiscPictures.h"
#include "ui/main/ForumPage.h"
#include "ui/main/ImageViewer.h"
#include "ui/main/MainWindow.h"
#include "ui/main/MessagePanel.h"
#include "ui/main/ViewerPictures.h"

namespace {

using qfb::bench::Clock;
using qfb::bench::Ms;
using qfb::bench::PumpUntil;
namespace fs = std::filesystem;

constexpr int kForum = 1;  // "Critique photo", code 22

// Takes a copy because it sorts. For an even count the median is the upper of the two middle
// values: with 10 steps, the sixth smallest.
void Print(const char* what, std::vector<double> v) {
  if (v.empty()) return;
  std::sort(v.begin(), v.end());
  std::printf("  %-34s median %8.1f ms, worst %8.1f ms (%zu steps)\n", what, v[v.size() / 2],
              v.back(), v.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qfb::bench::NoProxies();
  QApplication app(argc, argv);
  qfb::LoadProgramFonts();
  const int steps = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;

  qfb::demo::TDemoOptions o;
  o.Seed = 7;
  o.Today = {2008, 1, 15};
  o.BoardSize = 60;
  o.TopicSize = 400;
  o.PerPageBoard = 50;
  o.PerPageTopic = 40;
  // An unset variable leaves the option's own default in place.
  if (const char* rtt = std::getenv("QFB_BENCH_RTT_MS")) o.Link.RttMs = std::atoi(rtt);
  if (const char* mbit = std::getenv("QFB_BENCH_MBIT")) o.Link.Mbit = std::atof(mbit);
  qfb::demo::DemoForum forum(o);
  if (forum.Bind(0) <= 0) {
    std::fprintf(stderr, "no free port\n");
    return 1;
  }
  // The first discussion of the board with 20 attached pictures.
  const auto board = forum.Board(kForum);
  int row = -1;
  // The search starts at the second discussion, so row 0 is never chosen. The index found is used
  // further down as the grid's row, which relies on the grid keeping the board's order.
  for (size_t i = 1; i < board->Forum.Discs.size() && row < 0; ++i) {
    int attached = 0;
    for (const auto& m : forum.Topic(board->Forum.Discs[i].TopicId)->Messages)
      for (const auto& im : m.Expected.Images) attached += im.Kind == qfb::kImageAttached;
    if (attached >= 20) row = static_cast<int>(i);
  }
  if (row < 0) {
    std::fprintf(stderr, "no discussion with 20 attached pictures\n");
    return 1;
  }
  forum.Start();

  const fs::path dir = fs::temp_directory_path() / ("qfb-bench-viewer-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The page sizes repeat PerPageBoard and PerPageTopic above; change them together.
  std::ofstream(dir / "QFB.ini", std::ios::binary)
      << "[GENERAL]\r\nnNumForum=" << kForum << "\r\nnNbDiscPForum=50\r\nnNbMessPDisc=40\r\n"
      << "[URL]\r\ncPrefURL=" << forum.PrefUrl() << "\r\n";
  {
    qfb::TfmMainQFB w(QString::fromStdString(dir.string() + "/"));
    w.resize(qfb::TfmMainQFB::kWidth, 900);
    w.show();
    // An idle fetcher alone does not prove that the start is over, since nothing may have been
    // requested yet. A current discussion is required as well.
    PumpUntil([&] { return w.CurrentDiscussion() && w.Fetcher().Downloading() == 0; });
    w.ForumPage(kForum).DiscGrid()->selectRow(row);
    PumpUntil([&] { return w.Fetcher().Downloading() == 0; });
    // The pictures come from the forum, not from the thumbnails' cache.
    w.StopImageLoader();
    // Events have to run until the loader is gone; only then does the measuring begin.
    PumpUntil([&] { return !w.Pictures().Loader(); });
    const qfb::TEnrDisc* disc = w.CurrentDiscussion();
    int first = -1;
    const int firstK = 0;
    // With no current discussion the loop does not run, first stays -1, and the check below ends
    // the program before disc is used.
    for (size_t i = 0; disc && i < disc->Messages.size() && first < 0; ++i)
      if (!disc->Messages[i]->Images.empty()) first = static_cast<int>(i);
    if (first < 0) {
      std::fprintf(stderr, "no picture in the first discussion\n");
      return 1;
    }
    // The hook is set before the viewer is opened, so that the opening already finds the one that
    // does nothing.
    qfb::TfmImage::ShowHook() = [](qfb::TfmImage&) {};
    const qfb::TPanelContent* panel = w.ForumPage(kForum).MessPanel()->Content();
    const auto& image = disc->Messages[static_cast<size_t>(first)]->Images[0];
    qfb::TfmImage* v =
        w.Pictures().OpenImageViewer(image.Url, panel->ForumCode, first, firstK, disc->TopicId);
    qfb::TViewerPictures* pictures = w.Pictures().ViewerPictures();
    if (!PumpUntil([&] { return v->Revealed(); })) {
      std::fprintf(stderr, "the first picture never came\n");
      return 1;
    }
    std::printf("demo forum %s, %d pictures in the discussion\n", forum.PrefUrl().c_str(),
                v->Count());
    std::vector<double> ahead, notAhead;
    // Each round moves two pictures on, so two more must exist. From picture 0 of 20, rounds start
    // at 0, 2 and so on up to 16, and the loop stops at 18: nine rounds, even when ten were asked
    // for.
    for (int s = 0; s < steps && v->Current() + 2 < v->Count(); ++s) {
      // Right to a picture loaded ahead.
      const int next = v->Current() + 1;
      // Waiting for the next picture to be in memory happens before the clock is read, so the
      // first figure holds only the time to show it.
      PumpUntil([&] { return pictures->Get(next) != nullptr; });
      auto t0 = Clock::now();
      v->FormKeyDown(Qt::Key_Right);
      PumpUntil([&] { return v->HasPicture(); });
      ahead.push_back(Ms(t0, Clock::now()));
      // Right again at once: that one's download starts now.
      t0 = Clock::now();
      v->FormKeyDown(Qt::Key_Right);
      // The viewer's failure text ends the wait too, so a picture that cannot be had is recorded
      // with the time its failure took. The text must match the viewer's exactly.
      PumpUntil([&] { return v->HasPicture() || v->MessageText() == "Image non trouvée."; });
      notAhead.push_back(Ms(t0, Clock::now()));
    }
    Print("Right, loaded ahead", ahead);
    Print("Right, not loaded ahead", notAhead);
    // The link's settings are printed with the figures because both depend on them, the second one
    // above all.
    std::printf("  link: round trip %d ms, %.0f Mbit/s\n", o.Link.RttMs, o.Link.Mbit);
    v->close();
  }
  // The window's block has ended by now, so nothing of the window is left when its folder is
  // removed.
  fs::remove_all(dir);
  return 0;
}
