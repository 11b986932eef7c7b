// What the main window asks of the archive, without a forum: nothing kept
// in local mode, a damaged archive said once it has been set aside, a
// discussion that could not be archived said on the status bar.
#include <QCoreApplication>
#include <QStatusBar>
#include <gtest/gtest.h>

#include <filesystem>

#include "settings/ArchiveStore.h"
#include "support/TempDir.h"
#include "ui/main/MainWindow.h"

namespace qfb {
namespace {

TEnrDisc OneMessage() {
  TEnrDisc d;
  d.TopicId = "77";
  d.Title = "Sujet";
  auto m = std::make_unique<TEnrContDisc>();
  m->Author = "Luc";
  m->Texts.push_back({kTextPlain, "brouillard"});
  d.Messages.push_back(std::move(m));
  return d;
}

TEST(MainWindowArchive, LocalModeKeepsNothing) {
  test::TempDir dir;
  test::WriteAll(dir.file("local.txt"), "x");
  TfmMainQFB w(QString::fromStdString(dir.path()));
  w.ArchiveShown(7, OneMessage());
  ASSERT_TRUE(w.State().Archive->WaitIdle(60000));
  EXPECT_FALSE(w.State().Archive->Load("4", "77"));
}

TEST(MainWindowArchive, ADamagedArchiveIsSetAsideAndSaid) {
  test::TempDir dir;
  test::WriteAll(dir.file(kArchiveFileName), std::string(5000, 'z'));
  TfmMainQFB w(QString::fromStdString(dir.path()));
  w.ArchiveShown(7, OneMessage());
  ASSERT_TRUE(w.State().Archive->WaitIdle(60000));
  EXPECT_TRUE(w.State().Archive->Load("4", "77"));  // kept in a new file
  w.ArchiveShown(7, OneMessage());
  const QString said = w.statusBar()->currentMessage();
  EXPECT_TRUE(said.contains(QStringLiteral("était endommagée")) &&
              said.contains(QStringLiteral(".damaged-")))
      << said.toStdString();
  EXPECT_EQ(w.statusBar()->toolTip(), said) << "a line that long is cut at the window's width";
}

TEST(MainWindowArchive, AWriteThatFailsIsSaidOnTheStatusBarOnceForARun) {
  test::TempDir dir;
  // A folder where the archive should be.
  std::filesystem::create_directory(dir.file(kArchiveFileName));
  TfmMainQFB w(QString::fromStdString(dir.path()));
  QStringList said;
  QObject::connect(w.statusBar(), &QStatusBar::messageChanged, [&](const QString& text) {
    if (!text.isEmpty()) said << text;
  });
  for (int i = 0; i < 2; ++i) {
    w.ArchiveShown(7, OneMessage());
    ASSERT_TRUE(w.State().Archive->WaitIdle(60000));
    QCoreApplication::processEvents();
  }
  ASSERT_EQ(said.size(), 1) << said.join(QStringLiteral(" | ")).toStdString();
  EXPECT_EQ(said[0], QStringLiteral("Archive : la discussion n'a pas pu être enregistrée dans "
                                    "« %1 » (c'est un dossier).")
                         .arg(QString::fromStdString(dir.file(kArchiveFileName))));
}

}  // namespace
}  // namespace qfb
