#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zlib.h>

#include <cstring>

#include <filesystem>

#include "settings/ArchiveStore.h"
#include "support/TempDir.h"
#include "text/DateTime.h"

namespace qfb {
namespace {

namespace fs = std::filesystem;

TDateTime Day(int d, int h = 12) {
  TDateTime v = 0;
  EncodeDate(2026, 12, d, v);
  return v + EncodeTime(h, 0, 0);
}

std::unique_ptr<TEnrContDisc> Message(const std::string& author, TDateTime date,
                                      std::vector<std::pair<int, std::string>> lines) {
  auto m = std::make_unique<TEnrContDisc>();
  m->Title = "Re: sujet";
  m->Author = author;
  m->PostDate = date;
  for (auto& [kind, text] : lines) {
    TEnrTexte t;
    t.Kind = static_cast<std::uint8_t>(kind);
    t.Text = text;
    m->Texts.push_back(t);
  }
  return m;
}

TEnrDisc Discussion(const std::string& topic, const std::string& title) {
  TEnrDisc d;
  d.TopicId = topic;
  d.Title = title;
  return d;
}

class ArchiveStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two forums, three discussions, words with and without accents.
    TEnrDisc a = Discussion("101",
                            "\xC9"
                            "clairage de studio");
    a.Messages.push_back(Message("Jean", Day(1),
                                 {{1,
                                   "L'\xE9"
                                   "clairage au flash cobra"}}));
    a.Messages.push_back(
        Message("Marie", Day(2), {{0, "Jean le 01/12 :"}, {1, "Lumi\xE8re du soir, douce"}}));
    a.Messages.push_back(Message("Paul", Day(3), {{1, "Un ECLAIR dans la nuit"}}));
    TEnrDisc b = Discussion("202", "Objectifs");
    b.Messages.push_back(Message("jean", Day(4), {{1, "Un objectif lumineux et un flash"}}));
    TEnrDisc c = Discussion("303", "Paysages");
    c.Messages.push_back(Message("Luc", Day(5), {{1, "La lumi\xE8re du soir sur la mer"}}));
    ASSERT_TRUE(store_.Put("4", a, Day(10)));
    ASSERT_TRUE(store_.Put("4", b, Day(11)));
    ASSERT_TRUE(store_.Put("9", c, Day(12)));
  }

  std::vector<std::string> Found(TArchiveQuery q) {
    const TArchiveResult r = store_.Search(q);
    EXPECT_TRUE(r.Error.empty()) << r.Error;
    std::vector<std::string> out;
    for (const TArchiveHit& h : r.Hits)
      out.push_back(h.TopicId + "/" + std::to_string(h.MessageIndex));
    return out;
  }

  test::TempDir dir_;
  TArchiveStore store_{dir_.file(kArchiveFileName)};
};

TEST(ArchiveMatchExpression, KeepsWordsPhrasesAndPrefixesAndNothingElse) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"eclairage", "\"eclairage\""},
      {"eclair*", "\"eclair\"*"},
      {"flash  cobra", "\"flash\" \"cobra\""},
      {"\"lumi\xC3\xA8re du soir\" mer", "\"lumi\xC3\xA8re du soir\" \"mer\""},
      {"\"unclosed phrase", "\"unclosed phrase\""},
      {"NEAR(a b)", "\"NEAR\" \"a\" \"b\""},
      {"'); DROP TABLE message; --", "\"DROP\" \"TABLE\" \"message\""},
      {"a\"\"b", "\"a\" \"b\""},
      {"title:flash", "\"title\" \"flash\""},
      {"*", ""},
      {"\"", ""},
      {"  - + ^ ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ArchiveMatchExpression(c.in), c.out) << c.in;
}

TEST_F(ArchiveStoreTest, FindsWordsWhateverTheirAccentsAndCase) {
  const struct {
    const char* words;
    std::vector<std::string> found;  // newest first
  } cases[] = {
      {"eclairage", {"101/0"}},
      {"\xC9"
       "CLAIRAGE",
       {"101/0"}},
      {"eclair*", {"101/2", "101/0"}},
      {"lumiere", {"303/0", "101/1"}},
      {"\"lumi\xE8re du soir\"", {"303/0", "101/1"}},
      {"\"soir lumiere\"", {}},
      {"flash objectif", {"202/0"}},
      {"flash", {"202/0", "101/0"}},
      {"studio", {}},  // the discussion's title is no message's
      {"inconnu", {}},
  };
  for (const auto& c : cases) {
    TArchiveQuery q;
    q.Words = c.words;
    SCOPED_TRACE(c.words);
    EXPECT_EQ(Found(q), c.found);
  }
}

