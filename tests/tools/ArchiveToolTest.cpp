/*
 * Runs the qfbtool program on archive files in temporary folders and checks its JSON output, its
 * messages and its exit codes, then checks that a TArchive in this process can share a file with
 * it. The fixture fills an archive through the tool itself, so the search tests also depend on the
 * archive add command. The sharing test interleaves writes from both sides and can judge the file
 * only after its own TArchive has stopped and gone. Disc makes the messages for it, and Census
 * reads the result through SQLite directly, without TArchive.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sqlite3.h>

#include <filesystem>
#include <future>

#include "RunQfbtool.h"
#include "settings/Archive.h"
#include "support/TempDir.h"
#include "text/DateTime.h"

namespace qfb {
namespace {

using test::RunQfbtool;

class ArchiveToolTest : public ::testing::Test {
 protected:
  // Each test gets its own archive of one sample topic. The ASSERTs end a test here when the
  // sample cannot be archived, as its searches would then mean nothing.
  void SetUp() override {
    const auto r = RunQfbtool({"archive", "add", "--db", db_, "--forum", "9", "--topic", "48123",
                               std::string(QFB_LOCAL_SAMPLES) + "/Loc_ContDisc.htm"});
    ASSERT_EQ(r.code, 0) << r.err;
    archived_ = nlohmann::json::parse(r.out).at("archived").get<int>();
    ASSERT_GT(archived_, 20);
  }
  test::TempDir dir_;
  std::string db_ = dir_.file("Archive.db");
  int archived_ = 0;
};

TEST_F(ArchiveToolTest, FindsTheWordsOfAnArchivedTopicNewestFirst) {
  // "lumiere" without its accent finds "lumière".
  const auto r = RunQfbtool({"search", "--db", db_, "lumiere"});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto results = nlohmann::json::parse(r.out).at("results");
  ASSERT_GE(results.size(), 2u);
  for (const auto& hit : results) {
    EXPECT_EQ(hit.at("topicId"), "48123");
    EXPECT_EQ(hit.at("forum"), "9");
    // The extract shows the word as the author wrote it, in UTF-8, although the query had no
    // accent.
    EXPECT_NE(hit.at("extract").get<std::string>().find("lumi\xC3\xA8re"), std::string::npos);
  }
  for (std::size_t i = 1; i < results.size(); ++i)
    EXPECT_GE(results[i - 1].at("date").get<std::string>(),
              results[i].at("date").get<std::string>());

  // The same word that just gave at least two hits is now narrowed by one option at a time, so an
  // empty or shorter list can only come from that option.
  const auto limited = RunQfbtool({"search", "--db", db_, "--limit", "1", "lumiere"});
  EXPECT_EQ(nlohmann::json::parse(limited.out).at("results").size(), 1u);
  const auto otherForum = RunQfbtool({"search", "--db", db_, "--forum", "4", "lumiere"});
  EXPECT_TRUE(nlohmann::json::parse(otherForum.out).at("results").empty());
  const auto before = RunQfbtool({"search", "--db", db_, "--to", "1999-12-31", "lumiere"});
  EXPECT_TRUE(nlohmann::json::parse(before.out).at("results").empty());
}

TEST_F(ArchiveToolTest, ArchivingAgainReplacesAndBadInputIsSaid) {
  const auto again = RunQfbtool({"archive", "add", "--db", db_, "--forum", "9", "--topic", "48123",
                                 std::string(QFB_LOCAL_SAMPLES) + "/Loc_ContDisc.htm"});
  ASSERT_EQ(again.code, 0) << again.err;
  // The limit is set far above the topic's size so that it cannot hide doubled messages, which
  // could push the hits for such a common word above archived_.
  const auto all = RunQfbtool({"search", "--db", db_, "--limit", "1000", "le"});
  ASSERT_EQ(all.code, 0) << all.err;
  EXPECT_LE(nlohmann::json::parse(all.out).at("results").size(),
            static_cast<std::size_t>(archived_));

  // Nothing to look for: a French sentence in UTF-8, exit 1.
  const auto empty = RunQfbtool({"search", "--db", db_, "*"});
  EXPECT_EQ(empty.code, 1);
  EXPECT_NE(empty.err.find("Tapez au moins un mot \xC3\xA0 chercher."), std::string::npos);
  // What FTS5 would read as syntax is only words here.
  for (const char* hostile : {"NEAR(", "a OR", "x AND (y", "\"le"}) {
    const auto r = RunQfbtool({"search", "--db", db_, hostile});
    EXPECT_EQ(r.code, 0) << hostile << ": " << r.err;
  }
  // Exit code 2 is for a wrong command line, such as a day that does not exist or no --db, and 1
  // for a sound request that cannot be carried out, such as a folder given as the archive.
  const auto badDate = RunQfbtool({"search", "--db", db_, "--from", "2026-02-30", "x"});
  EXPECT_EQ(badDate.code, 2);
  const auto noDb = RunQfbtool({"search", "x"});
  EXPECT_EQ(noDb.code, 2);
  const auto notADb = RunQfbtool({"search", "--db", dir_.path(), "x"});
  EXPECT_EQ(notADb.code, 1);
  EXPECT_NE(notADb.err.find("ne peut pas \xC3\xAAtre ouverte"), std::string::npos) << notADb.err;
}

TEnrDisc Disc(const std::string& topic, int messages) {
  TEnrDisc d;
  d.TopicId = topic;
  d.Title = "Sujet " + topic;
  for (int i = 0; i < messages; ++i) {
    auto m = std::make_unique<TEnrContDisc>();
    m->Author = "Jean";
    // Dates count in days, so i / 24.0 puts the messages one hour apart and gives each its own
    // date.
    m->PostDate = 46000 + i / 24.0;
    TEnrTexte t;
    t.Text = "zorglub " + topic + " num\xE9ro " + std::to_string(i);
    m->Texts.push_back(t);
    d.Messages.push_back(std::move(m));
  }
  return d;
}

// (discussions, integrity_check) of an archive file, read as another
// program would.
std::pair<int, std::string> Census(const std::string& path) {
  sqlite3* db = nullptr;
  // These values stay when the file cannot be opened or a query fails, so a failure can never pass
  // for a count and "ok".
  std::pair<int, std::string> out{-1, "?"};
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM discussion", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      out.first = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      out.second = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
  }
  // SQLite wants the handle closed even when opening failed, hence outside the if.
  sqlite3_close(db);
  return out;
}

// The reader archives while another program (qfbtool, searching then
// archiving) opens the same file: the other program's close once folded
// and deleted the journal the reader was still writing, because a search
// had dropped the reader's locks, and every later write was lost.
TEST(ArchiveSharingTest, AnotherProgramOpeningTheArchiveMeanwhileLosesNothing) {
  test::TempDir dir;
  const std::string path = dir.file("Archive.db");
  {
    // The inner block sets the lifetime of the archive: it must be destroyed before the file is
    // counted below.
    TArchive archive(path);
    archive.Archive("9", Disc("1", 40), 46100);
    ASSERT_TRUE(archive.WaitIdle(10000));
    // The result comes through a callback; waiting on the future makes sure the search is over
    // before the other program starts.
    std::promise<TArchiveResult> found;
    TArchiveQuery q;
    q.Words = "zorglub";
    archive.Search(q, [&found](TArchiveResult r) { found.set_value(std::move(r)); });
    const TArchiveResult r = found.get_future().get();
    EXPECT_TRUE(r.Error.empty()) << r.Error;
    EXPECT_FALSE(r.Hits.empty());
    // The journal must exist at this point, or finding it again after the other program has run
    // would prove nothing.
    ASSERT_TRUE(std::filesystem::exists(path + "-wal"));

    const auto search = RunQfbtool({"search", "--db", path, "photo"});
    EXPECT_EQ(search.code, 0) << search.err;
    const auto add = RunQfbtool({"archive", "add", "--db", path, "--forum", "4", "--topic", "48123",
                                 std::string(QFB_LOCAL_SAMPLES) + "/Loc_ContDisc.htm"});
    EXPECT_EQ(add.code, 0) << add.err;
    // Still the reader's: the other program left its journal alone.
    EXPECT_TRUE(std::filesystem::exists(path + "-wal"));

    // These writes come after the other program has closed the file, which is when they could get
    // lost.
    archive.Archive("9", Disc("2", 40), 46101);
    archive.Archive("9", Disc("3", 40), 46102);
    ASSERT_TRUE(archive.WaitIdle(10000));
    EXPECT_TRUE(archive.TakeFailure().empty());
    archive.Stop(5000);
  }
  // Four discussions: topics 1, 2 and 3 from this process and 48123 from the tool.
  EXPECT_EQ(Census(path), std::make_pair(4, std::string("ok")));
  EXPECT_FALSE(std::filesystem::exists(path + ".running"));  // a clean end
  const auto again = RunQfbtool({"search", "--db", path, "--limit", "1000", "zorglub"});
  ASSERT_EQ(again.code, 0) << again.err;
  // Three discussions of 40 messages each hold the word, which makes 120; the limit of 1000 is
  // there so as not to cut them.
  EXPECT_EQ(nlohmann::json::parse(again.out).at("results").size(), 120u);
}

}  // namespace
}  // namespace qfb
