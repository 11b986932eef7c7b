#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "RunQfbtool.h"
#include "support/TempDir.h"

namespace qfb {
namespace {

using test::RunQfbtool;

class ArchiveToolTest : public ::testing::Test {
 protected:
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
    EXPECT_NE(hit.at("extract").get<std::string>().find("lumi\xC3\xA8re"), std::string::npos);
  }
  for (std::size_t i = 1; i < results.size(); ++i)
    EXPECT_GE(results[i - 1].at("date").get<std::string>(),
              results[i].at("date").get<std::string>());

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
  const auto badDate = RunQfbtool({"search", "--db", db_, "--from", "2026-02-30", "x"});
  EXPECT_EQ(badDate.code, 2);
  const auto noDb = RunQfbtool({"search", "x"});
  EXPECT_EQ(noDb.code, 2);
  const auto notADb = RunQfbtool({"search", "--db", dir_.path(), "x"});
  EXPECT_EQ(notADb.code, 1);
  EXPECT_NE(notADb.err.find("ne peut pas \xC3\xAAtre ouverte"), std::string::npos) << notADb.err;
}

}  // namespace
}  // namespace qfb