TEST_F(ArchiveStoreTest, FiltersAndPages) {
  TArchiveQuery q;
  q.Words = "flash";
  q.Forum = "4";
  EXPECT_EQ(Found(q), (std::vector<std::string>{"202/0", "101/0"}));
  q.Forum = "9";
  EXPECT_TRUE(Found(q).empty());
  q.Forum.clear();
  q.Author = "JEAN";  // case aside
  EXPECT_EQ(Found(q), (std::vector<std::string>{"202/0", "101/0"}));
  q.Author = "Marie";
  EXPECT_TRUE(Found(q).empty());
  q.Author.clear();
  q.From = Day(2);
  EXPECT_EQ(Found(q), (std::vector<std::string>{"202/0"}));
  q.From.reset();
  q.Before = Day(4);
  EXPECT_EQ(Found(q), (std::vector<std::string>{"101/0"}));

  TArchiveQuery all;
  all.Words = "lumi* OR eclair*";  // OR is a word here: nothing holds it
  EXPECT_TRUE(Found(all).empty());
  all.Words = "la";
  EXPECT_EQ(Found(all), (std::vector<std::string>{"303/0", "101/2"}));
  all.Limit = 1;
  EXPECT_EQ(Found(all), (std::vector<std::string>{"303/0"}));
  all.Offset = 1;
  EXPECT_EQ(Found(all), (std::vector<std::string>{"101/2"}));
  all.Offset = 2;
  EXPECT_TRUE(Found(all).empty());
}

TEST_F(ArchiveStoreTest, HostileQueriesNeverReachSqlAndLeaveTheArchiveWhole) {
  for (const char* words : {"\"", "*", "NEAR(", "'); DROP TABLE message; --", "flash\" OR \"x",
                            "{title}: flash", "^flash", "flash AND", "\"\"\"\""}) {
    SCOPED_TRACE(words);
    TArchiveQuery q;
    q.Words = words;
    const TArchiveResult r = store_.Search(q);
    // Either found or said in French: never SQLite's own words.
    EXPECT_EQ(r.Error.find("fts5"), std::string::npos) << r.Error;
    EXPECT_EQ(r.Error.find("syntax"), std::string::npos) << r.Error;
  }
  TArchiveQuery empty;
  empty.Words = "*";
  EXPECT_EQ(store_.Search(empty).Error, "Tapez au moins un mot \xE0 chercher.");
  TArchiveQuery q;
  q.Words = "flash";
  EXPECT_EQ(Found(q).size(), 2u);
}

TEST_F(ArchiveStoreTest, ExtractShowsTheWordsFoundInBold) {
  TArchiveQuery q;
  q.Words = "eclairage cobra";
  const TArchiveResult r = store_.Search(q);
  ASSERT_EQ(r.Hits.size(), 1u);
  const TArchiveHit& h = r.Hits[0];
  EXPECT_EQ(h.Extract,
            "L'\xE9"
            "clairage au flash cobra");
  ASSERT_EQ(h.Bold.size(), 2u);
  EXPECT_EQ(h.Extract.substr(h.Bold[0].first, h.Bold[0].second),
            "\xE9"
            "clairage");
  EXPECT_EQ(h.Extract.substr(h.Bold[1].first, h.Bold[1].second), "cobra");
  EXPECT_EQ(h.Title,
            "\xC9"
            "clairage de studio");
  EXPECT_EQ(h.Author, "Jean");
  EXPECT_EQ(h.Forum, "4");
  EXPECT_DOUBLE_EQ(h.Date, Day(1));
}

TEST_F(ArchiveStoreTest, ShowsTheDiscussionAgainAsItWasAndReplacesAnOlderCopy) {
  TEnrDisc d = Discussion("505", "Tous les octets");
  std::string every;
  for (int c = 1; c < 256; ++c)
    if (c != '\n' && c != '\r') every += static_cast<char>(c);
  auto m = Message("Zo\xE9", Day(6), {{0, "Citation"}, {1, every}, {1, ""}, {1, "fin"}});
  m->TextColour = 0x0000FF;
  m->BackColour = 0x80000005u;
  m->LinkKinds = 3;
  m->Links.push_back({10, 5, "http://exemple.fr/a?b=\xE9"});
  TEnrImage im;
  im.Kind = kImageAttached;
  im.Url = "http://exemple.fr/p.jpg";
  im.Label = "p.jpg";
  m->Images.push_back(im);
  d.Messages.push_back(std::move(m));
  ASSERT_TRUE(store_.Put("7", d, Day(13)));

  const std::optional<TArchivedDisc> back = store_.Load("7", "505");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Title, "Tous les octets");
  EXPECT_DOUBLE_EQ(back->SavedAt, Day(13));
  ASSERT_EQ(back->Messages.size(), 1u);
  const TEnrContDisc& a = *back->Messages[0];
  const TEnrContDisc& e = *d.Messages[0];
  EXPECT_EQ(a.Title, e.Title);
  EXPECT_EQ(a.Author, e.Author);
  EXPECT_DOUBLE_EQ(a.PostDate, e.PostDate);
  EXPECT_EQ(a.TextColour, e.TextColour);
  EXPECT_EQ(a.BackColour, e.BackColour);
  EXPECT_EQ(a.LinkKinds, e.LinkKinds);
  ASSERT_EQ(a.Texts.size(), e.Texts.size());
  for (std::size_t i = 0; i < a.Texts.size(); ++i) {
    EXPECT_EQ(a.Texts[i].Kind, e.Texts[i].Kind);
    EXPECT_EQ(a.Texts[i].Text, e.Texts[i].Text) << i;
  }
  ASSERT_EQ(a.Links.size(), 1u);
  EXPECT_EQ(a.Links[0].Start, 10);
  EXPECT_EQ(a.Links[0].Length, 5);
  EXPECT_EQ(a.Links[0].Url, e.Links[0].Url);
  ASSERT_EQ(a.Images.size(), 1u);
  EXPECT_EQ(a.Images[0].Kind, kImageAttached);
  EXPECT_EQ(a.Images[0].Url, im.Url);
  EXPECT_EQ(a.Images[0].Label, im.Label);

  // Archived again: the new copy only, and only its words are found.
  TEnrDisc again = Discussion("505", "Tous les octets");
  again.Messages.push_back(Message("Zo\xE9", Day(7), {{1, "renouveau"}}));
  ASSERT_TRUE(store_.Put("7", again, Day(14)));
  const std::optional<TArchivedDisc> second = store_.Load("7", "505");
  ASSERT_TRUE(second);
  ASSERT_EQ(second->Messages.size(), 1u);
  EXPECT_EQ(second->Messages[0]->Texts[0].Text, "renouveau");
  TArchiveQuery q;
  q.Words = "citation";
  EXPECT_TRUE(Found(q).empty());
  q.Words = "renouveau";
  EXPECT_EQ(Found(q), (std::vector<std::string>{"505/0"}));
  EXPECT_FALSE(store_.Load("7", "999"));
  EXPECT_FALSE(store_.Load("4", "505"));
}

