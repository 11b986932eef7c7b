// The readers read back exactly what the generator wrote: boards and topics
// spread over several site pages, stored as the fetch layer stores them.
#include <gtest/gtest.h>

#include <cmath>

#include "forum/BoardParser.h"
#include "forum/TopicParser.h"
#include "forumgen/ForumGen.h"
#include "forum/ForumPaging.h"
#include "support/TempDir.h"
#include "text/TextTools.h"

namespace qfb::gen {
namespace {

const std::string kPref = "http://www.lumivore.fr/forum/";
// A second address, with a port, shows that the readers go by the prefix they are given and not by
// a fixed one.
const std::string kLoopPref = "http://127.0.0.1:8089/forum/";

// The pages may say "Aujourd'hui" or "Hier", which a reader can resolve only if it knows the day.
// Handing it the generator's own day makes the dates agree whenever the tests run. The value is
// copied into the function, which may therefore outlive the argument.
TodayFunc TodayOf(const TGenDay& day) {
  const TDateTime value = GenDayValue(day);
  return [value] { return value; };
}

// One second is 1/86400 of a day; a reader's value must land well inside it.
constexpr double kDateTolerance = 1e-7;

// Parses a board file and compares it with the forum it was written from, entry by entry in file
// order. The forum number given to the reading object plays no part in the comparison: a file
// written for board 22 is read through here as well.
void ExpectDiscsRead(const TGenForum& forum, const std::string& file, const std::string& pref) {
  TEnrForum read("9");
  TStringList authors;
  const TBoardResult r =
      ParseBoardLines(read, TLines(file), pref, authors, TodayOf(forum.Options.Today));
  ASSERT_TRUE(r.Found);
  // The sizes must agree before the loop, which uses one index for both lists.
  ASSERT_EQ(read.Discs.size(), forum.Discs.size());
  TStringList wantedAuthors;
  for (std::size_t i = 0; i < forum.Discs.size(); ++i) {
    SCOPED_TRACE(i);
    const TGenDisc& g = forum.Discs[i];
    const TEnrDisc& d = *read.Discs[i];
    EXPECT_EQ(d.Title, g.Title);
    EXPECT_EQ(d.Preview, g.Preview);
    EXPECT_EQ(d.Author, g.Author.Name);
    EXPECT_EQ(d.AuthorLinked, g.Author.Registered());
    EXPECT_EQ(d.TopicId, std::to_string(g.TopicId));
    // The generator counts replies, the reader counts messages, and the opening message is the
    // difference: 0 replies read back as 1.
    EXPECT_EQ(d.NbMess, g.Replies + 1);
    EXPECT_NEAR(d.LastDate, GenDateValue(g.LastDate), kDateTolerance) << ForumDateText(g.LastDate);
    EXPECT_EQ(d.TextColour, AuthorColour(g.Author.Name, true));
    // A board lists discussions without their contents, so reading it must leave the message list
    // empty.
    EXPECT_TRUE(d.Messages.empty());
    // Authors are gathered at their first appearance and once only. The comparison after the loop
    // therefore checks the order of the reader's list as well as its names.
    AddUnique(wantedAuthors, g.Author.Name);
  }
  EXPECT_EQ(authors, wantedAuthors);
}

TEST(ForumGenRoundTrip, BoardParserReadsEveryGeneratedDiscussion) {
  // Several seeds are used because one run may not hold every mix of titles, guests and dates.
  for (const std::uint32_t seed : {1u, 2u, 77u, 2008u}) {
    SCOPED_TRACE(seed);
    TGenForumOptions o;
    o.Seed = seed;
    o.DiscCount = 140;  // three site pages of 50, the last one short
    o.GuestPercent = 20;
    const TGenForum forum = GenerateForum(o);
    ExpectDiscsRead(forum, BoardFile(forum, kPref, 9, 50), kPref);
  }
}

// The same forum is written under the loopback address and read with it; read with the other
// address, the file must yield no board at all.
TEST(ForumGenRoundTrip, BoardParserFollowsTheForumAddress) {
  TGenForumOptions o;
  o.Seed = 5;
  o.DiscCount = 30;
  const TGenForum forum = GenerateForum(o);
  ExpectDiscsRead(forum, BoardFile(forum, kLoopPref, 22, 20), kLoopPref);
  // Pages written for another address hold nothing for this one.
  TEnrForum read("22");
  TStringList authors;
  EXPECT_FALSE(ParseBoardLines(read, TLines(BoardFile(forum, kLoopPref, 22, 20)), kPref, authors,
                               TodayOf(o.Today))
                   .Found);
}

// The generator stores what a reader should find beside the HTML it writes for the message. This
// compares the two field by field and prints the HTML when a count differs, so the failing message
// can be looked at directly.
void ExpectMessage(const TGenMessage& g, const TEnrContDisc& m) {
  const TEnrContDisc& e = g.Expected;
  EXPECT_EQ(m.Title, e.Title);
  EXPECT_EQ(m.Author, e.Author);
  EXPECT_NEAR(m.PostDate, e.PostDate, kDateTolerance) << ForumDateText(g.Date);
  // Colours are worked out from the author's name; the flag selects the text colour or the
  // background colour.
  EXPECT_EQ(m.TextColour, AuthorColour(e.Author, true));
  EXPECT_EQ(m.BackColour, AuthorColour(e.Author, false));
  ASSERT_EQ(m.Texts.size(), e.Texts.size()) << g.BodyHtml;
  for (std::size_t i = 0; i < e.Texts.size(); ++i) {
    EXPECT_EQ(m.Texts[i].Kind, e.Texts[i].Kind) << "segment " << i;
    EXPECT_EQ(m.Texts[i].Text, e.Texts[i].Text) << "segment " << i;
  }
  ASSERT_EQ(m.Links.size(), e.Links.size()) << g.BodyHtml;
  for (std::size_t i = 0; i < e.Links.size(); ++i) {
    EXPECT_EQ(m.Links[i].Url, e.Links[i].Url) << "link " << i;
    // Start and length are compared exactly: one character gained or lost while the text before a
    // link is decoded shows up here, even if the link's address is right.
    EXPECT_EQ(m.Links[i].Start, e.Links[i].Start) << "link " << i << " " << g.BodyHtml;
    EXPECT_EQ(m.Links[i].Length, e.Links[i].Length) << "link " << i;
  }
  ASSERT_EQ(m.Images.size(), e.Images.size()) << g.BodyHtml;
  for (std::size_t i = 0; i < e.Images.size(); ++i) {
    EXPECT_EQ(m.Images[i].Kind, e.Images[i].Kind) << "picture " << i;
    // The state has no expected value of its own; a picture that was only parsed must be in state
    // 0.
    EXPECT_EQ(m.Images[i].State, 0) << "picture " << i;
    EXPECT_EQ(m.Images[i].Url, e.Images[i].Url) << "picture " << i;
    EXPECT_EQ(m.Images[i].Label, e.Images[i].Label) << "picture " << i;
  }
  EXPECT_EQ(m.LinkKinds, e.LinkKinds);
  EXPECT_EQ(m.PanelTop, 0);
}

// Parses the topic file and checks every message, a guest's included, in
// file order, then in date order after the sort.
void ExpectTopicRead(const TGenTopic& topic, const std::string& file, const std::string& pref,
                     int perPage) {
  TEnrDisc disc;
  TStringList authors;
  ASSERT_TRUE(ParseTopicLines(disc, TLines(file), pref, authors, TodayOf(topic.Options.Today)));

  std::vector<std::size_t> wanted;
  TStringList wantedAuthors;
  // Message k in the file is not message k of the topic, because the pages are stored last first.
  // With 130 messages in pages of 40, the file starts at index 120 and ends at 39. The wanted
  // authors are gathered in that same order.
  for (const std::size_t i : TopicFileOrder(topic, perPage)) {
    wanted.push_back(i);
    AddUnique(wantedAuthors, topic.Messages[i].Author.Name);
  }
  ASSERT_EQ(disc.Messages.size(), wanted.size());
  EXPECT_EQ(authors, wantedAuthors);
  for (std::size_t k = 0; k < wanted.size(); ++k) {
    SCOPED_TRACE("message " + std::to_string(wanted[k]));
    ExpectMessage(topic.Messages[wanted[k]], *disc.Messages[k]);
  }

  // The sort must bring the messages back to the generator's order, oldest first. It comes after
  // the checks above, which need the file order still in place.
  SortMessages(disc);
  std::size_t k = 0;
  for (std::size_t i = 0; i < topic.Messages.size(); ++i) {
    EXPECT_NEAR(disc.Messages[k++]->PostDate, topic.Messages[i].Expected.PostDate, kDateTolerance)
        << i;
  }
}

// A quotation header inside an open quotation block.
bool HoldsNestedQuotation(const std::string& html) {
  // A block counts as nested when a new header comes before the first closing tag after its
  // opening, for until then the block is still open. In "quote, header, close" the answer is true;
  // in "quote, close, header" it is false.
  const std::string quote = "<div class=\"quote\">";
  for (std::size_t open = html.find(quote); open != std::string::npos;
       open = html.find(quote, open + 1)) {
    const std::size_t inner = html.find("<div class=\"quoteheader\">", open);
    if (inner != std::string::npos && inner < html.find("</div>", open)) return true;
  }
  return false;
}

TEST(ForumGenRoundTrip, TopicParserReadsEveryGeneratedMessage) {
  int nested = 0;
  for (const std::uint32_t seed : {1u, 3u, 99u, 4242u, 31337u}) {
    SCOPED_TRACE(seed);
    TGenTopicOptions o;
    o.Seed = seed;
    o.MessageCount = 130;  // four site pages of 40, the last one short
    o.GuestPercent = 8;
    o.PicPrefix = kPref + "pics/";
    const TGenTopic topic = GenerateTopic(o);
    ExpectTopicRead(topic, TopicFile(topic, kPref, 4321, 40), kPref, 40);
    // The result is added as 0 or 1, so this counts the messages with a nested quotation over all
    // seeds. Without the count, the test could pass on topics that never hold one.
    for (const TGenMessage& m : topic.Messages) nested += HoldsNestedQuotation(m.BodyHtml);
  }
  EXPECT_GT(nested, 0);  // quotations inside quotations were read back too
}

TEST(ForumGenRoundTrip, TopicBehindABoardDiscussionMatchesItsEntry) {
  TGenForumOptions fo;
  fo.Seed = 12;
  fo.DiscCount = 60;
  const TGenForum forum = GenerateForum(fo);
  // The first entry, one near the top and the last entry of the board.
  for (const std::size_t index : {0u, 7u, 59u}) {
    SCOPED_TRACE(index);
    // The options are derived from the board entry, so the topic made from them has to fit it: one
    // message more than the replies, the same opening author and title, and a last message at the
    // entry's last date.
    const TGenTopic topic = GenerateTopic(TopicOptionsFor(forum, index, kLoopPref + "pics/"));
    const TGenDisc& d = forum.Discs[index];
    ASSERT_EQ(static_cast<int>(topic.Messages.size()), d.Replies + 1);
    EXPECT_EQ(topic.Messages.front().Author.Name, d.Author.Name);
    EXPECT_EQ(topic.Messages.front().Expected.Title, d.Title);
    // Dates are compared as seconds, which leaves out how they are worded.
    EXPECT_EQ(GenSeconds(topic.Messages.back().Date), GenSeconds(d.LastDate));
    ExpectTopicRead(topic, TopicFile(topic, kLoopPref, d.TopicId, 40), kLoopPref, 40);
  }
}

// The fetch layer's own readings of the pages: the number of pages from the
// page index, and the board's discussion keys.
TEST(ForumGenRoundTrip, FetchLayerCountsThePagesAndReadsTheBoardKeys) {
  TGenForumOptions fo;
  fo.Seed = 4;
  fo.DiscCount = 333;
  const TGenForum forum = GenerateForum(fo);
  // 333 discussions at 50 per page make 7 pages. The count must be the same from whichever page it
  // is read, including offset 350, which lies past the end and gives the last page.
  for (int offset = 0; offset < 400; offset += 50)
    EXPECT_EQ(CountPages(TLines(BoardSitePage(forum, kPref, 9, offset, 50))), 7) << offset;
  TGenForumOptions one = fo;
  one.DiscCount = 12;
  EXPECT_EQ(CountPages(TLines(BoardSitePage(GenerateForum(one), kPref, 9, 0, 50))), 1);

  TGenTopicOptions to;
  to.Seed = 4;
  to.MessageCount = 1001;
  const TGenTopic topic = GenerateTopic(to);
  // 1001 messages at 40 per page make 26 pages, the last one, at offset 1000, with a single
  // message. Offsets 4000 and 7960 lie beyond the end.
  for (const int offset : {0, 40, 480, 960, 1000, 100 * 40, 199 * 40})
    EXPECT_EQ(CountPages(TLines(TopicSitePage(topic, kPref, 8, offset, 40))), 26) << offset;

  const TLines lines = TLines(BoardFile(forum, kPref, 9, 50));
  int position = -1;
  for (const TGenDisc& d : forum.Discs) {
    const auto key = NextBoardKey(lines, position);
    ASSERT_TRUE(key);
    // The key is the title as it stands in the HTML, entities included, followed directly by the
    // reply count, so a new reply gives a new key.
    EXPECT_EQ(key->Key, d.TitleHtml + std::to_string(d.Replies));
    // Going on from the line just found is what moves the search forward; from an unchanged
    // position it would find the same discussion again.
    position = key->Line;
  }
  EXPECT_FALSE(NextBoardKey(lines, position));
}

// The committed samples are what the generator makes, and they show what
// local mode is meant to show.
TEST(ForumGenRoundTrip, LocalSamplesAreUpToDateAndReadable) {
  const TGenSamples s = LocalSamples();
  const std::string local = std::string(QFB_TEST_DATA) + "/../../Local/";
  // The files are compared inside a plain truth check, so a mismatch prints the hint and not two
  // whole files.
  EXPECT_TRUE(qfb::test::ReadAll(local + "Loc_Disc.htm") == s.BoardFile)
      << "run the qfb_forumgen_samples target";
  EXPECT_TRUE(qfb::test::ReadAll(local + "Loc_ContDisc.htm") == s.TopicFile)
      << "run the qfb_forumgen_samples target";

  EXPECT_EQ(CountPages(TLines(s.BoardFile)), 2);
  ExpectDiscsRead(s.Forum, s.BoardFile, s.PrefUrl);
  ExpectTopicRead(s.Topic, s.TopicFile, s.PrefUrl, s.TopicPerPage);

  // The samples have to show each of these cases at least once: linked and plain authors, relative
  // and full dates, and a title with an entity.
  bool linked = false, plain = false, relative = false, absolute = false, entity = false;
  for (const TGenDisc& d : s.Forum.Discs) {
    (d.Author.Registered() ? linked : plain) = true;
    (d.LastDate.Relative != 0 ? relative : absolute) = true;
    entity = entity || d.TitleHtml.find("&eacute;") != std::string::npos;
  }
  EXPECT_TRUE(linked && plain && relative && absolute && entity);
  int quotes = 0, pictures = 0, links = 0;
  for (const TGenMessage& m : s.Topic.Messages) {
    // Segments of kind 0 are counted as quotations and, below, pictures of kind 0 as pictures of
    // the message.
    for (const TEnrTexte& t : m.Expected.Texts) quotes += t.Kind == 0;
    for (const TEnrImage& i : m.Expected.Images) pictures += i.Kind == 0;
    links += static_cast<int>(m.Expected.Links.size());
  }
  EXPECT_GT(quotes, 0);
  EXPECT_GT(pictures, 0);
  EXPECT_GT(links, 0);
  EXPECT_NE(s.TopicFile.find(s.PrefUrl + "Smileys/"), std::string::npos);
}

}  // namespace
}  // namespace qfb::gen
