// A long session of the real window against the demo forum on loopback,
// offscreen: an action every few seconds (another forum, another
// discussion, its pictures in the viewer, an archive search) while the
// forum's discussions grow, the resident memory written once a minute. A
// session that does not leak levels off after its first minutes: the growth
// from the end of the warm-up to the end is the figure (target: under 10 MB
// over 30 minutes, after the first 5).
//   bench_ui_soak [minutes=30] [seconds between actions=3]
// The warm-up is the first sixth of the run (5 minutes of 30).
#include <httplib.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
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
#include <utility>
#include <vector>

#include "NoProxies.h"
#include "demo-forum/DemoForum.h"
#include "forum/Catalogue.h"
#include "settings/MainState.h"
#include "ui/archive/ArchiveWindow.h"
#include "ui/common/FetchRunner.h"
#include "ui/common/Fonts.h"
#include "ui/common/QtText.h"
#include "ui/main/DiscPictures.h"
#include "ui/main/ForumPage.h"
#include "ui/main/ImageViewer.h"
#include "ui/main/MainWindow.h"
#include "ui/main/MessagePanel.h"
#include "ui/main/PanelContent.h"
#include "ui/main/PictureBox.h"
#include "ui/main/PictureControl.h"

namespace {

namespace fs = std::filesystem;

// Resident memory, MB.
double RssMb() {
  // The kernel writes this value in kB, so a line reading 204800 becomes 200.0 MB. The offset 6
  // skips the label, and atof skips the blanks after it and stops at the unit.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  // Zero stands for a status file that could not be read or holds no such line.
  return 0;
}

// Turns the event loop for the given time instead of sleeping, so that timers, repaints and
// replies go on being handled between two actions. With 0 it returns at once without handling
// anything.
void Pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Returns when nothing is downloading or after 30 seconds, whichever comes first. The caller is
// not told which, so a stuck download delays the session but does not end it.
void WaitDownloads(qfb::TfmMainQFB& w) {
  QElapsedTimer t;
  t.start();
  while (w.Fetcher().Downloading() > 0 && t.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The position counts every item in the iterator's order, parents before their children, starting
// at 0. The result is null when the tree has fewer items than that.
QTreeWidgetItem* Node(QTreeWidget* tree, int position) {
  int n = 0;
  for (QTreeWidgetItemIterator it(tree); *it; ++it, ++n)
    if (n == position) return *it;
  return nullptr;
}

// The forums the session goes round.
constexpr int kForums[] = {0, 1, 2, 5};

// Owns the main window and the archive window and plays the session on them. The archive window is
// built on the main window and on its State().Archive, so it has to be destroyed first; the order
// of the fields and Close() both see to that.
class TSoak {
 public:
  TSoak(qfb::demo::DemoForum& forum, const fs::path& dir) : Forum_(forum) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the main window is built on the same folder.
    std::ofstream(dir / "QFB.ini", std::ios::binary)
        << "[GENERAL]\r\nnNumForum=0\r\nnVerifMinutes=1\r\n[URL]\r\ncPrefURL=" << forum.PrefUrl()
        << "\r\n";
    W_ = std::make_unique<qfb::TfmMainQFB>(QString::fromStdString(dir.string() + "/"));
    W_->resize(qfb::TfmMainQFB::kWidth, 900);
    W_->show();
    WaitDownloads(*W_);
    std::vector<std::pair<std::string, QString>> forums;
    for (int i = 0; i < qfb::kForumCount; ++i)
      forums.emplace_back(W_->State().Forums[i]->Code, qfb::ToQ(qfb::ForumName(i)));
    Archive_ = std::make_unique<qfb::TfmArchive>(W_.get(), *W_->State().Archive, forums);
  }

  // One action per call in a cycle of five: forum, discussion, picture, discussion, search. The
  // number of the cycle, n / 5, picks the forum and the word: step 10 opens kForums[2], step 14
  // searches for the third word.
  void Step(int n) {
    switch (n % 5) {
      case 0: ChooseForum(n / 5); break;
      case 1:
      case 3: ChooseDiscussion(n); break;
      case 2: View(); break;
      case 4: Search(n / 5); break;
    }
  }

  // New messages in the discussion on show, as the forum's users write them.
  void AddMessages() {
    const qfb::TEnrDisc* d = W_->CurrentDiscussion();
    if (!d) return;
    // This request is synchronous: events wait until the forum has answered or the 5-second read
    // limit has passed. The answer is not looked at.
    httplib::Client client("127.0.0.1", Forum_.Port());
    client.set_read_timeout(5, 0);
    client.Get(("/forum/control/add?topic=" + d->TopicId + "&count=2").c_str());
  }

  void Close() {
    Archive_.reset();
    W_.reset();
  }

 private:
  qfb::TForumPage& Page() { return W_->ForumPage(W_->State().CurrentForum); }

  void ChooseForum(int round) {
    const int forum = kForums[round % std::size(kForums)];
    W_->Tree()->setCurrentItem(Node(W_->Tree(), qfb::ForumNodeOf(forum)));
    WaitDownloads(*W_);
  }

  void ChooseDiscussion(int n) {
    QTableView* grid = Page().DiscGrid();
    const int rows = grid->model()->rowCount();
    if (rows == 0) return;
    // The factor 7 scatters the choices over the first 40 rows at most. With 50 rows, step 3
    // selects row 21 and step 6 selects row 42 % 40 = 2.
    grid->selectRow((n * 7) % std::min(rows, 40));
    WaitDownloads(*W_);
  }

  void View() {
    const qfb::TPanelContent* content = Page().MessPanel()->Content();
    if (!content) return;
    // Only the first message that has a picture is used. Return goes to its picture control, the
    // viewer gets a second of events, then the visible viewer windows are closed so that they do
    // not pile up over the session.
    for (int i = 0; i < content->MessageCount(); ++i)
      if (const qfb::TPictureBox* box = content->PictureBox(i))
        if (qfb::TPictureControl* c = box->FirstPicture()) {
          QTest::keyClick(c, Qt::Key_Return);
          Pump(1000);
          for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<qfb::TfmImage*>(top) && top->isVisible()) top->close();
          return;
        }
  }

  // The same archive window is shown and hidden again each time, so its memory is carried from one
  // search to the next. A search still running after 10 seconds is no longer waited for.
  void Search(int round) {
    static const char* const kWords[] = {"photo", "objectif", "lumière", "brume", "portrait"};
    Archive_->show();
    Archive_->edRecherche->setText(QString::fromUtf8(kWords[round % std::size(kWords)]));
    Archive_->btChercherClick();
    QElapsedTimer t;
    t.start();
    while (Archive_->Searching() && t.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    Archive_->hide();
  }

  qfb::demo::DemoForum& Forum_;
  std::unique_ptr<qfb::TfmMainQFB> W_;
  std::unique_ptr<qfb::TfmArchive> Archive_;
};

}  // namespace

int main(int argc, char** argv) {
  // Qt reads the platform when QApplication is built, so this has to come first. A value already
  // in the environment is kept.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qfb::bench::NoProxies();
  QApplication app(argc, argv);
  qfb::LoadProgramFonts();
  const double minutes = argc > 1 ? std::max(0.5, std::atof(argv[1])) : 30;
  // Whole seconds only: atoi reads 0.5 as 0, which the lower limit turns into 100 ms.
  const int actionMs = argc > 2 ? std::max(100, std::atoi(argv[2]) * 1000) : 3000;
  const double warmMinutes = minutes / 6;

  qfb::demo::TDemoOptions o;
  o.Seed = 7;
  o.Today = {2008, 1, 15};
  qfb::demo::DemoForum forum(o);
  if (forum.Bind(0) <= 0) {
    std::fprintf(stderr, "no free port\n");
    return 1;
  }
  forum.Start();
  const fs::path dir = fs::temp_directory_path() / ("qfb-bench-soak-" + std::to_string(getpid()));
  fs::create_directories(dir);

  std::printf("soak of %.1f min, an action every %d ms, new messages every 20 s\n", minutes,
              actionMs);
  std::printf("%8s %8s\n", "minute", "RSS MB");
  double warmRss = 0, lastRss = 0, peakAfterWarm = 0;
  {
    TSoak soak(forum, dir);
    using Clock = std::chrono::steady_clock;
    // The clock starts once the windows are built and their first downloads waited for, so
    // start-up is not part of the minutes.
    const auto start = Clock::now();
    auto elapsedMin = [&] {
      return std::chrono::duration<double>(Clock::now() - start).count() / 60.0;
    };
    // Both deadlines are in minutes since the start. Zero makes the first step print a row.
    double nextAdd = 20.0 / 60, nextPrint = 0;
    bool warm = false;
    for (int n = 0; elapsedMin() < minutes; ++n) {
      const auto stepStart = Clock::now();
      soak.Step(n);
      if (elapsedMin() >= nextAdd) {
        soak.AddMessages();
        // The deadline moves by a fixed amount, not from the present moment, so late steps do not
        // add up to a drift. At most one request goes out per step.
        nextAdd += 20.0 / 60;
      }
      // The time the action took is taken off the pause: after 800 ms of a 3000 ms step, 2200 ms
      // are left. An action longer than the step gets no pause.
      const int spent = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stepStart).count());
      Pump(std::max(0, actionMs - spent));
      const double rss = RssMb();
      // The first sample past the warm-up is the base of the growth figure, and the peak starts
      // from that same sample.
      if (!warm && elapsedMin() >= warmMinutes) {
        warm = true;
        warmRss = rss;
      }
      if (warm) peakAfterWarm = std::max(peakAfterWarm, rss);
      if (elapsedMin() >= nextPrint) {
        std::printf("%8.1f %8.1f\n", elapsedMin(), rss);
        std::fflush(stdout);
        nextPrint += 1;
      }
      lastRss = rss;
    }
    // The windows go before their folder is removed. The last sample was taken before this, so
    // what closing frees does not count in the growth.
    soak.Close();
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  std::printf(
      "RSS after the warm-up (%.1f min): %.1f MB; at the end: %.1f MB; peak after: %.1f MB\n",
      warmMinutes, warmRss, lastRss, peakAfterWarm);
  std::printf("growth after the warm-up: %.1f MB (target < 10 MB over 30 min)\n",
              lastRss - warmRss);
  return 0;
}
