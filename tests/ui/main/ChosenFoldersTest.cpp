// An installed reader: settings and local.txt, cache and samples each in a
// folder of their own, as chosen at start. Every window reads the folders
// it was handed, none the program's folder.
#include <QApplication>
#include <algorithm>
#include <QElapsedTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

#include "ui/Pump.h"
#include "ui/main/ForumPage.h"
#include "ui/main/DiscPictures.h"
#include "ui/main/MainWindow.h"
#include "bonus/BonusCatalogue.h"
#include "support/TempDir.h"
#include "ui/common/BonusTree.h"
#include "ui/bonus/BonusWindow.h"

namespace fs = std::filesystem;

namespace qfb {
namespace {

using test::TempDir;

bool PumpUntil(const std::function<bool()>& done, int ms = 20000) {
  return test::PumpUntil(done, ms);
}

std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    out.push_back(e.path().string() + " " +
                  std::to_string(e.is_regular_file() ? e.file_size() : 0));
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ChosenFolders, LocalModeReadsTheInstalledSamplesEverywhere) {
  TempDir root;
  TProgramFiles files;
  files.Portable = false;
  files.ConfigDir = root.file("config/QFB/");
  files.CacheDir = root.file("cache/QFB/");
  files.LocalDir = root.file("share/qfb/Local/");
  fs::create_directories(root.file("share/qfb"));
  fs::copy(test::DataPath("../../Local"), files.LocalDir, fs::copy_options::recursive);
  fs::create_directories(files.ConfigDir);
  test::WriteAll(files.ConfigDir + "local.txt", "x");
  const auto samples = Listing(root.file("share"));

  {
    TfmMainQFB w(files);
    ASSERT_FALSE(w.State().Online);
    w.resize(TfmMainQFB::kWidth, 800);
    w.show();
    // The first forum's board and its discussion, from the samples.
    ASSERT_TRUE(PumpUntil([&] { return w.ForumPage(0).MessModel()->rowCount() > 0; }));
    EXPECT_GT(w.ForumPage(0).DiscModel()->rowCount(), 0);
    // The picture loader takes its pictures from the same samples.
    ASSERT_TRUE(PumpUntil([&] { return w.Pictures().Loader() == nullptr; }));
    TEnrDisc* disc = w.CurrentDiscussion();
    ASSERT_NE(disc, nullptr);
    int shown = 0;
    for (const auto& m : disc->Messages)
      for (const TEnrImage& image : m->Images) shown += image.State == 1;
    EXPECT_GT(shown, 0);

    // The Bonus window, handed the window's state as its button does.
    TfmBonus bonus(&w, w.State(), QStringLiteral("|"));
    bonus.open();
    int pages = 0;
    for (QTreeWidgetItemIterator it(bonus.Tree()); *it && pages < 3; ++it) {
      const int entry = BonusEntryOf(*it);
      if (entry < 0 || !fs::exists(files.LocalDir + BonusOfflineFiles()[entry])) continue;
      bonus.Tree()->setCurrentItem(*it);
      QApplication::processEvents();
      EXPECT_GT(bonus.Results()->topLevelItemCount(), 0) << (*it)->text(0).toStdString();
      ++pages;
    }
    EXPECT_EQ(pages, 3);
    bonus.close();

    w.findChild<QToolButton*>(QStringLiteral("btQuitter"))->click();
    QApplication::processEvents();
  }
  EXPECT_NE(test::ReadAll(files.ConfigDir + "QFB.ini").find("kcVersion=v 1.00"), std::string::npos);
  EXPECT_EQ(Listing(root.file("share")), samples);  // the samples are only read
  EXPECT_TRUE(fs::is_directory(files.CacheDir));
  EXPECT_FALSE(fs::exists(files.CacheDir + "QFB.ini"));
  EXPECT_FALSE(fs::exists(root.file("share/qfb/Cache")));
}

}  // namespace
}  // namespace qfb
