// The reader's own files are not what they should be: a QFB.db that is a
// folder, a pipe or a link to a device; a QFB.ini that is a link to another
// program's file. The reader starts, says so once, and leaves them as they
// are.
#include <QApplication>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "settings/SeenStore.h"
#include "support/TempDir.h"
#include "ui/Pump.h"
#include "ui/common/Dialogs.h"
#include "ui/main/ForumPage.h"
#include "ui/main/MainWindow.h"

namespace qfb {
namespace {

namespace fs = std::filesystem;
using test::PumpUntil;
using test::TempDir;

// A session in local mode on the samples: a forum shown at start, another
// discussion chosen, the forum marked read, then Quit.
class BadFilesSession : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteAll(dir_.file("local.txt"), "x");
    fs::copy(QFB_LOCAL_SAMPLES, dir_.path() + "Local", fs::copy_options::recursive);
    TDialogs::ShownTexts().clear();
    TDialogs::NextAnswers().assign(5, QMessageBox::Ok);
  }
  void TearDown() override { TDialogs::NextAnswers().clear(); }

  void RunSession() {
    auto w = std::make_unique<TfmMainQFB>(QString::fromStdString(dir_.path()));
    w->resize(TfmMainQFB::kWidth, 800);
    w->show();
    // The forum of the settings, or the first one when they say nothing.
    ASSERT_TRUE(PumpUntil(
        [&] { return w->ForumPage(w->State().CurrentForum).MessModel()->rowCount() > 0; }));
    TForumPage& fp = w->ForumPage(w->State().CurrentForum);
    ASSERT_GE(fp.DiscModel()->rowCount(), 2);
    fp.DiscGrid()->selectRow(1);
    fp.DiscGrid()->selectRow(0);
    for (QAction* a : fp.DiscMenu()->actions())
      if (a->text() == QStringLiteral("Marquer le forum comme lu")) a->trigger();
    w->findChild<QToolButton*>(QStringLiteral("btQuitter"))->click();
    QApplication::processEvents();
    w.reset();
  }

  TempDir dir_;
};

TEST_F(BadFilesSession, ReadMarksThatCannotBeKeptAreSaidOnce) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
    std::function<bool(const std::string&)> still;
  } cases[] = {
      {"a folder", [](const std::string& p) { fs::create_directory(p); },
       [](const std::string& p) { return fs::is_directory(p); }},
      {"a pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       [](const std::string& p) { return fs::is_fifo(p); }},
      {"a link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
       [](const std::string& p) { return fs::read_symlink(p) == "/dev/zero"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string db = dir_.file(kSeenFileName);
    fs::remove_all(db);
    c.make(db);
    TDialogs::ShownTexts().clear();
    TDialogs::NextAnswers().assign(5, QMessageBox::Ok);
    RunSession();
    ASSERT_EQ(TDialogs::ShownTexts().size(), 1) << TDialogs::ShownTexts().join(u'|').toStdString();
    const QString text = TDialogs::ShownTexts()[0];
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("Les messages lus ne peuvent pas être enregistrés dans « ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(db))) << text.toStdString();
    EXPECT_TRUE(c.still(db));
    // The settings are written as usual.
    EXPECT_NE(test::ReadAll(dir_.file("QFB.ini")).find("kcVersion="), std::string::npos);
  }
}

// A QFB.ini that is a link to a copy of the password file: read, said once
// when the window is up, and byte for byte the same after the session.
TEST_F(BadFilesSession, SettingsThatAreNotOursAreSaidOnceAndLeftAlone) {
  const std::string passwd =
      "root:x:0:0:root:/root:/bin/bash\n"
      "user:x:1000:1000:Us Er,,,:/home/user:/bin/bash\n";
  test::WriteAll(dir_.file("passwd"), passwd);
  fs::create_symlink(dir_.file("passwd"), dir_.file("QFB.ini"));
  RunSession();
  ASSERT_EQ(TDialogs::ShownTexts().size(), 1) << TDialogs::ShownTexts().join(u'|').toStdString();
  EXPECT_EQ(TDialogs::ShownTexts()[0],
            QStringLiteral("Le fichier de réglages « %1 » n'est pas un fichier de "
                           "réglages de QFB : il ne sera pas modifié.")
                .arg(QString::fromStdString(dir_.file("QFB.ini"))));
  EXPECT_EQ(test::ReadAll(dir_.file("passwd")), passwd);
  EXPECT_TRUE(fs::is_symlink(dir_.file("QFB.ini")));
}

}  // namespace
}  // namespace qfb
