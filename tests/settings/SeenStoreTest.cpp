#include "settings/SeenStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <csignal>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

#include "support/ChildRun.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace qfb {
namespace {

using test::ReadAll;
using test::TempDir;
using test::WriteAll;

// The files a folder holds whose names begin with prefix.
std::vector<std::string> FilesStarting(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) == 0) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(SeenStoreTest, MarksAndBaselinesKeptBetweenOpenings) {
  TempDir dir;
  const std::string path = dir.file(kSeenFileName);
  {
    TSeenStore store(path);
    ASSERT_TRUE(store.IsOpen());
    EXPECT_TRUE(store.SetAsideAs().empty());
    EXPECT_FALSE(store.Baseline("22").has_value());
    EXPECT_TRUE(store.Marks("22").empty());

    EXPECT_TRUE(store.SetBaseline("22", 39500.5));
    EXPECT_TRUE(store.Mark("22", "1000017", {39501.25, 12}));
    EXPECT_TRUE(store.Mark("22", "1000017", {39502.75, 14}));  // the later visit wins
    // Text that would break a statement pasted together stays text.
    EXPECT_TRUE(store.Mark("22", "7'); DROP TABLE seen; --", {39000, 1}));
    EXPECT_TRUE(store.Mark("4", "1000017", {39400, 3}));  // same topic id, other forum
    // Written in WAL mode: the journal sits beside the file while it is open.
    EXPECT_TRUE(fs::exists(path + "-wal"));
  }
  TSeenStore again(path);
  ASSERT_TRUE(again.IsOpen());
  ASSERT_TRUE(again.Baseline("22").has_value());
  EXPECT_DOUBLE_EQ(*again.Baseline("22"), 39500.5);
  EXPECT_FALSE(again.Baseline("4").has_value());
  const TSeenMarks marks = again.Marks("22");
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_DOUBLE_EQ(marks.at("1000017").Date, 39502.75);
  EXPECT_EQ(marks.at("1000017").Count, 14);
  EXPECT_EQ(marks.at("7'); DROP TABLE seen; --").Count, 1);
  ASSERT_EQ(again.Marks("4").size(), 1u);
  EXPECT_EQ(again.Marks("4").at("1000017").Count, 3);
}

TEST(SeenStoreTest, ForumReadMovesTheBaselineAndDropsOlderMarksOnly) {
  TempDir dir;
  TSeenStore store(dir.file(kSeenFileName));
  store.SetBaseline("22", 100);
  store.Mark("22", "1", {50, 2});   // marked unread from a message long ago
  store.Mark("22", "2", {150, 4});  // older than the new baseline
  store.Mark("22", "3", {250, 6});  // newer: kept
  store.Mark("9", "1", {10, 1});    // another forum: untouched
  EXPECT_TRUE(store.MarkForumRead("22", 200));
  EXPECT_DOUBLE_EQ(*store.Baseline("22"), 200);
  const TSeenMarks marks = store.Marks("22");
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_DOUBLE_EQ(marks.at("3").Date, 250);
  EXPECT_EQ(store.Marks("9").size(), 1u);
  EXPECT_TRUE(store.MarkForumRead("5", 300));  // a forum never visited
  EXPECT_DOUBLE_EQ(*store.Baseline("5"), 300);
}

// A file with a few thousand marks, so that its pages go past the header.
std::string BigStoreBytes(const TempDir& dir) {
  const std::string path = dir.file("big.db");
  {
    TSeenStore store(path);
    for (int i = 0; i < 3000; ++i) store.Mark("22", std::to_string(1000000 + i), {40000.0 + i, i});
  }
  return ReadAll(path);
}

// A database file made by plain SQLite, as another program would make it.
std::string DatabaseBytes(const TempDir& dir, const char* sql) {
  const std::string path = dir.file("made.db");
  fs::remove(path);
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  sqlite3_close(db);
  return ReadAll(path);
}

