// A huge board over the loopback, the reader against qfbtool in the same
// run: qfb-demo-forum serves every board with N discussions (150,000 by
// default, about 250 MB); each run times qfbtool's fetch and parse of
// forum 22's board, then the reader's click on that forum until its grid is
// painted with the board's rows, each in a process of its own so that its
// peak memory is its own. A second reader (another build of this program,
// say the one before a change) runs in the same rounds, so that both meet
// the same machine.
//   bench_ui_bigboard [runs] [board size]
//   QFB_BENCH_BEFORE=/path/to/other/bench_ui_bigboard  the reader to compare
//   bench_ui_bigboard --reader PREFURL OUTFILE          one click (what the rounds run)
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchTiming.h"
#include "forum/Catalogue.h"
#include "net/Cache.h"
#include "ui/common/FetchRunner.h"
#include "ui/common/Fonts.h"
#include "ui/main/ForumPage.h"
#include "ui/main/MainWindow.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using qfb::bench::Clock;
using qfb::bench::Ms;

constexpr int kForum = 1;  // "Critique photo", code 22

long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  return 0;
}

QTreeWidgetItem* ForumNode(QTreeWidget* tree, int forum) {
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if ((*it)->data(0, Qt::UserRole).toInt() == forum && (*it)->childCount() == 0) return *it;
  return nullptr;
}

// Paints of the grid's rows after the click: the first is the grid shown.
class TPaintWatch final : public QObject {
 public:
  explicit TPaintWatch(QTableView* grid) : Grid_(grid) {
    grid->viewport()->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint && Shown == Clock::time_point{} &&
        Grid_->model()->rowCount() > 0)
      Shown = Clock::now();
    return false;
  }
  Clock::time_point Shown{};

 private:
  QTableView* Grid_;
};

// One click in the reader; writes "grid_ms all_ms stall_ms peak_kb before_kb rows".
int RunReader(int argc, char** argv, const std::string& prefUrl, const std::string& outFile) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  qfb::LoadProgramFonts();
  const fs::path dir =
      fs::temp_directory_path() / ("qfb-bench-bigboard-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "QFB.ini", std::ios::binary)
      << "[GENERAL]\r\nnNumForum=" << kForum << "\r\n[URL]\r\ncPrefURL=" << prefUrl << "\r\n";
  double grid = 0, all = 0, stall = 0;
  long peak = 0, before = 0;
  int rows = 0;
  {
    qfb::TfmMainQFB w(QString::fromStdString(dir.string() + "/"));
    w.Clock = [] { return qfb::TDateTime(46000); };
    w.resize(qfb::TfmMainQFB::kWidth, 900);
    w.show();
    qfb::TForumPage& fp = w.ForumPage(kForum);
    TPaintWatch paints(fp.DiscGrid());
    // The event loop's longest stall: a timer due every 5 ms.
    QElapsedTimer tick;
    qint64 longest = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] { longest = std::max(longest, tick.restart()); });
    before = StatusKb("VmRSS:");
    const auto t0 = Clock::now();
    w.Tree()->setCurrentItem(ForumNode(w.Tree(), kForum));
    tick.start();
    beat.start(5);
    while (paints.Shown == Clock::time_point{} || w.Fetcher().Downloading() > 0) {
      // Waits as the window's own loop does: a loop that spins takes a
      // core from the download on a machine of two.
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      if (Ms(t0, Clock::now()) > 600000) break;
    }
    beat.stop();
    all = Ms(t0, Clock::now());
    grid = paints.Shown == Clock::time_point{} ? -1 : Ms(t0, paints.Shown);
    stall = static_cast<double>(longest);
    rows = fp.DiscModel()->rowCount();
    peak = StatusKb("VmHWM:");
    w.StopImageLoader();
    w.close();
  }
  fs::remove_all(dir);
  std::ofstream(outFile) << grid << " " << all << " " << stall << " " << peak << " " << before
                         << " " << rows << "\n";
  return 0;
}

// ---- The rounds ----

struct TChild {
  double Ms = 0;
  long PeakKb = 0;
  int Status = -1;
};

TChild Spawn(const std::vector<std::string>& args, const std::string& out = "/dev/null") {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  TChild c;
  pid_t pid = 0;
  const auto t0 = Clock::now();
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) return c;
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  c.Ms = Ms(t0, Clock::now());
  c.PeakKb = ru.ru_maxrss;
  c.Status = status;
  return c;
}

struct TReaderRun {
  double Grid = -1, All = 0, Stall = 0;
  long PeakKb = 0, BeforeKb = 0;
  int Rows = 0;
};

