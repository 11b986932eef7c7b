#include "settings/FolderLock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace qfb {
namespace {

using test::TempDir;

// Another reader, in a process of its own: it takes the folders and holds
// them until it is told to end, or killed.
class OtherReader final {
 public:
  explicit OtherReader(const std::vector<std::string>& folders) {
    int up[2], down[2];
    if (pipe(up) != 0 || pipe(down) != 0) return;
    Pid_ = fork();
    if (Pid_ == 0) {
      // A process of its own, as a reader started apart would be: nothing
      // of this one's open files (its locks among them).
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != up[1] && fd != down[0]) close(fd);
      alarm(60);  // never outlives a test that lost it
      TFolderLock lock;
      const char took = lock.Take(folders) ? '1' : '0';
      if (write(up[1], &took, 1) != 1) _exit(2);
      char c;
      while (read(down[0], &c, 1) < 0) {
      }
      _exit(0);
    }
    close(up[1]);
    close(down[0]);
    Tell_ = down[1];
    char c = 0;
    Took_ = Pid_ > 0 && read(up[0], &c, 1) == 1 && c == '1';
    close(up[0]);
  }
  ~OtherReader() { Kill(); }

  bool Took() const { return Took_; }
  // As a crash or a kill from outside would end it.
  void Kill() {
    if (Pid_ <= 0) return;
    kill(Pid_, SIGKILL);
    Reap();
  }
  // As a reader that quits ends.
  void Quit() {
    if (Pid_ <= 0) return;
    close(Tell_);
    Tell_ = -1;
    Reap();
  }

 private:
  void Reap() {
    int status = 0;
    waitpid(Pid_, &status, 0);
    Pid_ = -1;
    if (Tell_ >= 0) close(Tell_);
    Tell_ = -1;
  }
  pid_t Pid_ = -1;
  int Tell_ = -1;
  bool Took_ = false;
};

// Two readers on two displays once shared one folder: the download file,
// the boards of the cache, the settings. The second now finds the folder
// taken, whichever of its folders the first one uses.
TEST(FolderLockTest, ASecondReaderOnTheSameFoldersIsRefused) {
  TempDir dir;
  const std::string config = dir.file("config/QFB/");
  const std::string cache = dir.file("cache/QFB/");
  const struct {
    const char* name;
    std::vector<std::string> first, second;
    bool refused;
  } cases[] = {
      {"portable, one folder",
       {dir.path(), dir.file("Cache/")},
       {dir.path(), dir.file("Cache/")},
       true},
      {"installed, same home", {config, cache}, {config, cache}, true},
      {"settings elsewhere, same cache", {dir.file("a/"), cache}, {dir.file("b/"), cache}, true},
      {"same folder by another name",
       {config, cache},
       {dir.file("config/QFB/../QFB"), dir.file("x/")},
       true},
      {"other folders", {config, cache}, {dir.file("c2/"), dir.file("k2/")}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OtherReader other(c.first);
    ASSERT_TRUE(other.Took());
    TFolderLock lock;
    EXPECT_EQ(lock.Take(c.second), !c.refused);
    EXPECT_EQ(lock.Busy().empty(), !c.refused);
  }
}

// The lock goes with the process, however it ends: no stale lock to clear
// after a crash.
TEST(FolderLockTest, ReleasedWhenTheHolderEndsOrIsKilled) {
  TempDir dir;
  const std::vector<std::string> folders = {dir.path(), dir.file("Cache/")};
  {
    OtherReader killed(folders);
    ASSERT_TRUE(killed.Took());
    TFolderLock lock;
    EXPECT_FALSE(lock.Take(folders));
    EXPECT_EQ(lock.Busy(), dir.path());
    killed.Kill();
    EXPECT_TRUE(lock.Take(folders));
  }
  {
    OtherReader quits(folders);
    ASSERT_TRUE(quits.Took());
    quits.Quit();
    TFolderLock lock;
    EXPECT_TRUE(lock.Take(folders));
    // Held now: a reader started after this one is refused, and a refused
    // take holds nothing.
    OtherReader late(folders);
    EXPECT_FALSE(late.Took());
    lock.Release();
    OtherReader later(folders);
    EXPECT_TRUE(later.Took());
  }
  // Folders are made when missing, and nothing is left in them.
  TFolderLock lock;
  ASSERT_TRUE(lock.Take({dir.file("new/QFB/")}));
  EXPECT_TRUE(fs::is_directory(dir.file("new/QFB/")));
  EXPECT_TRUE(fs::is_empty(dir.file("new/QFB/")));
}

}  // namespace
}  // namespace qfb
