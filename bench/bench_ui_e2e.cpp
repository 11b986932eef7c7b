// The reader against the demo forum on loopback, offscreen: from choosing a
// forum of 5,000 discussions in the tree (100 site pages of 50) to its grid
// filled, and from choosing a discussion of 5,000 messages (125 site pages
// of 40) to its message panel built. Then the parsers and the panel alone
// on the very files the reader stored, to tell the stages apart
// (bench_parsers reads pages of the same generator the demo forum serves).
//   bench_ui_e2e [runs]
// QFB_BENCH_BOARD_SIZE=N makes the boards N discussions long (150000 for the
// board of issue 28, about 250 MB over the loopback).
#include <QApplication>
#include <QCoreApplication>
#include <QScrollArea>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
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
#include "ui/main/DiscPictures.h"
#include "ui/main/ForumPage.h"
#include "ui/common/FetchRunner.h"
#include "ui/main/MainWindow.h"
#include "ui/main/MessagePanel.h"
#include "demo-forum/DemoForum.h"
#include "forum/BoardParser.h"
#include "forum/Catalogue.h"
#include "forum/TopicParser.h"
#include "net/FetchPage.h"
#include "text/TextTools.h"
#include "ui/common/Fonts.h"

namespace {

using qfb::bench::Clock;
using qfb::bench::Ms;
namespace fs = std::filesystem;

// The window's downloads end by a signal: the loop turns until they have.
void WaitDownloads(qfb::TfmMainQFB& w) {
  while (w.Fetcher().Downloading() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

constexpr int kForum = 1;  // "Critique photo", code 22
constexpr int kSize = 5000;

QTreeWidgetItem* Node(QTreeWidget* tree, int position) {
  int n = 0;
  for (QTreeWidgetItemIterator it(tree); *it; ++it, ++n)
    if (n == position) return *it;
  return nullptr;
}

struct TRun {
  double BoardGrid = 0;   // tree choice -> grid filled and sorted
  double BoardAll = 0;    // tree choice -> the newest discussion open too
  double Topic = 0;       // row choice -> panel and message grid built
  double BoardParse = 0;  // the stored board file alone
  double TopicParse = 0;  // the stored topic file alone, sorted
  double Panel = 0;       // the panel alone on those messages
  int Discussions = 0;
  int Messages = 0;
  std::uintmax_t BoardBytes = 0, TopicBytes = 0;
};

TRun RunOnce(qfb::demo::DemoForum& forum, int run) {
  TRun r;
  const fs::path dir = fs::temp_directory_path() /
                       ("qfb-bench-e2e-" + std::to_string(getpid()) + "-" + std::to_string(run));
  fs::create_directories(dir);
  std::ofstream(dir / "QFB.ini", std::ios::binary)
      << "[GENERAL]\r\nnNumForum=" << kForum << "\r\n[URL]\r\ncPrefURL=" << forum.PrefUrl()
      << "\r\n";
  const qfb::TDateTime today = 46000;
  {
    qfb::TfmMainQFB w(QString::fromStdString(dir.string() + "/"));
    w.Clock = [today] { return today; };
    w.resize(qfb::TfmMainQFB::kWidth, 900);
    w.show();
    qfb::TForumPage& fp = w.ForumPage(kForum);

    // (a) The forum chosen in the tree. The grid is filled when the model
    // gets its rows and then its sorted cells.
    bool reset = false;
    Clock::time_point gridFilled{};
    QObject::connect(fp.DiscModel(), &QAbstractItemModel::modelReset, [&] { reset = true; });
    QObject::connect(fp.DiscModel(), &QAbstractItemModel::dataChanged, [&] {
      if (reset && gridFilled == Clock::time_point{}) gridFilled = Clock::now();
    });
    const auto t0 = Clock::now();
    w.Tree()->setCurrentItem(Node(w.Tree(), qfb::ForumNodeOf(kForum)));
    WaitDownloads(w);
    const auto t1 = Clock::now();
    w.StopImageLoader();
    r.BoardGrid = Ms(t0, gridFilled);
    r.BoardAll = Ms(t0, t1);
    r.Discussions = fp.DiscModel()->rowCount();
    QCoreApplication::processEvents();  // the first activation: the same forum, nothing to do

    // (b) Another discussion chosen in the grid.
    const int row = std::min(1, r.Discussions - 1);
    const auto t2 = Clock::now();
    fp.DiscGrid()->selectRow(row);
    WaitDownloads(w);
    const auto t3 = Clock::now();
    w.StopImageLoader();
    r.Topic = Ms(t2, t3);
    r.Messages = fp.MessModel()->rowCount();
    QCoreApplication::processEvents();

    // The same files again, stage by stage.
    qfb::TEnrDisc* disc = w.CurrentDiscussion();
    const std::string cache = w.State().CacheDir;
    const std::string boardFile =
        qfb::CacheFileName(cache, qfb::TPageKind::kBoard, qfb::DefaultForumCode(kForum), "", 0, 0);
    const std::string topicFile =
        disc ? qfb::CacheFileName(cache, qfb::TPageKind::kTopic, qfb::DefaultForumCode(kForum),
                                  disc->TopicId, 0, 0)
             : std::string();
    std::error_code ec;
    r.BoardBytes = fs::file_size(boardFile, ec);
    r.TopicBytes = fs::file_size(topicFile, ec);
    {
      qfb::TEnrForum f(qfb::DefaultForumCode(kForum));
      qfb::TStringList authors;
      const auto a = Clock::now();
      qfb::ParseBoard(f, boardFile, forum.PrefUrl(), authors, [today] { return today; });
      r.BoardParse = Ms(a, Clock::now());
    }
    if (disc) {
      qfb::TEnrDisc copy;
      copy.TopicId = disc->TopicId;
      qfb::TStringList authors;
      const auto a = Clock::now();
      qfb::ParseTopicPage(copy, topicFile, forum.PrefUrl(), authors, [today] { return today; });
      qfb::SortMessages(copy);
      const auto b = Clock::now();
      r.TopicParse = Ms(a, b);
      // The panel rebuilt on the discussion the reader holds.
      w.StopImageLoader();
      delete fp.MessPanel()->takeWidget();
      QCoreApplication::processEvents();
      const auto c = Clock::now();
      fp.MessPanel()->Build(*disc, qfb::DefaultForumCode(kForum), w.GaugeSink());
      w.Pictures().Show(fp.MessPanel()->Content());
      r.Panel = Ms(c, Clock::now());
      w.StopImageLoader();
    }
    w.close();
  }
  fs::remove_all(dir);
  return r;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qfb::bench::NoProxies();
  QApplication app(argc, argv);
  qfb::LoadProgramFonts();
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

  qfb::demo::TDemoOptions o;
  o.Seed = 7;
  o.Today = {2008, 1, 15};
  const char* boardSize = std::getenv("QFB_BENCH_BOARD_SIZE");
  o.BoardSize = boardSize && std::atoi(boardSize) > 0 ? std::atoi(boardSize) : kSize;
  o.TopicSize = kSize;
  qfb::demo::DemoForum forum(o);
  if (forum.Bind(0) <= 0) {
    std::fprintf(stderr, "no free port\n");
    return 1;
  }
  forum.Start();
  // Made before the clock runs: the server's own generation is not the
  // reader's time.
  const auto board = forum.Board(kForum);
  for (int i = 0; i < 2 && i < static_cast<int>(board->Forum.Discs.size()); ++i)
    forum.Topic(board->Forum.Discs[static_cast<size_t>(i)].TopicId);

  std::printf(
      "demo forum %s: board of %d discussions (50 a page), topics of %d messages (40 a page)\n",
      forum.PrefUrl().c_str(), o.BoardSize, kSize);
  std::printf("%4s %10s %10s %10s | %10s %10s %10s | %6s %6s %9s %9s\n", "run", "board->grid",
              "board+open", "topic", "boardParse", "topicParse", "panel", "discs", "msgs",
              "boardKB", "topicKB");
  std::vector<TRun> all;
  for (int i = 0; i < runs; ++i) {
    const TRun r = RunOnce(forum, i);
    all.push_back(r);
    std::printf("%4d %10.1f %10.1f %10.1f | %10.1f %10.1f %10.1f | %6d %6d %9ju %9ju\n", i + 1,
                r.BoardGrid, r.BoardAll, r.Topic, r.BoardParse, r.TopicParse, r.Panel,
                r.Discussions, r.Messages, r.BoardBytes / 1024, r.TopicBytes / 1024);
    std::fflush(stdout);
  }
  auto med = [&](double TRun::*field) {
    std::vector<double> v;
    for (const auto& r : all) v.push_back(r.*field);
    return Median(v);
  };
  std::printf("%4s %10.1f %10.1f %10.1f | %10.1f %10.1f %10.1f   (median, ms)\n", "med",
              med(&TRun::BoardGrid), med(&TRun::BoardAll), med(&TRun::Topic),
              med(&TRun::BoardParse), med(&TRun::TopicParse), med(&TRun::Panel));
  forum.Stop();
  return 0;
}
