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

#include <sqlite3.h>

#include <thread>

#include "settings/ArchiveStore.h"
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

// The archive's steps, each killed or stopped at random moments.
enum class TArchiveStep { kPut, kReplace, kMerge, kTrim };

TEnrDisc Disc(const std::string& topic, int messages) {
  TEnrDisc d;
  d.TopicId = topic;
  d.Title = "Sujet " + topic;
  for (int i = 0; i < messages; ++i) {
    auto m = std::make_unique<TEnrContDisc>();
    m->Author = "Jean";
    m->PostDate = 46000 + i;
    TEnrTexte t;
    t.Text = "brume " + topic + " " + std::to_string(i * 7919);
    m->Texts.push_back(t);
    d.Messages.push_back(std::move(m));
  }
  return d;
}

// (discussions, integrity_check), or (-1, "?") when the file cannot be read.
std::pair<int, std::string> Census(const std::string& path) {
  sqlite3* db = nullptr;
  std::pair<int, std::string> out{-1, "?"};
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM discussion", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      out.first = sqlite3_column_int(s, 0);
    else if (std::string(sqlite3_errmsg(db)).find("no such table") != std::string::npos)
      out.first = 0;  // killed before its tables were made: nothing lost
    sqlite3_finalize(s);
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      out.second = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return out;
}

// One step of the kind; false when it failed (interrupted).
bool ArchiveStep(TArchiveStore& store, TArchiveStep step, int i) {
  switch (step) {
    case TArchiveStep::kPut: return store.Put("4", Disc(std::to_string(i), 30), 46000 + i);
    case TArchiveStep::kReplace: return store.Put("4", Disc("1", 10 + i % 40), 46000 + i);
    case TArchiveStep::kMerge:
      if (!store.Put("4", Disc(std::to_string(i), 30), 46000 + i)) return false;
      while (store.MergeStep()) {
      }
      return true;
    case TArchiveStep::kTrim:
      return store.Put("4", Disc(std::to_string(i), 30), 46000 + i) && store.Trim(120 * 1024);
  }
  return false;
}

// The discussions a kill can leave after the last count the writer gave.
bool CountAfterKill(TArchiveStep step, int last, int count) {
  switch (step) {
    case TArchiveStep::kPut:
    case TArchiveStep::kMerge: return count == last || count == last + 1;
    case TArchiveStep::kReplace: return count == 1 || (last <= 0 && count == 0);
    case TArchiveStep::kTrim: return count >= 0 && count <= last + 1;
  }
  return false;
}

const struct {
  const char* name;
  TArchiveStep step;
} kArchiveSteps[] = {{"put", TArchiveStep::kPut},
                     {"replace", TArchiveStep::kReplace},
                     {"merge", TArchiveStep::kMerge},
                     {"trim", TArchiveStep::kTrim}};

TEST(KilledWritesTest, AKillAtAnyArchiveStepKeepsTheFileWholeAndWhatWasWritten) {
  std::mt19937 random(41);
  std::uniform_int_distribution<int> delay(0, 60000);  // microseconds
  for (const auto& c : kArchiveSteps) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string path = dir.file(kArchiveFileName);
    int last = 0;
    for (int round = 0; round < 8; ++round) {
      SCOPED_TRACE(round);
      int fds[2];
      ASSERT_EQ(pipe(fds), 0);
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        close(fds[0]);
        alarm(30);
        TArchiveStore store(path);
        for (int i = round * 1000;; ++i) {
          ArchiveStep(store, c.step, i);
          const int n = Census(path).first;
          if (write(fds[1], &n, sizeof n) != sizeof n) _exit(3);
        }
      }
      close(fds[1]);
      usleep(static_cast<useconds_t>(delay(random)));
      kill(pid, SIGKILL);
      int status = 0;
      waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFSIGNALED(status));
      for (int n = 0; read(fds[0], &n, sizeof n) == sizeof n;) last = n;
      close(fds[0]);
      if (last == 0 && !fs::exists(path)) continue;  // killed before it made the file
      // Killed while it made the file: the next writer finishes or undoes it.
      if (last == 0 && Census(path).first < 0) TArchiveStore(path).IsOpen();
      const auto [count, integrity] = Census(path);
      EXPECT_EQ(integrity, "ok");
      EXPECT_TRUE(CountAfterKill(c.step, last, count)) << last << " then " << count;
      last = count;
      if (HasFailure()) return;
    }
  }
}

// Quitting interrupts the write under way: it is rolled back whole, and
// every step that said it was done is kept.
TEST(KilledWritesTest, AQuitAtAnyArchiveStepKeepsEveryStepDone) {
  std::mt19937 random(43);
  std::uniform_int_distribution<int> delay(0, 40000);
  for (const auto& c : kArchiveSteps) {
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(round));
      test::TempDir dir;
      const std::string path = dir.file(kArchiveFileName);
      int done = 0;
      {
        TArchiveStore store(path);
        std::thread quit([&] {
          usleep(static_cast<useconds_t>(delay(random)));
          store.Interrupt();
        });
        for (int i = 0; i < 100000 && ArchiveStep(store, c.step, i); ++i) done = Census(path).first;
        quit.join();
      }
      const auto [count, integrity] = Census(path);
      EXPECT_EQ(integrity, "ok");
      // A trim interrupted after its put's commit keeps that put.
      if (c.step == TArchiveStep::kTrim)
        EXPECT_TRUE(count == done || count == done + 1) << done << " then " << count;
      else if (c.step == TArchiveStep::kReplace)
        EXPECT_EQ(count, std::min(done, 1));
      else
        EXPECT_EQ(count, done);
    }
  }
}

}  // namespace
}  // namespace qfb