TEST_F(ArchiveStoreTest, ADamagedLayoutStillShowsTheText) {
  TEnrDisc d = Discussion("606", "Ab\xEEm\xE9");
  d.Messages.push_back(Message("Luc", Day(8), {{1, "premi\xE8re"}, {1, "seconde"}}));
  ASSERT_TRUE(store_.Put("4", d, Day(15)));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dir_.file(kArchiveFileName).c_str(), &db), SQLITE_OK);
  // The blob is its size then its deflated bytes. Counts and sizes past
  // the end of a blob deflated whole; a size that lies, one past any real
  // blob; bytes that are no deflate stream; a blob cut short.
  auto deflated = [](const std::string& raw, std::uint32_t claimed) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(4 + size, '\0');
    std::memcpy(out.data(), &claimed, 4);
    compress2(reinterpret_cast<Bytef*>(out.data() + 4), &size,
              reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 1);
    out.resize(4 + size);
    return out;
  };
  const std::string lying("\0\0\0\0\0\0\0\0\0\0\0\0\1\0\0\0\1\0\0\0\xFF\xFF\xFF\x7F", 24);
  for (const std::string& blob :
       {deflated(lying, 24), deflated(lying, 23), deflated(lying, 0xFFFFFFFFu),
        std::string("\x10\0\0\0garbage!", 12), std::string("\x01\x02", 2)}) {
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "UPDATE message SET layout=?1"
                                 " WHERE disc=(SELECT id FROM discussion WHERE topic='606')",
                                 -1, &s, nullptr),
              SQLITE_OK);
    sqlite3_bind_blob(s, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(s), SQLITE_DONE);
    sqlite3_finalize(s);
    const std::optional<TArchivedDisc> back = store_.Load("4", "606");
    ASSERT_TRUE(back);
    ASSERT_EQ(back->Messages.size(), 1u);
    ASSERT_EQ(back->Messages[0]->Texts.size(), 1u);
    EXPECT_EQ(back->Messages[0]->Texts[0].Text, "premi\xE8re\nseconde");
  }
  sqlite3_close(db);
}

TEST_F(ArchiveStoreTest, TrimDropsTheDiscussionsReadLongestAgoAndClearEmptiesIt) {
  // A large discussion read first, then the small ones of SetUp read again.
  TEnrDisc big = Discussion("707", "Grande");
  for (int i = 0; i < 400; ++i)
    big.Messages.push_back(Message("Luc", Day(9), {{1, std::string(2000, 'a' + i % 26)}}));
  ASSERT_TRUE(store_.Put("4", big, Day(1)));
  const std::int64_t full = store_.UsedBytes();
  ASSERT_GT(full, 800 * 1000);
  ASSERT_TRUE(store_.Trim(full / 2));
  EXPECT_LE(store_.UsedBytes(), full / 2);
  EXPECT_FALSE(store_.Load("4", "707"));  // read longest ago
  EXPECT_TRUE(store_.Load("9", "303"));   // read last
  ASSERT_TRUE(store_.Clear());
  EXPECT_FALSE(store_.Load("9", "303"));
  TArchiveQuery q;
  q.Words = "lumiere";
  EXPECT_TRUE(Found(q).empty());
  EXPECT_LT(fs::file_size(dir_.file(kArchiveFileName)), static_cast<std::uintmax_t>(full / 2));
}

}  // namespace
}  // namespace qfb
