/*
 * Feeds hand-built board pages to the parser and checks the discussion records and the author list
 * it fills. An entry takes 16 lines: the link line first, then the author 4 lines below it, the
 * reply count 7 below and the date 15 below, with padding between. Most tests pass such lines
 * straight in through the Board helper. The later ones write them to a file and go through
 * ParseBoardFile, whose result TakeBoard then moves into the forum.
 */
#include "forum/BoardParser.h"

#include <gtest/gtest.h>

#include <thread>

#include "ForumPages.h"
#include "support/TempDir.h"
#include "text/DateTime.h"

namespace qfb {
namespace {

using test::AddBoardEntry;
using test::kPref;
using test::LinkedAuthor;

// The literal is split because a \x escape swallows every hex digit that follows, and the c of
// "cembre" is one. The text is Latin-1, with E9 for the accented e.
const std::string kDate =
    "d\xE9"
    "cembre 13, 2007, 14:23:45<br />";

// Stands in for today's date, so that "Aujourd'hui" is always 20 January 2008 and "Hier" the 19th,
// whatever day the tests run.
TDateTime Pinned() {
  TDateTime d = 0;
  EncodeDate(2008, 1, 20, d);
  return d;
}

// Date values count in days, so a time of day is simply added to the date, and taking 1 away gives
// the day before.
TDateTime At(int y, int mo, int d, int h, int mi, int s) {
  TDateTime v = 0;
  EncodeDate(y, mo, d, v);
  return v + EncodeTime(h, mi, s);
}

// The forum and the author list live on between calls to Parse, so a second parse on the same
// Board shows what happens to the results of the first.
struct Board {
  TEnrForum forum{"9"};
  TStringList authors;
  TBoardResult result;
  void Parse(const TStringList& lines, const std::string& pref = kPref) {
    result = ParseBoardLines(forum, LinesOf(lines), pref, authors, Pinned);
  }
};

TEST(BoardParser, ReadsEveryFieldOfAnEntry) {
  TStringList lines;
  AddBoardEntry(lines, "Caf&eacute; &amp; th&eacute;", "1234", LinkedAuthor("Jean"), "12", kDate);
  Board b;
  b.Parse(lines);
  ASSERT_TRUE(b.result.Found);
  ASSERT_EQ(b.result.DiscCount, 1u);
  const TEnrDisc& d = *b.forum.Discs[0];
  EXPECT_EQ(d.Title, "Caf\xE9 & th\xE9");
  EXPECT_EQ(d.Preview, "Aper&ccedil;u de \"1234\"");  // only the entities of the table
  EXPECT_EQ(d.TopicId, "1234");
  EXPECT_EQ(d.Author, "Jean");
  EXPECT_TRUE(d.AuthorLinked);
  EXPECT_EQ(d.TextColour, AuthorColour("Jean", true));
  // The page gives the number of replies and the record counts the opening message too: 12 replies
  // make 13 messages.
  EXPECT_EQ(d.NbMess, 13);
  EXPECT_DOUBLE_EQ(d.LastDate, At(2007, 12, 13, 14, 23, 45));
  EXPECT_TRUE(d.MessKey.empty());
  EXPECT_TRUE(d.Messages.empty());
  EXPECT_EQ(b.authors, TStringList{"Jean"});
}

TEST(BoardParser, AuthorRepliesAndDateLines) {
  struct Case {
    const char* name;
    std::string author, replies, date;
    bool added;
    std::string wantAuthor;
    bool linked;
    int nbMess;
    TDateTime last;
  };
  // A reply count that is not wholly a number gives 0 messages, while "0" gives 1, so the two can
  // be told apart. Names lose their leading spaces and have their references decoded, linked or
  // not. A date that lacks its end marker or cannot be read drops the whole entry.
  const Case cases[] = {
      {"plain name", "   Invit\xE9", "0", kDate, true, "Invit\xE9", false, 1,
       At(2007, 12, 13, 14, 23, 45)},
      {"count not a number", LinkedAuthor("Jean"), "-", kDate, true, "Jean", true, 0,
       At(2007, 12, 13, 14, 23, 45)},
      {"linked name with references", LinkedAuthor("&lt;i&gt;Agn&egrave;s"), "0", kDate, true,
       "<i>Agn\xE8s", true, 1, At(2007, 12, 13, 14, 23, 45)},
      {"plain name with references", "   Jos&eacute; &amp; co", "0", kDate, true, "Jos\xE9 & co",
       false, 1, At(2007, 12, 13, 14, 23, 45)},
      {"count with trailing text", LinkedAuthor("Jean"), "12 r", kDate, true, "Jean", true, 0,
       At(2007, 12, 13, 14, 23, 45)},
      {"today", LinkedAuthor("Jean"), "3", "<strong>Aujourd'hui</strong> &agrave; 10:00:00<br />",
       true, "Jean", true, 4, Pinned() + EncodeTime(10, 0, 0)},
      {"yesterday", LinkedAuthor("Jean"), "3", "<strong>Hier</strong> &agrave; 23:59:59<br />",
       true, "Jean", true, 4, Pinned() - 1 + EncodeTime(23, 59, 59)},
      {"date without end marker", LinkedAuthor("Jean"), "3",
       "d\xE9"
       "cembre 13, 2007, 14:23:45",
       false, "", false, 0, 0},
      {"date not a date", LinkedAuthor("Jean"), "3",
       "13 d\xE9"
       "cembre 2007, 14:23:45<br />",
       false, "", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TStringList lines;
    AddBoardEntry(lines, "Titre", "77", c.author, c.replies, c.date);
    Board b;
    b.Parse(lines);
    // The author is listed whether or not the entry is complete.
    EXPECT_EQ(b.authors, TStringList{c.added ? c.wantAuthor : "Jean"});
    ASSERT_EQ(b.forum.Discs.size(), c.added ? 1u : 0u);
    EXPECT_EQ(b.result.Found, c.added);
    if (!c.added) continue;
    const TEnrDisc& d = *b.forum.Discs[0];
    EXPECT_EQ(d.Author, c.wantAuthor);
    EXPECT_EQ(d.AuthorLinked, c.linked);
    EXPECT_EQ(d.NbMess, c.nbMess);
    // The tolerance is in days: 1e-9 is less than a tenth of a millisecond, while one second is
    // about 1.2e-5, so a time wrong by a second still fails.
    EXPECT_NEAR(d.LastDate, c.last, 1e-9);
  }
}

TEST(BoardParser, LinkLinesThatGiveNoDiscussion) {
  struct Case {
    const char* name;
    std::string line;
  };
  // Completes a well-formed link after its topic number. Most cases reuse it, so that each differs
  // from a good line in one place only.
  const std::string tail = ".0.html\">Titre</a></span>";
  const Case cases[] = {
      {"other host", "<span title=\"p\"><a href=\"http://autre.test/index.php/topic,12" + tail},
      {"folder before the number",
       "<span title=\"p\"><a href=\"" + kPref + "index.php/topic,abc/12" + tail},
      {"number not digits only",
       "<span title=\"p\"><a href=\"" + kPref + "index.php/topic,12a" + tail},
      {"no number", "<span title=\"p\"><a href=\"" + kPref + "index.php/topic," + tail},
      {"dot zero inside the topic part",
       "<span title=\"p\"><a href=\"" + kPref + "index.php/t.0pic,12" + tail},
      {"no title attribute", "<span><a href=\"" + kPref + "index.php/topic,12" + tail},
      {"no end of link",
       "<span title=\"p\"><a href=\"" + kPref + "index.php/topic,12.0.html</a></span>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The lines around the link make up a full entry with a valid author, count and date, so only
    // the link line can be the reason that nothing is found.
    TStringList lines{c.line};
    test::Pad(lines, 4);
    lines.push_back(LinkedAuthor("Jean"));
    test::Pad(lines, 7);
    lines.push_back("1");
    test::Pad(lines, 15);
    lines.push_back(kDate);
    Board b;
    b.Parse(lines);
    EXPECT_FALSE(b.result.Found);
    EXPECT_TRUE(b.forum.Discs.empty());
  }
}

TEST(BoardParser, PrefixOfTheSettingsMustMatchThePage) {
  TStringList lines;
  AddBoardEntry(lines, "Titre", "5", LinkedAuthor("Jean"), "1", kDate);
  Board b;
  // The same lines are parsed under both prefixes. The first must find nothing and the second must
  // succeed, which shows that the page itself is good.
  b.Parse(lines, "http://forum.test/autre/");
  EXPECT_FALSE(b.result.Found);
  b.Parse(lines, kPref);
  EXPECT_TRUE(b.result.Found);
}

TEST(BoardParser, EntriesInFileOrderDuplicatesKeptAuthorsOnce) {
  TStringList lines;
  AddBoardEntry(lines, "Titre", "1", LinkedAuthor("Jean"), "1", kDate);
  AddBoardEntry(lines, "Titre", "2", LinkedAuthor("JEAN"), "2", kDate);
  AddBoardEntry(lines, "Autre", "3", "  Paul", "3",
                "<strong>Hier</strong> &agrave; 09:05:00<br />");
  Board b;
  b.Parse(lines);
  ASSERT_EQ(b.forum.Discs.size(), 3u);
  EXPECT_EQ(b.forum.Discs[0]->TopicId, "1");
  EXPECT_EQ(b.forum.Discs[1]->TopicId, "2");
  EXPECT_EQ(b.forum.Discs[1]->Author, "JEAN");
  EXPECT_EQ(b.forum.Discs[2]->TopicId, "3");
  // Authors are compared without case and the first spelling stays in the list, so "JEAN" adds
  // nothing. The discussion itself keeps the name as its own entry writes it.
  EXPECT_EQ(b.authors, (TStringList{"Jean", "Paul"}));
}

TEST(BoardParser, LinkLineNearTheEndListsItsAuthorOnly) {
  TStringList lines;
  AddBoardEntry(lines, "Titre", "1", LinkedAuthor("Jean"), "1", kDate);
  lines.push_back("<span title=\"p\"><a href=\"" + kPref +
                  "index.php/topic,9.0.html\">Fin</a></span>");
  test::Pad(lines, lines.size() + 3);
  lines.push_back(LinkedAuthor("Zo\xE9"));
  // The page ends before this entry's date line, so no record can be made, but the author line is
  // there and is read.
  test::Pad(lines, lines.size() + 9);  // the date line would be one further
  Board b;
  b.Parse(lines);
  ASSERT_EQ(b.forum.Discs.size(), 1u);
  EXPECT_EQ(b.authors, (TStringList{"Jean", "Zo\xE9"}));
}

TEST(BoardParser, ANewParseReleasesThePreviousDiscussions) {
  TStringList lines;
  AddBoardEntry(lines, "Titre", "1", LinkedAuthor("Jean"), "1", kDate);
  Board b;
  b.Parse(lines);
  // Gives the old record a message of its own, so that the next parse has nested records to
  // release and not just a bare discussion.
  b.forum.Discs[0]->Messages.push_back(std::make_unique<TEnrContDisc>());
  b.Parse(TStringList{"rien"});
  EXPECT_FALSE(b.result.Found);
  EXPECT_TRUE(b.forum.Discs.empty());
  EXPECT_TRUE(b.authors.empty());
}

TEST(BoardParser, ReadsTheFileAndSurvivesAMissingOne) {
  test::TempDir dir;
  TStringList lines;
  AddBoardEntry(lines, "Titre", "1", LinkedAuthor("Jean"), "1", kDate);
  std::string bytes;
  for (const auto& l : lines) bytes += l + "\r\n";
  test::WriteAll(dir.file("board.htm"), bytes);
  Board b;
  EXPECT_TRUE(ParseBoard(b.forum, dir.file("board.htm"), kPref, b.authors).Found);
  // A file that cannot be read also clears the forum: the discussion found by the line above must
  // be gone.
  EXPECT_FALSE(ParseBoard(b.forum, dir.file("absent.htm"), kPref, b.authors).Found);
  EXPECT_TRUE(b.forum.Discs.empty());
}

// The parse of a click runs on a worker; the window takes its records.
TEST(BoardParser, FileParsedOnAWorkerIsHandedOverWhole) {
  test::TempDir dir;
  TStringList lines;
  AddBoardEntry(lines, "Un", "1", LinkedAuthor("\xC9mile"), "1", kDate);
  AddBoardEntry(lines, "Deux", "2", LinkedAuthor("\xE9MILE"), "2", kDate);  // the same author
  AddBoardEntry(lines, "Trois", "3", "  Paul", "3", kDate);
  std::string bytes;
  for (const auto& l : lines) bytes += l + "\r\n";
  test::WriteAll(dir.file("board.htm"), bytes);

  TBoardParse parse;
  std::thread worker([&] { parse = ParseBoardFile(dir.file("board.htm"), kPref, Pinned); });
  // parse is written by the worker and read here without a lock, so it must not be touched before
  // the join.
  worker.join();
  ASSERT_TRUE(parse.Read);
  ASSERT_EQ(parse.Discs.size(), 3u);
  // The address is noted before the hand-over and compared after it, to show that the records are
  // moved and that pointers to them stay valid.
  const TEnrDisc* second = parse.Discs[1].get();

  Board b;
  b.Parse(lines);  // an earlier board, with its authors
  b.authors.push_back("Ancien");
  const TBoardResult r = TakeBoard(b.forum, std::move(parse), b.authors);
  EXPECT_TRUE(r.Found);
  EXPECT_EQ(r.DiscCount, 3u);
  ASSERT_EQ(b.forum.Discs.size(), 3u);
  EXPECT_EQ(b.forum.Discs[1].get(), second);  // the record itself, not a copy
  EXPECT_EQ(b.forum.Discs[1]->Author, "\xE9MILE");
  // The list is replaced, not extended: "Ancien" is gone. C9 and E9 are the capital and small
  // accented e in Latin-1, so the comparison without case has to cover letters beyond ASCII.
  EXPECT_EQ(b.authors, (TStringList{"\xC9mile", "Paul"}));

  const TBoardParse none = ParseBoardFile(dir.file("absent.htm"), kPref, Pinned);
  // Read is what tells a missing file from a board without discussions, as both give an empty
  // list.
  EXPECT_FALSE(none.Read);
  EXPECT_TRUE(none.Discs.empty());
}

// A board too long to parse at once: its progress reaches the end, in
// order; a parse told to stop gives up before reading it all.
TEST(BoardParser, AWatchedParseReportsItsWayAndStopsWhenTold) {
  test::TempDir dir;
  TStringList lines;
  // 8000 entries of 16 lines make 128000 lines.
  for (int i = 0; i < 8000; ++i)  // 16 lines each: two watch steps and then some
    AddBoardEntry(lines, "Sujet " + std::to_string(i), std::to_string(i + 1), LinkedAuthor("Jean"),
                  "1", kDate);
  std::string bytes;
  for (const auto& l : lines) bytes += l + "\r\n";
  test::WriteAll(dir.file("board.htm"), bytes);

  std::vector<std::pair<std::size_t, std::size_t>> steps;
  TParseWatch watch;
  watch.Progress = [&](std::size_t done, std::size_t total) { steps.emplace_back(done, total); };
  const TBoardParse all = ParseBoardFile(dir.file("board.htm"), kPref, Pinned, watch);
  EXPECT_EQ(all.Discs.size(), 8000u);
  ASSERT_GE(steps.size(), 3u);
  // The last report has done equal to total, and the total is the number of lines written: the
  // line ending after the last one must not count as a further line.
  EXPECT_EQ(steps.back(), std::make_pair(lines.size(), lines.size()));
  // Each report must be strictly beyond the one before, so a repeated or backward step fails.
  for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_LT(steps[i - 1].first, steps[i].first);

  int asked = 0;
  watch.Progress = nullptr;
  // The first look answers no and each later one yes. Some discussions are therefore read before
  // the stop, and the checks want more than none and fewer than 8000.
  watch.Stopped = [&] { return ++asked > 1; };  // stop at the second look
  const TBoardParse stopped = ParseBoardFile(dir.file("board.htm"), kPref, Pinned, watch);
  EXPECT_FALSE(stopped.Discs.empty());
  EXPECT_LT(stopped.Discs.size(), 8000u);
}

TEST(BoardParser, ShortAndOddLinesDoNotBreakIt) {
  // Lines that hold some of the link's marks but not all, or have nothing between them, so a
  // search that fails or an empty piece of text must not lead to a read outside the line.
  TStringList lines{"", "</a></span>", "title=\"</a></span>",
                    "title=\"\"><a href=\"" + kPref + "index.php</a></span>",
                    "title=\"\"><a href=\"" + kPref + "index.php/topic,1.0\"></a></span>"};
  Board b;
  b.Parse(lines);
  EXPECT_TRUE(b.forum.Discs.empty());
  TEnrDisc work;
  // Index 99 is far past the five lines: the entry must be refused, not read.
  EXPECT_FALSE(ParseDiscussion(b.forum, work, LinesOf(lines), 99, kPref, b.authors));
}

}  // namespace
}  // namespace qfb
