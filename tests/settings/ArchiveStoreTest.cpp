/*
 * Runs the message archive against a real SQLite file in a temporary directory, made anew for each
 * test. The fixture saves three discussions, then the tests search them through Found, which turns
 * hits into short "topic/index" strings that can be compared in one line. Others load discussions
 * back, replace, trim, clear and merge them. For damaged or older files the tests write to the
 * same path with SQLite directly, building stored chunks by hand with Varint, Field and Deflated.
 * Text handed to the store is single-byte, while the bodies inside the chunks are UTF-8.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zlib.h>

#include <cstring>
#include <random>

#include <filesystem>

#include "settings/ArchiveStore.h"
#include "support/TempDir.h"
#include "text/DateTime.h"

namespace qfb {
namespace {

namespace fs = std::filesystem;

// A date in December 2026, at noon unless told otherwise; the time is the fraction added to the
// whole day. Two calls with the same arguments give the same value, which the exact bounds in
// FiltersAndPages rely on.
TDateTime Day(int d, int h = 12) {
  TDateTime v = 0;
  EncodeDate(2026, 12, d, v);
  return v + EncodeTime(h, 0, 0);
}

// Each pair becomes one line of the message, its kind narrowed to a byte, in the order given. The
// title is the same for every message, so tests tell messages apart by topic and index.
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

// Starts without messages; the caller adds them, and their position in Messages is the index that
// Found prints.
TEnrDisc Discussion(const std::string& topic, const std::string& title) {
  TEnrDisc d;
  d.TopicId = topic;
  d.Title = title;
  return d;
}

class ArchiveStoreTest : public ::testing::Test {
 protected:
  // A failed ASSERT here is fatal in SetUp, so googletest skips the test body instead of running
  // it on a half-filled archive.
  void SetUp() override {
    // Two forums, three discussions, words with and without accents.
    TEnrDisc a = Discussion("101",
                            "\xC9"
                            "clairage de studio");
    // The literal is cut after \xE9 because a hex escape takes every hex digit that follows: the
    // "c" of "clairage" would be read as part of the number.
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
    // The days of saving (10 to 12) differ from the days of the messages (1 to 5), so a test can
    // see which of the two a result carries.
    ASSERT_TRUE(store_.Put("4", a, Day(10)));
    ASSERT_TRUE(store_.Put("4", b, Day(11)));
    ASSERT_TRUE(store_.Put("9", c, Day(12)));
  }

  // Expects a search without error and keeps the order of the hits. Indexes count from 0 within a
  // discussion: Paul's message, the third of 101, is "101/2". The check is an EXPECT because an
  // ASSERT cannot be used in a function that returns a value.
  std::vector<std::string> Found(TArchiveQuery q) {
    const TArchiveResult r = store_.Search(q);
    EXPECT_TRUE(r.Error.empty()) << r.Error;
    std::vector<std::string> out;
    for (const TArchiveHit& h : r.Hits)
      out.push_back(h.TopicId + "/" + std::to_string(h.MessageIndex));
    return out;
  }

  // Declared before store_, which needs its path when it is constructed; members are destroyed in
  // reverse, so the store goes before the directory does.
  test::TempDir dir_;
  TArchiveStore store_{dir_.file(kArchiveFileName)};
};

// Each word or phrase comes out in double quotes, where FTS5 reads no operators, so NEAR or title:
// are left as ordinary words. A star survives only right after a word, an unclosed quote is
// closed, and input without any word gives an empty expression. The input here is already UTF-8,
// unlike the words of a TArchiveQuery.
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

// Words side by side must all be in the message, in any order: "flash objectif" finds 202/0, where
// "objectif" comes first. Between quotes the order counts, so "soir lumiere" finds nothing
// although two messages hold both words. The star matches beginnings: "eclair*" takes both ECLAIR
// and the accented "clairage" word of 101/0.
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
    // Found makes checks of its own, so the trace names the words being searched when one of those
    // fails.
    SCOPED_TRACE(c.words);
    EXPECT_EQ(Found(q), c.found);
  }
}

// One query is reused, and each filter is cleared before the next is set; a filter left behind
// would silently narrow the later results.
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
  // Jean's message of day 1 falls before the bound, that of day 4 after it.
  q.From = Day(2);
  EXPECT_EQ(Found(q), (std::vector<std::string>{"202/0"}));
  q.From.reset();
  // Exactly the date of 202/0, which is not found: Before leaves its own bound out.
  q.Before = Day(4);
  EXPECT_EQ(Found(q), (std::vector<std::string>{"101/0"}));

  TArchiveQuery all;
  all.Words = "lumi* OR eclair*";  // OR is a word here: nothing holds it
  EXPECT_TRUE(Found(all).empty());
  // "la" stands twice in 303/0, which is still a single hit.
  all.Words = "la";
  EXPECT_EQ(Found(all), (std::vector<std::string>{"303/0", "101/2"}));
  all.Limit = 1;
  EXPECT_EQ(Found(all), (std::vector<std::string>{"303/0"}));
  all.Offset = 1;
  EXPECT_EQ(Found(all), (std::vector<std::string>{"101/2"}));
  // An offset equal to the number of hits gives an empty page, not an error.
  all.Offset = 2;
  EXPECT_TRUE(Found(all).empty());
}

TEST_F(ArchiveStoreTest, HostileQueriesNeverReachSqlAndLeaveTheArchiveWhole) {
  for (const char* words : {"\"", "*", "NEAR(", "'); DROP TABLE message; --", "flash\" OR \"x",
                            "{title}: flash", "^flash", "flash AND", "\"\"\"\""}) {
    SCOPED_TRACE(words);
    TArchiveQuery q;
    q.Words = words;
    // Search is called directly, not through Found, because some of these inputs hold no word and
    // rightly come back with an error.
    const TArchiveResult r = store_.Search(q);
    // Either found or said in French: never SQLite's own words.
    EXPECT_EQ(r.Error.find("fts5"), std::string::npos) << r.Error;
    EXPECT_EQ(r.Error.find("syntax"), std::string::npos) << r.Error;
  }
  // A star alone leaves an empty match expression, which the store answers with a sentence for the
  // user.
  TArchiveQuery empty;
  empty.Words = "*";
  EXPECT_EQ(store_.Search(empty).Error, "Tapez au moins un mot \xE0 chercher.");
  // Both messages with "flash" are still found, so none of the inputs above changed the tables.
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
  // Each pair is a start and a length in bytes of the single-byte extract. The first word starts
  // after "L'", at 2, with length 9; "cobra" starts at 21 with length 5. Counted in UTF-8, where
  // the accented letter takes two bytes, the second would start at 22.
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
  // The date of the message, not Day(10), when its discussion was saved.
  EXPECT_DOUBLE_EQ(h.Date, Day(1));
}

TEST_F(ArchiveStoreTest, ShowsTheDiscussionAgainAsItWasAndReplacesAnOlderCopy) {
  TEnrDisc d = Discussion("505", "Tous les octets");
  // Every byte value but zero and the two line breaks, 253 in all. The stored body joins its lines
  // with '\n', as the chunk built further down shows, so a break inside a line could not be told
  // from one between lines.
  std::string every;
  for (int c = 1; c < 256; ++c)
    if (c != '\n' && c != '\r') every += static_cast<char>(c);
  // The empty line between two others checks that lengths of zero keep their place and do not
  // shift the line after them.
  auto m = Message("Zo\xE9", Day(6), {{0, "Citation"}, {1, every}, {1, ""}, {1, "fin"}});
  m->TextColour = 0x0000FF;
  // The top bit is set, so the full 32 bits have to come back.
  m->BackColour = 0x80000005u;
  m->LinkKinds = 3;
  m->Links.push_back({10, 5, "http://exemple.fr/a?b=\xE9"});
  TEnrImage im;
  im.Kind = kImageAttached;
  im.Url = "http://exemple.fr/p.jpg";
  im.Label = "p.jpg";
  m->Images.push_back(im);
  // m is empty from here on; the expected values are read through d, which Put has to leave as it
  // was.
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
  // A discussion is found by forum and topic together: neither an unknown topic nor a known one
  // under another forum gives anything.
  EXPECT_FALSE(store_.Load("7", "999"));
  EXPECT_FALSE(store_.Load("4", "505"));
}

// A chunk as the store writes it: the count of its messages, then each
// message's number, title, author, date, text and layout; deflated whole
// behind its size.
std::string Varint(std::uint64_t v) {
  // Seven bits a byte, lowest first, with the top bit set on every byte but the last. 500 gives F4
  // 03: its low seven bits are 74, marked with 80, then 500 >> 7 is 3. Zero still takes one byte.
  std::string out;
  for (; v >= 0x80; v >>= 7) out += static_cast<char>((v & 0x7F) | 0x80);
  return out + static_cast<char>(v);
}

// The length counts bytes, not characters, so an accented UTF-8 letter counts for two.
std::string Field(const std::string& s) { return Varint(s.size()) + s; }

// The size in front is the caller's claim, kept apart from the real size so that a test can make
// it lie. It is copied in the machine's own byte order.
std::string Deflated(const std::string& raw, std::uint32_t claimed) {
  // Goes in as the room available, the worst case for this input, and comes back from compress2 as
  // the bytes really written; the final resize cuts the string to that.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(4 + size, '\0');
  std::memcpy(out.data(), &claimed, 4);
  compress2(reinterpret_cast<Bytef*>(out.data() + 4), &size,
            reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 1);
  out.resize(4 + size);
  return out;
}

TEST_F(ArchiveStoreTest, ADamagedLayoutStillShowsTheText) {
  TEnrDisc d = Discussion("606", "Ab\xEEm\xE9");
  d.Messages.push_back(Message("Luc", Day(8), {{1, "premi\xE8re"}, {1, "seconde"}}));
  ASSERT_TRUE(store_.Put("4", d, Day(15)));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dir_.file(kArchiveFileName).c_str(), &db), SQLITE_OK);
  sqlite3_int64 id = 0;
  {
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT id FROM message", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    id = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
  }
  // UTF-8, as stored; the text loaded back is expected in the single-byte form, with \xE8 alone.
  const std::string body = "premi\xC3\xA8re\nseconde";
  auto chunk = [&](const std::string& layout) {
    std::string raw =
        Varint(1) + Varint(static_cast<std::uint64_t>(id)) + Field("Re: sujet") + Field("Luc");
    const double date = Day(8);
    // The eight bytes of the double as they lie in memory, without a length in front.
    raw.append(reinterpret_cast<const char*>(&date), sizeof date);
    return raw + Field(body) + Field(layout);
  };
  // The UPDATE has no WHERE, so every chunk in the file takes the blob, those of SetUp included;
  // only topic 606 is loaded afterwards. An ASSERT that fails in here leaves the lambda, not the
  // test.
  auto put = [&](const std::string& blob) {
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE chunk SET data=?1", -1, &s, nullptr), SQLITE_OK);
    sqlite3_bind_blob(s, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(s), SQLITE_DONE);
    sqlite3_finalize(s);
  };
  // Layouts that lie: two lines that do not fit the text; a line longer
  // than the text; a count of links no layout could hold; no end at all.
  const std::string colours = Varint(0) + Varint(0) + Varint(0);
  // After the colours comes the number of lines, then a kind and a length for each. In the first
  // layout, 10 and 7 with a break between them need 18 bytes where the body has 17. Whatever the
  // lie, the text is expected whole, as a single line entry with its '\n' still inside.
  for (const std::string& layout :
       {colours + Varint(2) + Varint(1) + Varint(10) + Varint(1) + Varint(7),
        colours + Varint(1) + Varint(1) + Varint(500), colours + Varint(0) + Varint(0xFFFFFFFFu),
        colours + Varint(2) + "\xFF\xFF"}) {
    // The size claimed is the true one here, so that nothing but the layout is at fault.
    const std::string raw = chunk(layout);
    put(Deflated(raw, static_cast<std::uint32_t>(raw.size())));
    const std::optional<TArchivedDisc> back = store_.Load("4", "606");
    ASSERT_TRUE(back);
    ASSERT_EQ(back->Messages.size(), 1u);
    ASSERT_EQ(back->Messages[0]->Texts.size(), 1u);
    EXPECT_EQ(back->Messages[0]->Texts[0].Text, "premi\xE8re\nseconde");
    EXPECT_EQ(back->Messages[0]->Author, "Luc");
  }
  // A chunk that cannot be read at all: its size lying, one past any real
  // chunk, bytes that are no deflate stream, cut short, or a count of
  // messages past its end. Its messages are lost, the discussion is still
  // there and can be archived again.
  const std::string whole = chunk(colours + Varint(0) + Varint(0) + Varint(0));
  // The count 1 takes a single byte, which substr(1) drops in favour of a 3. The one message that
  // follows is intact, yet the test expects none back: a chunk is read whole or not at all.
  const std::string twoMore = Varint(3) + whole.substr(1);
  // The explicit lengths 12 and 2 matter: built from a plain C string, the first would end at its
  // zero byte. The two-byte blob is shorter than the size field itself.
  for (const std::string& blob :
       {Deflated(whole, static_cast<std::uint32_t>(whole.size()) - 1), Deflated(whole, 0xFFFFFFFFu),
        std::string("\x10\0\0\0garbage!", 12), std::string("\x01\x02", 2),
        Deflated(twoMore, static_cast<std::uint32_t>(twoMore.size()))}) {
    put(blob);
    const std::optional<TArchivedDisc> back = store_.Load("4", "606");
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->Messages.empty());
  }
  // Works because every statement was finalized; otherwise sqlite3_close would return SQLITE_BUSY
  // and leave the connection open.
  sqlite3_close(db);
  ASSERT_TRUE(store_.Put("4", d, Day(16)));
  const std::optional<TArchivedDisc> again = store_.Load("4", "606");
  ASSERT_TRUE(again);
  ASSERT_EQ(again->Messages.size(), 1u);
  // Two lines again, not the single one of the damaged layouts: saving anew restored the layout as
  // well.
  EXPECT_EQ(again->Messages[0]->Texts.size(), 2u);
}

TEST_F(ArchiveStoreTest, TrimDropsTheDiscussionsReadLongestAgoAndClearEmptiesIt) {
  // A large discussion read first, then the small ones of SetUp read again.
  // Words of letters drawn at random: text that does not deflate away.
  TEnrDisc big = Discussion("707", "Grande");
  // A fixed seed, and a generator whose sequence the standard sets, give the same text on each
  // run.
  std::mt19937 random(29);
  for (int i = 0; i < 400; ++i) {
    std::string text;
    while (text.size() < 2000)
      text += static_cast<char>(random() % 9 == 0 ? ' ' : 'a' + static_cast<int>(random() % 26));
    big.Messages.push_back(Message("Luc", Day(9), {{1, text}}));
  }
  // Written last but dated Day(1), before the three of SetUp, so it is the first that Trim has to
  // drop.
  ASSERT_TRUE(store_.Put("4", big, Day(1)));
  const std::int64_t full = store_.UsedBytes();
  // 400 messages of 2000 characters are 800,000 bytes; being above that makes half of it ample
  // room for the three small discussions.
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
  // SQLite keeps freed pages in its file unless told to give them back, so the size on disk is
  // checked as well as the contents.
  EXPECT_LT(fs::file_size(dir_.file(kArchiveFileName)), static_cast<std::uintmax_t>(full / 2));
}

TEST_F(ArchiveStoreTest, WritesLeaveTheIndexMergingToItsStepsAndFindTheSame) {
  // Each write adds to the index; merging is left to the steps taken
  // between writes, and changes nothing of what is found.
  for (int i = 0; i < 6; ++i) {
    TEnrDisc d = Discussion(std::to_string(800 + i), "Fusion");
    // One day apart, so the newest-first order is fixed, and comparing the whole lists later
    // checks order as well as content.
    d.Messages.push_back(Message("Eve", Day(20 + i), {{1, "brume matinale " + std::to_string(i)}}));
    ASSERT_TRUE(store_.Put("4", d, Day(20)));
  }
  TArchiveQuery q;
  q.Words = "brume";
  const std::vector<std::string> before = Found(q);
  ASSERT_EQ(before.size(), 6u);
  // MergeStep answers true while there may be more to do. This first call is the 1 that steps
  // starts from, and the cap of 1000 turns merging that never ends into a failure instead of a
  // hang.
  EXPECT_TRUE(store_.MergeStep());
  int steps = 1;
  while (steps < 1000 && store_.MergeStep()) ++steps;
  EXPECT_LT(steps, 1000);
  EXPECT_FALSE(store_.MergeStep());
  EXPECT_EQ(Found(q), before);
  q.Words = "lumiere";
  EXPECT_EQ(Found(q), (std::vector<std::string>{"303/0", "101/1"}));
}

// Does without the fixture, since the old file has to be there before the store is constructed on
// its path.
TEST(ArchiveStoreLayout, AnArchiveOfThePreviousLayoutIsSetAsideAndANewOneStarted) {
  test::TempDir dir;
  const std::string path = dir.file(kArchiveFileName);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE discussion(id INTEGER PRIMARY KEY, forum TEXT, topic TEXT);"
                         "CREATE TABLE message(id INTEGER PRIMARY KEY, disc INTEGER, body TEXT,"
                         " layout BLOB);"
                         "INSERT INTO discussion VALUES(1, '4', '101');"
                         "PRAGMA user_version=2;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Closed first, so that no other connection holds the file when the store sets it aside.
  sqlite3_close(db);
  TArchiveStore store(path);
  ASSERT_TRUE(store.IsOpen());
  ASSERT_FALSE(store.SetAsideAs().empty());
  EXPECT_TRUE(fs::exists(store.SetAsideAs()));
  // The old file had this very forum and topic: its rows are not carried over, and the same key
  // can be saved afresh below.
  EXPECT_FALSE(store.Load("4", "101"));
  TEnrDisc d = Discussion("101", "Neuf");
  d.Messages.push_back(Message("Eve", Day(1), {{1, "recommencer"}}));
  ASSERT_TRUE(store.Put("4", d, Day(2)));
  EXPECT_TRUE(store.Load("4", "101"));
}

}  // namespace
}  // namespace qfb