TEST(SeenStoreTest, DamagedFileSetAsideAndANewOneStarted) {
  TempDir scratch;
  const std::string big = BigStoreBytes(scratch);
  ASSERT_GT(big.size(), 16384u);
  std::string corrupt = big;
  for (size_t i = 8192; i < 12288; ++i) corrupt[i] = static_cast<char>(0xA5 ^ i);

  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"settings text in place of a database", "[GENERAL]\r\nnNumForum=7\r\n"},
      {"SQLite header, then noise", std::string("SQLite format 3\0", 16) + std::string(3000, 'x')},
      {"pages overwritten in the middle", corrupt},
      {"cut to a third", big.substr(0, big.size() / 3)},
      {"another program's table by our name",
       DatabaseBytes(scratch, "CREATE TABLE seen(a, b); INSERT INTO seen VALUES(1, 2);")},
      {"a later version of ours",
       DatabaseBytes(scratch, "CREATE TABLE x(a); PRAGMA user_version=9;")},
      {"the next version of ours",
       DatabaseBytes(scratch, "CREATE TABLE x(a); PRAGMA user_version=4;")},
      {"tables without our version", DatabaseBytes(scratch, "CREATE TABLE forum(a);")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file(kSeenFileName);
    WriteAll(path, c.bytes);
    WriteAll(path + "-wal", "stale journal");
    const std::string ini = "[URL]\r\ncPrefURL=http://x/\r\n";
    WriteAll(dir.file("QFB.ini"), ini);

    TSeenStore store(path);
    ASSERT_TRUE(store.IsOpen());
    ASSERT_FALSE(store.SetAsideAs().empty());
    EXPECT_TRUE(std::regex_match(fs::path(store.SetAsideAs()).filename().string(),
                                 std::regex(R"(QFB\.db\.damaged-\d{8}-\d{6})")))
        << store.SetAsideAs();
    EXPECT_EQ(ReadAll(store.SetAsideAs()), c.bytes);  // kept as it was, for a look
    // The old journal went with it, not into the new file.
    EXPECT_TRUE(fs::exists(store.SetAsideAs() + "-wal"));
    if (fs::exists(path + "-wal")) {
      EXPECT_NE(ReadAll(path + "-wal"), "stale journal");
    }
    EXPECT_TRUE(store.Marks("22").empty());
    EXPECT_TRUE(store.Mark("22", "5", {1, 1}));
    EXPECT_EQ(store.Marks("22").size(), 1u);
    EXPECT_EQ(ReadAll(dir.file("QFB.ini")), ini);
    int setAside = 0;
    for (const std::string& name : FilesStarting(dir.path(), "QFB.db.damaged-"))
      setAside += std::regex_match(name, std::regex(R"(QFB\.db\.damaged-\d{8}-\d{6})"));
    EXPECT_EQ(setAside, 1);
  }
}

int UserVersion(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_stmt* s = nullptr;
  int version = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW)
    version = sqlite3_column_int(s, 0);
  sqlite3_finalize(s);
  sqlite3_close(db);
  return version;
}

TEST(SeenStoreTest, FollowAndIgnoreKeptBetweenOpenings) {
  TempDir dir;
  const std::string path = dir.file(kSeenFileName);
  {
    TSeenStore store(path);
    EXPECT_TRUE(store.Follows("22").empty());
    EXPECT_TRUE(store.SetFollow("22", "1", TFollow::kFollowed));
    EXPECT_TRUE(store.SetFollow("22", "2", TFollow::kFollowed));
    EXPECT_TRUE(store.SetFollow("22", "2", TFollow::kIgnored));  // one choice at a time
    EXPECT_TRUE(store.SetFollow("22", "3", TFollow::kIgnored));
    EXPECT_TRUE(store.SetFollow("22", "3", TFollow::kNone));  // taken back
    EXPECT_TRUE(store.SetFollow("22", "4", TFollow::kNone));  // nothing to take back
    EXPECT_TRUE(store.SetFollow("4", "1", TFollow::kIgnored));
    // Marking the forum read keeps the choices.
    EXPECT_TRUE(store.MarkForumRead("22", 100));
  }
  TSeenStore again(path);
  EXPECT_EQ(again.Follows("22"), (TFollows{{"1", TFollow::kFollowed}, {"2", TFollow::kIgnored}}));
  EXPECT_EQ(again.Follows("4"), (TFollows{{"1", TFollow::kIgnored}}));
  EXPECT_TRUE(again.Follows("9").empty());
}

TEST(SeenStoreTest, AnnouncedNewsKeptBetweenOpeningsAndNeverMovedBack) {
  TempDir dir;
  const std::string path = dir.file(kSeenFileName);
  {
    TSeenStore store(path);
    EXPECT_TRUE(store.Announced("22").empty());
    EXPECT_TRUE(store.SetAnnounced("22", "1", 100.5));
    EXPECT_TRUE(store.SetAnnounced("22", "1", 90));  // an older check's copy
    EXPECT_TRUE(store.SetAnnounced("22", "2", 80));
    EXPECT_TRUE(store.SetAnnounced("22", "2", 120.25));
    EXPECT_TRUE(store.SetAnnounced("4", "1", 7));
    // Marking read or restoring the forum leaves what was said alone.
    EXPECT_TRUE(store.MarkForumRead("22", 200));
    EXPECT_TRUE(store.RestoreForum("22", std::nullopt, {}));
  }
  TSeenStore again(path);
  EXPECT_EQ(again.Announced("22"), (TAnnounced{{"1", 100.5}, {"2", 120.25}}));
  EXPECT_EQ(again.Announced("4"), (TAnnounced{{"1", 7}}));
  EXPECT_TRUE(again.Announced("9").empty());
}

