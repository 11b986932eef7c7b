#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <filesystem>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/TempDir.h"
#include "ui/Pump.h"
#include "ui/common/Dialogs.h"

namespace qfb {
namespace {

TEST(DesktopKeyTest, OneKeyPerDisplay) {
  struct Case {
    const char* platform;
    const char* x;
    const char* wayland;
    const char* key;
  } cases[] = {
      {"xcb", ":0", "", "x-:0"},
      {"xcb", ":0.1", "", "x-:0"},  // another screen of the same display
      {"xcb", "unix:0", "", "x-:0"},
      {"xcb", ":1", "wayland-0", "x-:1"},  // XWayland: the X display it was given
      {"xcb", "host.lan:10.0", "", "x-host.lan:10"},
      {"wayland", ":0", "wayland-1", "wayland-wayland-1"},
      {"wayland", "", "", "wayland-wayland-0"},
      {"wayland", "", "/run/user/1000/wayland-0", "wayland-_run_user_1000_wayland-0"},
      {"offscreen", ":0", "wayland-0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.platform) + " " + c.x + " " + c.wayland);
    EXPECT_EQ(DesktopKey(QString::fromLatin1(c.platform), QString::fromLatin1(c.x),
                         QString::fromLatin1(c.wayland)),
              QString::fromLatin1(c.key));
  }
  // A display name too long for a socket path is shortened, not cut into
  // another display's name.
  const QString a = DesktopKey(QStringLiteral("wayland"), {}, QString(60, QLatin1Char('a')));
  const QString b =
      DesktopKey(QStringLiteral("wayland"), {}, QString(59, QLatin1Char('a')) + QLatin1Char('b'));
  EXPECT_NE(a, b);
  EXPECT_LE(a.size(), 40);
}

QString TestName() { return QStringLiteral("qfbtest-%1").arg(QCoreApplication::applicationPid()); }

void WaitForKnocks(TSingleInstance& i, int n) {
  test::PumpUntil([&] { return i.Knocks() >= n; }, 5000);
}

TEST(SingleInstanceTest, TwoDesktopsTwoReadersOneDesktopOne) {
  TSingleInstance onFirst(TestName(), QStringLiteral("x-:0"));
  ASSERT_FALSE(onFirst.AnotherIsRunning());
  TSingleInstance onSecond(TestName(), QStringLiteral("x-:1"));
  EXPECT_FALSE(onSecond.AnotherIsRunning());  // runs a reader of its own
  TSingleInstance onWayland(TestName(), QStringLiteral("wayland-wayland-0"));
  EXPECT_FALSE(onWayland.AnotherIsRunning());

  TSingleInstance againOnSecond(TestName(), QStringLiteral("x-:1"));
  EXPECT_TRUE(againOnSecond.AnotherIsRunning());
  WaitForKnocks(onSecond, 1);
  EXPECT_EQ(onSecond.Knocks(), 1);
  EXPECT_EQ(onFirst.Knocks(), 0);
  EXPECT_EQ(onWayland.Knocks(), 0);
}

TEST(SingleInstanceTest, SocketInAFolderClosedToOtherUsers) {
  TSingleInstance first(TestName(), QStringLiteral("x-:5"));
  ASSERT_FALSE(first.AnotherIsRunning());
  const QFileInfo socket(first.ServerName());
  ASSERT_TRUE(socket.isAbsolute()) << first.ServerName().toStdString();
  EXPECT_TRUE(socket.exists());
  struct stat st {};
  ASSERT_EQ(stat(QFile::encodeName(socket.absolutePath()).constData(), &st), 0);
  EXPECT_EQ(st.st_uid, getuid());
  EXPECT_EQ(st.st_mode & 077, 0u) << "folder mode " << std::oct << st.st_mode;
  ASSERT_EQ(stat(QFile::encodeName(socket.absoluteFilePath()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u) << "socket mode " << std::oct << st.st_mode;
}

TEST(SingleInstanceTest, SocketLeftByADeadReaderIsTakenOver) {
  QString path;
  {
    TSingleInstance dead(TestName(), QStringLiteral("x-:6"));
    ASSERT_FALSE(dead.AnotherIsRunning());
    path = dead.ServerName();
  }
  // A reader that was killed leaves its socket file behind, nobody
  // listening on it.
  ASSERT_FALSE(QFile::exists(path));
  const QByteArray file = QFile::encodeName(path);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, file.constData(), file.size() + 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);
  ASSERT_TRUE(QFile::exists(path));
  TSingleInstance next(TestName(), QStringLiteral("x-:6"));
  EXPECT_FALSE(next.AnotherIsRunning());
  TSingleInstance third(TestName(), QStringLiteral("x-:6"));
  EXPECT_TRUE(third.AnotherIsRunning());
}

// Two readers on one folder, each on its own display: the second says so in
// French and does not start. (The lock is per opening, so a second opening
// in this process stands for the other reader; FolderLockTest has them in
// two processes.)
TEST(SingleInstanceTest, ASecondReaderOnTheSameFolderSaysSoAndEnds) {
  test::TempDir dir;
  const TProgramFiles files = FilesBeside(dir.path());
  TFolderLock first;
  ASSERT_TRUE(TakeProgramFolders(files, first));
  TDialogs::ShownTexts().clear();
  TDialogs::NextAnswers().assign(1, QMessageBox::Ok);
  TFolderLock second;
  EXPECT_FALSE(TakeProgramFolders(files, second));
  ASSERT_EQ(TDialogs::ShownTexts().size(), 1);
  EXPECT_TRUE(
      TDialogs::ShownTexts()[0].startsWith(QStringLiteral("QFB est déjà ouvert sur ce dossier")))
      << TDialogs::ShownTexts()[0].toStdString();
  EXPECT_TRUE(TDialogs::ShownTexts()[0].contains(QString::fromStdString(dir.path())));
  // Nothing was written into the folder, the lock included.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);  // Cache/

  first.Release();
  TDialogs::ShownTexts().clear();
  EXPECT_TRUE(TakeProgramFolders(files, second));
  EXPECT_TRUE(TDialogs::ShownTexts().isEmpty());
  TDialogs::NextAnswers().clear();
}

}  // namespace
}  // namespace qfb
