// Opening a discussion of 100, 1,000 and 5,000 messages, offscreen, in
// milliseconds: the parse and sort, the page showing it (panel, grid, current
// message) and its first paint, the same opened three quarters down, then
// the longest frame while Page Down goes from the top to the bottom.
//   bench_ui_panel [messages...]
// "first" is the first screen after the download: parse to first paint.
// Only the window's public face is used, so the same file builds against
// older versions of the reader for before-and-after figures.
#include <QApplication>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "ui/main/DiscPictures.h"
#include "ui/main/ForumPage.h"
#include "ui/main/MainWindow.h"
#include "ui/main/MessagePanel.h"
#include "forum/TopicParser.h"
#include "settings/MainState.h"
#include "text/DateTime.h"
#include "PanelFrames.h"
#include "ui/common/Fonts.h"
#include "ui/main/MessagePanel.h"

namespace {

using qfb::bench::Clock;
using qfb::bench::Ms;

std::string Two(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

std::string ForumDate(int m) {
  return "janvier " + std::to_string(1 + m / 86400 % 28) + ", 2008, " + Two(m / 3600 % 24) + ":" +
         Two(m / 60 % 60) + ":" + Two(m % 60);
}

// A topic file in the forum's markup: every message has a few lines of text,
// one in three quotes the one before, one in four has links, one in ten has
// pictures.
std::string TopicFile(const std::string& pref, int count) {
  std::string s = "<html><body>\r\n";
  const std::string pad = "\t<td class=\"windowbg\">\r\n";
  for (int m = 0; m < count; ++m) {
    const std::string num = std::to_string(m);
    const std::string author = "Membre" + std::to_string(m % 23);
    s += "\t\t\t\t<b><a href=\"" + pref + "index.php?action=profile;u=" + std::to_string(m % 23) +
         "\" title=\"Voir le profil de " + author + "\">" + author + "</a></b>\r\n";
    s += "\t\t\t\t<div id=\"subject\">\t<a href=\"" + pref + "index.php/topic,4242.msg" + num +
         "#msg" + num + "\">Re: R\xE9glages du bo\xEEtier num\xE9ro " + num + "</a>\r\n";
    s += pad;
    s += "\t\t\t\t<div class=\"smalltext\">&#171; <b>R&eacute;ponse #" + num + " le :</b> " +
         ForumDate(m) + " &#187;</div></td>\r\n";
    for (int f = 0; f < 4; ++f) s += pad;
    std::string body;
    if (m % 3 == 1)
      body += "<div class=\"quoteheader\"><a href=\"" + pref + "index.php/topic,4242.msg" +
              std::to_string(m - 1) + "\">Citation de: Membre" + std::to_string((m - 1) % 23) +
              " le " + ForumDate(m - 1) +
              "</a></div><div class=\"quote\">Je trouve que la mise au point est un peu lente "
              "en basse lumi\xE8re.<br />Et toi ?</div>";
    body += "Bonjour, voici ma r\xE9ponse au message " + num +
            " : la balance des blancs automatique donne des tons un peu froids sous les "
            "n\xE9ons, je corrige donc \xE0 la main avant de d\xE9"
            "clencher.";
    if (m % 4 == 0)
      body += "<br />Voir <a href=\"http://www.example.com/test-" + num +
              ".html\" target=\"_blank\">le test complet</a> et <a href=\"http://www.example.com/"
              "galerie\" target=\"_blank\">la galerie</a>.";
    if (m % 10 == 0)
      body += "<br /><img src=\"http://photos.example.com/p" + num + ".jpg\" alt=\"\" />";
    body += "<br /><br />Amicalement.";
    s += "\t\t\t\t<div class=\"post\">" + body + "</div>\r\n";
    for (int f = 8; f < 16; ++f) s += pad;
    if (m % 10 == 0)
      s += "\t\t<a href=\"http://photos.example.com/a" + num +
           ".jpg\" target=\"_blank\"><img src=\"http://photos.example.com/a" + num +
           ".jpg\" alt=\"\" width=\"100\" border=\"0\" /></a><br />\r\n\t\t<a href=\"" + pref +
           "dl\">&nbsp;photo" + num + ".jpg</a>\r\n";
    else
      s += "\t\t<br />\r\n\t\t<br />\r\n";
    for (int f = 18; f < 22; ++f) s += pad;
  }
  return s + "</body></html>\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  qfb::LoadProgramFonts();
  std::vector<int> sizes;
  for (int a = 1; a < argc; ++a) sizes.push_back(std::atoi(argv[a]));
  if (sizes.empty()) sizes = {100, 1000, 5000};

  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qfb-bench-panel-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "local.txt") << "bench";  // nothing is downloaded
  const std::string pref = qfb::kDefaultPrefURL;

  std::printf("%8s %8s %8s %8s %8s %8s %8s %10s %9s %8s %8s\n", "messages", "parse", "open", "show",
              "deep", "deepshow", "first", "height", "longest", "frames", "clear");
  {
    qfb::TfmMainQFB w(QString::fromStdString(dir.string() + "/"));
    w.resize(qfb::TfmMainQFB::kWidth, 900);
    w.show();
    QCoreApplication::processEvents();
    qfb::TForumPage& fp = w.ForumPage(0);
    fp.show();
    fp.MessPanel()->show();
    QCoreApplication::processEvents();
    QWidget* viewport = fp.MessPanel()->viewport();

    for (int n : sizes) {
      const std::string file = (dir / ("topic" + std::to_string(n) + ".htm")).string();
      std::ofstream(file, std::ios::binary) << TopicFile(pref, n);
      qfb::TEnrDisc disc;
      disc.TopicId = "4242";

      // What a click does once the topic is downloaded: parse, sort, then
      // the page shows it (panel, grid, current message), then the paint.
      const auto t0 = Clock::now();
      w.StopImageLoader();
      fp.ClearDiscussion();
      qfb::ReleaseMessages(disc);
      w.State().MessAuthors.clear();
      const bool ok = qfb::ParseTopicPage(disc, file, pref, w.State().MessAuthors);
      qfb::SortMessages(disc);
      const auto t1 = Clock::now();
      fp.ShowDiscussion(disc, "9");
      w.StopImageLoader();  // the pictures are not what is measured here
      const auto t2 = Clock::now();
      viewport->repaint();
      QCoreApplication::processEvents();
      const auto t3 = Clock::now();

      // The same opened at a message three quarters down (the one chosen
      // last time).
      fp.ClearDiscussion();
      const qfb::TEnrContDisc& chosen = *disc.Messages[disc.Messages.size() * 3 / 4];
      disc.MessKey = chosen.Author + qfb::DateTimeText(chosen.PostDate);
      const auto t4 = Clock::now();
      fp.ShowDiscussion(disc, "9");
      w.StopImageLoader();
      const auto t5 = Clock::now();
      viewport->repaint();
      QCoreApplication::processEvents();
      const auto t6 = Clock::now();
      const bool deepSeen =
          fp.CurrentMessRow() == static_cast<int>(disc.Messages.size()) * 3 / 4 + 1;

      // From the top to the bottom with Page Down: each key's handling and
      // paint is one frame.
      fp.ScrollToMessage(0, 1);
      viewport->repaint();
      QCoreApplication::processEvents();
      const qfb::bench::TFrames frames = qfb::bench::PageDownToEnd(fp.MessPanel());
      const qfb::TPanelContent* content = fp.MessPanel()->Content();
      const int last = static_cast<int>(disc.Messages.size()) - 1;
      const QWidget* label = content ? content->AuthorLabel(last) : nullptr;
      const int y = label ? label->mapTo(viewport, QPoint(0, 0)).y() : -1;
      const bool seen = label && y >= 0 && y < viewport->height();
      const int height = content ? content->height() : 0;

      const auto t8 = Clock::now();
      w.StopImageLoader();
      fp.ClearDiscussion();
      QCoreApplication::processEvents();
      const auto t9 = Clock::now();

      std::printf("%8d %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %10d %9.1f %8d %6d %8.1f%s%s%s\n",
                  static_cast<int>(disc.Messages.size()), Ms(t0, t1), Ms(t1, t2), Ms(t2, t3),
                  Ms(t4, t5), Ms(t5, t6), Ms(t0, t3), height, frames.LongestMs, frames.Count,
                  frames.Slow, Ms(t8, t9), ok ? "" : "  (parse failed)",
                  seen ? "" : "  (last message NOT in view)",
                  deepSeen ? "" : "  (not opened at the chosen message)");
      std::fflush(stdout);
    }
  }
  std::filesystem::remove_all(dir);
  return 0;
}
