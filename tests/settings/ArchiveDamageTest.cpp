// What the archive does with a damaged file, with SQLite's failures, and
// with messages that share a second.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "settings/Archive.h"
#include "settings/ArchiveStore.h"
#include "support/TempDir.h"

namespace qfb {
namespace {

namespace fs = std::filesystem;

TEnrDisc Disc(const std::string& topic, int messages, TDateTime date = 46000) {
  TEnrDisc d;
  d.TopicId = topic;
  d.Title = "Sujet " + topic;
  for (int i = 0; i < messages; ++i) {
    auto m = std::make_unique<TEnrContDisc>();
    m->Author = "Jean";
    m->PostDate = date;
    TEnrTexte t;
    t.Text = "brume " + topic + " " + std::to_string(i) + std::string(200, 'a' + i % 26);
    m->Texts.push_back(t);
    d.Messages.push_back(std::move(m));
  }
  return d;
}

int Discussions(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_stmt* s = nullptr;
  int n = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "SELECT count(*) FROM discussion", -1, &s, nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW)
    n = sqlite3_column_int(s, 0);
  sqlite3_finalize(s);
  sqlite3_close(db);
  return n;
}

// Overwrites a few pages past the middle of the file, as a bad disk would.
void DamagePages(const std::string& path) {
  const auto size = fs::file_size(path);
  const std::uintmax_t from = size / 4096 * 3 / 5 * 4096;
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(from));
  for (std::uintmax_t i = from; i < from + 3 * 4096 && i < size; ++i)
    f.put(static_cast<char>(0xA5 ^ (i * 7)));
}

// Without a date, or thousands in one second: every message gets its own
// number and the write goes through, in two discussions sharing the second.
TEST(ArchiveNumbersTest, ThousandsOfMessagesOfTheSameSecondAllKept) {
  test::TempDir dir;
  TArchiveStore store(dir.file(kArchiveFileName));
  for (const auto& [topic, count, date] :
       {std::tuple{"1", 5000, 0.0}, std::tuple{"2", 3000, 0.0}, std::tuple{"3", 2000, 46000.5}}) {
    SCOPED_TRACE(topic);
    ASSERT_TRUE(store.Put("4", Disc(topic, count, date), 46100)) << store.TakeLastFailure();
    const auto back = store.Load("4", topic);
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<int>(back->Messages.size()), count);
  }
  // Replaced, the numbers are free again and taken anew.
  ASSERT_TRUE(store.Put("4", Disc("1", 5000, 0.0), 46101));
  EXPECT_EQ(store.Load("4", "1")->Messages.size(), 5000u);
}

TEST(SqliteReasonTest, EveryFailureIsSaidInFrench) {
  const struct {
    int code, err;
    const char* said;
  } cases[] = {
      {SQLITE_FULL, 0, "le disque est plein"},
      {SQLITE_IOERR, ENOSPC, "le disque est plein"},
      {SQLITE_IOERR | (4 << 8), EDQUOT, "le disque est plein"},
      {SQLITE_IOERR, EIO,
       "erreur d'entr\xE9"
       "e-sortie sur le disque"},
      {SQLITE_CORRUPT, 0, "le fichier est endommag\xE9"},
      {SQLITE_NOTADB, 0, "le fichier est endommag\xE9"},
      {SQLITE_BUSY, 0, "le fichier est occup\xE9 par un autre programme"},
      {SQLITE_CONSTRAINT, 0,
       "une donn\xE9"
       "e existe d\xE9j\xE0 dans le fichier"},
  };
  for (const auto& c : cases) EXPECT_EQ(SqliteReason(c.code, c.err), c.said) << c.code;
  for (int code = 1; code < 30; ++code) {
    const std::string why = SqliteReason(code);
    EXPECT_FALSE(why.empty()) << code;
    EXPECT_EQ(why.find("SQLite"), std::string::npos) << code;
    EXPECT_EQ(why.find_first_of("0123456789"), std::string::npos) << code;
  }
  for (int code : {SQLITE_ERROR, SQLITE_SCHEMA, SQLITE_MISMATCH, SQLITE_BUSY, SQLITE_FULL})
    EXPECT_FALSE(IsDamageCode(code)) << code;
}

class ArchiveDamageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TArchiveStore store(path_);
    for (int i = 0; i < 60; ++i)
      ASSERT_TRUE(store.Put("4", Disc(std::to_string(i), 20), 46000 + i));
  }
  test::TempDir dir_;
  std::string path_ = dir_.file(kArchiveFileName);
};

// A run that ended badly leaves its marker; the next run checks the file
// after its first write, sets a damaged one aside and takes back what can
// still be read of it, row by row.
TEST_F(ArchiveDamageTest, AfterAnUncleanRunADamagedFileIsSetAsideAndItsDiscussionsRecovered) {
  DamagePages(path_);
  std::ofstream(path_ + ".running").put('\n');
  TArchive archive(path_);
  archive.Archive("9", Disc("new", 5), 47000);
  ASSERT_TRUE(archive.WaitIdle(20000));
  const std::string aside = archive.TakeSetAside();
  ASSERT_FALSE(aside.empty());
  EXPECT_TRUE(archive.TakeSetAside().empty());  // said once
  EXPECT_TRUE(fs::exists(aside));
  const int recovered = archive.Recovered();
  EXPECT_GT(recovered, 0);
  EXPECT_LT(recovered, 60);
  archive.Stop(5000);
  EXPECT_EQ(Discussions(path_), recovered);  // the write went to the damaged file
  EXPECT_FALSE(fs::exists(path_ + ".running"));

  TArchiveStore again(path_);
  const auto one = again.Load("4", "0");
  ASSERT_TRUE(one);
  EXPECT_EQ(one->Messages.size(), 20u);
}

TEST_F(ArchiveDamageTest, ACleanRunChecksNothingAndAFileInUseIsNeverSetAside) {
  DamagePages(path_);
  {
    // No marker: the file is taken as it is.
    TArchive archive(path_);
    archive.Archive("9", Disc("new", 1), 47000);
    ASSERT_TRUE(archive.WaitIdle(20000));
    EXPECT_TRUE(archive.TakeSetAside().empty());
  }
  // Another program holds it: the check finds the damage and leaves it.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode=WAL; SELECT count(*) FROM sqlite_master",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  TArchiveStore store(path_);
  ASSERT_TRUE(store.IsOpen());
  EXPECT_EQ(store.Check(), TSqliteFile::TCheck::kDamagedInUse);
  EXPECT_TRUE(store.SetAsideAs().empty());
  EXPECT_TRUE(fs::exists(path_));
  EXPECT_NE(store.TakeFailure().find("endommag\xE9"), std::string::npos);
  sqlite3_close(other);
  EXPECT_EQ(store.Check(), TSqliteFile::TCheck::kSetAside);
  EXPECT_FALSE(store.SetAsideAs().empty());
  EXPECT_GT(store.Recovered(), 0);
}

// A search opens the file read-only: it writes nothing, not even its date,
// and a missing archive is an empty one.
TEST_F(ArchiveDamageTest, ASearchWritesNothing) {
  const auto before = fs::last_write_time(path_);
  const auto size = fs::file_size(path_);
  {
    TArchiveStore store(path_, TArchiveAccess::kRead);
    ASSERT_TRUE(store.IsOpen());
    TArchiveQuery q;
    q.Words = "brume";
    EXPECT_EQ(store.Search(q).Hits.size(), 200u);
  }
  EXPECT_EQ(fs::last_write_time(path_), before);
  EXPECT_EQ(fs::file_size(path_), size);
  EXPECT_FALSE(fs::exists(path_ + "-wal"));
  EXPECT_FALSE(fs::exists(path_ + "-shm"));
  TArchiveStore none(dir_.file("none.db"), TArchiveAccess::kRead);
  TArchiveQuery q;
  q.Words = "brume";
  const TArchiveResult r = none.Search(q);
  EXPECT_TRUE(r.Error.empty());
  EXPECT_TRUE(r.Hits.empty());
  EXPECT_FALSE(fs::exists(dir_.file("none.db")));
}

}  // namespace
}  // namespace qfb