TEST(SeenStoreTest, RestoreForumPutsBackExactlyWhatWasTaken) {
  TempDir dir;
  TSeenStore store(dir.file(kSeenFileName));
  store.SetBaseline("22", 100);
  store.Mark("22", "1", {50, 2});
  store.Mark("22", "2", {150, 4});
  store.Mark("9", "1", {10, 1});
  const std::optional<TDateTime> baseline = store.Baseline("22");
  const TSeenMarks marks = store.Marks("22");
  ASSERT_TRUE(store.MarkForumRead("22", 200));
  store.Mark("22", "3", {300, 5});  // marked after: not in what is put back

  ASSERT_TRUE(store.RestoreForum("22", baseline, marks));
  EXPECT_DOUBLE_EQ(*store.Baseline("22"), 100);
  const TSeenMarks back = store.Marks("22");
  ASSERT_EQ(back.size(), 2u);
  EXPECT_DOUBLE_EQ(back.at("1").Date, 50);
  EXPECT_EQ(back.at("1").Count, 2);
  EXPECT_DOUBLE_EQ(back.at("2").Date, 150);
  EXPECT_EQ(back.at("2").Count, 4);
  EXPECT_EQ(store.Marks("9").size(), 1u);  // another forum: untouched

  // A forum that had no baseline has none again.
  ASSERT_TRUE(store.MarkForumRead("5", 300));
  ASSERT_TRUE(store.RestoreForum("5", std::nullopt, {}));
  EXPECT_FALSE(store.Baseline("5").has_value());
  EXPECT_TRUE(store.Marks("5").empty());
}

TEST(SeenStoreTest, AVersionOneFileIsBroughtUpToDateWithNothingLost) {
  TempDir dir;
  const std::string path = dir.file(kSeenFileName);
  // The file as the first version wrote it, with its data.
  WriteAll(path, DatabaseBytes(dir,
                               "CREATE TABLE IF NOT EXISTS forum("
                               " code TEXT PRIMARY KEY NOT NULL, baseline REAL NOT NULL)"
                               " WITHOUT ROWID;"
                               "CREATE TABLE IF NOT EXISTS seen("
                               " code TEXT NOT NULL, topic TEXT NOT NULL, date REAL NOT NULL,"
                               " count INTEGER NOT NULL,"
                               " PRIMARY KEY(code, topic)) WITHOUT ROWID;"
                               "PRAGMA user_version=1;"
                               "INSERT INTO forum VALUES('22', 39500.5);"
                               "INSERT INTO seen VALUES('22', '1000017', 39501.25, 12);"
                               "INSERT INTO seen VALUES('4', '7', 39400, 3);"));
  ASSERT_EQ(UserVersion(path), 1);
  {
    TSeenStore store(path);
    ASSERT_TRUE(store.IsOpen());
    EXPECT_TRUE(store.SetAsideAs().empty());
    EXPECT_TRUE(store.TakeFailure().empty());
    EXPECT_DOUBLE_EQ(*store.Baseline("22"), 39500.5);
    ASSERT_EQ(store.Marks("22").size(), 1u);
    EXPECT_EQ(store.Marks("22").at("1000017").Count, 12);
    EXPECT_EQ(store.Marks("4").at("7").Count, 3);
    EXPECT_TRUE(store.Follows("22").empty());
    EXPECT_TRUE(store.SetFollow("22", "1000017", TFollow::kFollowed));
  }
  EXPECT_EQ(UserVersion(path), 3);
  TSeenStore again(path);
  EXPECT_TRUE(again.Announced("22").empty());
  EXPECT_TRUE(again.SetAsideAs().empty());
  EXPECT_EQ(again.Marks("22").at("1000017").Count, 12);
  EXPECT_EQ(again.Follows("22"), (TFollows{{"1000017", TFollow::kFollowed}}));
  EXPECT_EQ(FilesStarting(dir.path(), "QFB.db.damaged").size(), 0u);
}

TEST(SeenStoreTest, HealthyOrUnreachableFilesAreNotSetAside) {
  TempDir dir;
  // An empty file is an empty database.
  WriteAll(dir.file(kSeenFileName), "");
  {
    TSeenStore store(dir.file(kSeenFileName));
    EXPECT_TRUE(store.IsOpen());
    EXPECT_TRUE(store.SetAsideAs().empty());
    EXPECT_TRUE(store.Mark("1", "2", {3, 4}));
  }
  // A folder that does not exist: nothing to blame the file for.
  TSeenStore nowhere(dir.file("missing/") + kSeenFileName);
  EXPECT_FALSE(nowhere.IsOpen());
  EXPECT_TRUE(nowhere.SetAsideAs().empty());
  EXPECT_FALSE(nowhere.Baseline("1").has_value());
  EXPECT_TRUE(nowhere.Marks("1").empty());
  EXPECT_FALSE(nowhere.Mark("1", "2", {3, 4}));
  EXPECT_EQ(FilesStarting(dir.path(), "QFB.db.damaged").size(), 0u);
}

