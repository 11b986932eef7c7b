// A reader killed at any moment (SIGKILL: no clean-up at all) while it saves
// its settings and its read marks leaves both files whole: the settings as
// one save or the one before, the marks a database that opens as it is.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "settings/BigIniFile.h"
#include "settings/SeenStore.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace qfb {
namespace {

constexpr int kKeys = 30;

// Saves the settings and marks a discussion, over and over, until killed.
[[noreturn]] void WriteUntilKilled(const std::string& ini, const std::string& db, int round) {
  alarm(30);  // never outlives a test that lost it
  TSeenStore store(db);
  for (int i = 0;; ++i) {
    TBigIniFile settings(ini);
    settings.AutoSave = false;
    const std::string value = std::to_string(round) + "." + std::to_string(i);
    for (int k = 0; k < kKeys; ++k) settings.WriteString("GENERAL", "k" + std::to_string(k), value);
    settings.WriteString("GENERAL", "end", value);
    settings.UpdateFile();
    store.Mark("22", std::to_string(i % 40), {static_cast<double>(i), i});
  }
}

TEST(KilledWritesTest, ARandomKillNeverDamagesTheSettingsOrTheMarks) {
  test::TempDir dir;
  const std::string ini = dir.file("QFB.ini");
  const std::string db = dir.file(kSeenFileName);
  std::mt19937 random(23);
  std::uniform_int_distribution<int> delay(0, 30000);  // microseconds
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) WriteUntilKilled(ini, db, round);
    usleep(static_cast<useconds_t>(delay(random)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    if (fs::exists(ini)) {
      TBigIniFile settings(ini);
      EXPECT_FALSE(settings.ReadFailed());
      EXPECT_FALSE(settings.NotSettings());
      const std::string value = settings.ReadString("GENERAL", "end", "?");
      EXPECT_NE(value, "?");
      for (int k = 0; k < kKeys; ++k)
        EXPECT_EQ(settings.ReadString("GENERAL", "k" + std::to_string(k), "?"), value) << k;
    }
    TSeenStore store(db);
    EXPECT_TRUE(store.IsOpen());
    EXPECT_TRUE(store.SetAsideAs().empty());
    EXPECT_TRUE(store.TakeFailure().empty());
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace qfb