TReaderRun Reader(const std::string& exe, const std::string& prefUrl) {
  const std::string out =
      (fs::temp_directory_path() / ("qfb-bench-bigboard-" + std::to_string(getpid()) + ".txt"))
          .string();
  Spawn({exe, "--reader", prefUrl, out});
  TReaderRun r;
  std::ifstream in(out);
  in >> r.Grid >> r.All >> r.Stall >> r.PeakKb >> r.BeforeKb >> r.Rows;
  fs::remove(out);
  return r;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::string Beside(const char* name) {
  // The programs of this build, beside this one.
  return (fs::canonical("/proc/self/exe").parent_path() / name).string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == "--reader")
    return RunReader(argc, argv, argv[2], argv[3]);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const int size = argc > 2 ? std::max(1, std::atoi(argv[2])) : 150000;
  const std::string self = fs::canonical("/proc/self/exe").string();
  const char* beforeEnv = std::getenv("QFB_BENCH_BEFORE");
  const std::string before = beforeEnv ? beforeEnv : "";
  const std::string qfbtool = Beside("qfbtool");

  const fs::path tmp =
      fs::temp_directory_path() / ("qfb-bench-bigboard-" + std::to_string(getpid()));
  fs::create_directories(tmp);
  const std::string portFile = (tmp / "port").string();
  std::vector<std::string> demo = {Beside("qfb-demo-forum"),
                                   "--board-size",
                                   std::to_string(size),
                                   "--seed",
                                   "7",
                                   "--today",
                                   "2008-01-15",
                                   "--quiet",
                                   "--port-file",
                                   portFile};
  std::vector<char*> demoArgv;
  for (std::string& a : demo) demoArgv.push_back(a.data());
  demoArgv.push_back(nullptr);
  pid_t demoPid = 0;
  if (posix_spawn(&demoPid, demoArgv[0], nullptr, nullptr, demoArgv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", demo[0].c_str());
    return 1;
  }
  int port = 0;
  for (int i = 0; i < 600 && port == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ifstream(portFile) >> port;
  }
  if (port == 0) {
    kill(demoPid, SIGTERM);
    std::fprintf(stderr, "the demo forum did not start\n");
    return 1;
  }
  const std::string prefUrl = "http://127.0.0.1:" + std::to_string(port) + "/forum/";
  const std::string code = qfb::DefaultForumCode(kForum);

  // qfbtool's fetch, then its parse of what it stored.
  auto tool = [&](int run, std::uintmax_t* bytes) {
    const fs::path cache = tmp / ("tool" + std::to_string(run));
    fs::create_directories(cache);
    const TChild f = Spawn(
        {qfbtool, "fetch", "board", code, "--prefix", prefUrl, "--cache", cache.string() + "/"});
    const std::string file =
        qfb::CacheFileName(cache.string() + "/", qfb::TPageKind::kBoard, code, "", 0, 0);
    const TChild p = Spawn({qfbtool, "board", file, "--prefix", prefUrl});
    std::error_code ec;
    if (bytes) *bytes = fs::file_size(file, ec);
    fs::remove_all(cache);
    TChild both;
    both.Ms = f.Ms + p.Ms;
    both.PeakKb = std::max(f.PeakKb, p.PeakKb);
    both.Status = f.Status | p.Status;
    return both;
  };
  // The forum makes its board at the first request: not in any round.
  std::uintmax_t bytes = 0;
  tool(0, &bytes);
  std::printf("board of %d discussions over %s: %.1f MB\n", size, prefUrl.c_str(),
              double(bytes) / 1e6);
  std::printf("%4s %10s %10s | %10s %10s %9s %9s | %10s %10s %9s %9s\n", "run", "qfbtool",
              "tool MB", "before", "b.stall", "b.MB", "b.rows", "after", "a.stall", "a.MB",
              "a.rows");
  std::vector<double> toolMs, toolMb, bMs, bStall, bMb, aMs, aStall, aMb;
  for (int run = 1; run <= runs; ++run) {
    const TChild t = tool(run, nullptr);
    TReaderRun b;
    if (!before.empty()) b = Reader(before, prefUrl);
    const TReaderRun a = Reader(self, prefUrl);
    std::printf("%4d %10.0f %10.0f | %10.0f %10.0f %9.0f %9d | %10.0f %10.0f %9.0f %9d\n", run,
                t.Ms, t.PeakKb / 1024.0, b.Grid, b.Stall, b.PeakKb / 1024.0, b.Rows, a.Grid,
                a.Stall, a.PeakKb / 1024.0, a.Rows);
    std::fflush(stdout);
    toolMs.push_back(t.Ms);
    toolMb.push_back(t.PeakKb / 1024.0);
    bMs.push_back(b.Grid);
    bStall.push_back(b.Stall);
    bMb.push_back(b.PeakKb / 1024.0);
    aMs.push_back(a.Grid);
    aStall.push_back(a.Stall);
    aMb.push_back(a.PeakKb / 1024.0);
  }
  std::printf("%4s %10.0f %10.0f | %10.0f %10.0f %9.0f %9s | %10.0f %10.0f %9.0f %9s (median)\n",
              "med", Median(toolMs), Median(toolMb), Median(bMs), Median(bStall), Median(bMb), "",
              Median(aMs), Median(aStall), Median(aMb), "");
  const double file = double(bytes) / (1024.0 * 1024.0);
  if (!before.empty())
    std::printf("before: click -> grid %.2fx qfbtool, peak %.2fx the file\n",
                Median(bMs) / Median(toolMs), Median(bMb) / file);
  std::printf("after:  click -> grid %.2fx qfbtool, peak %.2fx the file\n",
              Median(aMs) / Median(toolMs), Median(aMb) / file);
  kill(demoPid, SIGTERM);
  waitpid(demoPid, nullptr, 0);
  fs::remove_all(tmp);
  return 0;
}