TEST(SeenStoreTest, DamagedNameCarriesTheLocalTime) {
  // 2025-07-01 00:00:00 UTC is 02:00 in Paris, the tests' time zone.
  EXPECT_EQ(DamagedName("/d/QFB.db", 1751328000), "/d/QFB.db.damaged-20250701-020000");
}

// A QFB.db that is not a file lost every mark without a word, and a pipe
// made the start wait for ever. The store now says why, once, at once, and
// leaves the thing as it found it.
TEST(SeenStoreTest, NotAFileIsSaidOnceAndNeverWaitedOn) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* why;
    std::function<bool(const std::string&)> still;
  } cases[] = {
      {"a folder", [](const std::string& p) { fs::create_directory(p); }, "c'est un dossier",
       [](const std::string& p) { return fs::is_directory(p); }},
      {"a pipe", [](const std::string& p) { mkfifo(p.c_str(), 0600); },
       "ce n'est pas un fichier ordinaire", [](const std::string& p) { return fs::is_fifo(p); }},
      {"a link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
       "ce n'est pas un fichier ordinaire",
       [](const std::string& p) { return fs::read_symlink(p) == "/dev/zero"; }},
      {"its journal a pipe", [](const std::string& p) { mkfifo((p + "-wal").c_str(), 0600); },
       "\xAB QFB.db-wal \xBB n'est pas un fichier ordinaire",
       [](const std::string& p) { return !fs::exists(p) && fs::is_fifo(p + "-wal"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file(kSeenFileName);
    c.make(path);
    const test::TChildEnd end = test::RunInChild([&] {
      TSeenStore store(path);
      const bool lost = !store.IsOpen() && !store.Mark("22", "1", {1, 1}) &&
                        !store.SetBaseline("22", 1) && !store.MarkForumRead("22", 1);
      const std::string why = store.TakeFailure();
      return lost && why == c.why && store.TakeFailure().empty() && store.SetAsideAs().empty();
    });
    EXPECT_EQ(end, test::TChildEnd::Passed) << test::ChildEndName(end);
    EXPECT_TRUE(c.still(path));
    EXPECT_TRUE(FilesStarting(dir.path(), "QFB.db.damaged").empty());
  }
  // A folder that cannot be reached says so too.
  TempDir dir;
  TSeenStore nowhere(dir.file("missing/") + kSeenFileName);
  EXPECT_FALSE(nowhere.Mark("1", "2", {3, 4}));
  EXPECT_FALSE(nowhere.TakeFailure().empty());
  EXPECT_TRUE(nowhere.TakeFailure().empty());
}

// A disk that fills up while the reader runs: the marks that do not fit are
// said lost, once; the file keeps every mark written before, undamaged.
TEST(SeenStoreTest, AFullDiskIsSaidOnceAndTheFileStaysWhole) {
  TempDir dir;
  const std::string path = dir.file(kSeenFileName);
  {
    TSeenStore store(path);
    ASSERT_TRUE(store.Mark("22", "1", {1, 1}));
    EXPECT_TRUE(store.TakeFailure().empty());
  }
  const test::TChildEnd end = test::RunInChild([&] {
    // Files stop growing past 256 KiB, as on a full disk.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit cap{256 * 1024, 256 * 1024};
    if (setrlimit(RLIMIT_FSIZE, &cap) != 0) return false;
    TSeenStore store(path);
    if (!store.IsOpen()) return false;
    int written = 0;
    while (written < 100000 &&
           store.Mark("22", std::to_string(1000 + written) + std::string(300, 'x'), {2, 2}))
      ++written;
    const std::string why = store.TakeFailure();
    store.Mark("22", "again", {3, 3});
    return written > 0 && written < 100000 && !why.empty() && store.TakeFailure().empty();
  });
  ASSERT_EQ(end, test::TChildEnd::Passed) << test::ChildEndName(end);
  TSeenStore again(path);
  ASSERT_TRUE(again.IsOpen());
  EXPECT_TRUE(again.SetAsideAs().empty());
  const TSeenMarks marks = again.Marks("22");
  EXPECT_EQ(marks.count("1"), 1u);
  EXPECT_EQ(marks.count("1000" + std::string(300, 'x')), 1u);
  EXPECT_TRUE(again.TakeFailure().empty());
}

}  // namespace
}  // namespace qfb
