#include "forum/TopicParser.h"

#include <gtest/gtest.h>

#include "ForumPages.h"
#include "support/TempDir.h"
#include "text/DateTime.h"

namespace qfb {
namespace {

using test::AddMessage;
using test::kPref;
using test::TMessageLines;

TDateTime Pinned() {
  TDateTime d = 0;
  EncodeDate(2008, 1, 20, d);
  return d;
}

std::string Dec(int day, const char* time = "14:23:45") {
  return "d\xE9"
         "cembre " +
         std::to_string(day) + ", 2007, " + time;
}

struct Topic {
  TEnrDisc disc;
  TStringList authors;
  bool ok = false;
  void Parse(const TStringList& lines) {
    ok = ParseTopicLines(disc, LinesOf(lines), kPref, authors, Pinned);
  }
};

TEST(TopicParser, MessagesSortedOldestFirstAuthorsInFirstOrder) {
  TStringList lines;
  AddMessage(lines, test::Message("Paul", Dec(14), "Re: Caf&eacute; &amp; &quot;th&eacute;&quot;"));
  AddMessage(lines, test::Message("Jean &amp; Co", Dec(12)));
  AddMessage(lines, test::Message("PAUL", Dec(13), "Re: Sujet"));
  AddMessage(lines, test::Message("Zo\xE9", "<strong>Aujourd'hui</strong> &agrave; 10:00:00",
                                  "Re: Sujet"));
  Topic t;
  t.Parse(lines);
  ASSERT_TRUE(t.ok);
  ASSERT_EQ(t.disc.Messages.size(), 4u);
  EXPECT_EQ(t.disc.Messages[0]->Author, "Paul");  // file order before sorting
  EXPECT_EQ(t.disc.Messages[0]->Title, "Re: Caf\xE9 & \"th\xE9\"");
  EXPECT_EQ(t.authors, (TStringList{"Paul", "Jean & Co", "Zo\xE9"}));

  SortMessages(t.disc);
  std::vector<std::string> order;
  for (const auto& m : t.disc.Messages) order.push_back(m->Author);
  EXPECT_EQ(order, (std::vector<std::string>{"Jean & Co", "PAUL", "Paul", "Zo\xE9"}));
  const TEnrContDisc& first = *t.disc.Messages[0];
  TDateTime d12 = 0;
  EncodeDate(2007, 12, 12, d12);
  EXPECT_DOUBLE_EQ(first.PostDate, d12 + EncodeTime(14, 23, 45));
  EXPECT_EQ(first.TextColour, AuthorColour("Jean & Co", true));
  EXPECT_EQ(first.BackColour, AuthorColour("Jean & Co", false));
  EXPECT_DOUBLE_EQ(t.disc.Messages[3]->PostDate, Pinned() + EncodeTime(10, 0, 0));
}

// A copy is current when the board announces as many messages, the last
// one of the same date.
TEST(TopicParser, AgreesWithBoardOnCountAndLastDate) {
  TStringList lines;
  AddMessage(lines, test::Message("Paul", Dec(12)));
  AddMessage(lines, test::Message("Jean", Dec(14)));
  Topic t;
  t.Parse(lines);
  SortMessages(t.disc);
  const TDateTime last = t.disc.Messages.back()->PostDate;
  struct Case {
    int nbMess;
    TDateTime lastDate;
    bool agrees;
  };
  for (const Case& c : {Case{2, last, true}, Case{3, last, false}, Case{1, last, false},
                        Case{2, last + 1.0 / 86400, false}, Case{2, last - 1.0 / 86400, false},
                        Case{2, last + 0.2 / 86400, true}, Case{0, 0, false}}) {
    t.disc.NbMess = c.nbMess;
    t.disc.LastDate = c.lastDate;
    EXPECT_EQ(AgreesWithBoard(t.disc), c.agrees) << c.nbMess << " " << c.lastDate - last;
  }
  TEnrDisc empty;
  EXPECT_FALSE(AgreesWithBoard(empty));
}

TEST(TopicParser, AMessageNeedsAllItsLines) {
  TStringList lines;
  // No profile link on the author line: not taken.
  lines.push_back("\t\t\t\t<b>Invit\xE9</b>");
  lines.push_back(test::TitleLine("Orphelin"));
  test::Pad(lines, 3);
  lines.push_back(test::DateLine(Dec(1)));
  test::Pad(lines, 10);
  lines.push_back("<div class=\"post\">rien</div>");
  test::Pad(lines, 30);
  // Own title line unusable (bad date): the next group further down is taken with this author.
  lines.push_back(test::AuthorLine("Jean"));
  const std::size_t j = lines.size();
  lines.push_back(test::TitleLine("Mauvais"));
  test::Pad(lines, j + 2);
  lines.push_back(
      test::DateLine("13 d\xE9"
                     "cembre 2007, 14:23:45"));
  test::Pad(lines, j + 30);
  AddMessage(lines, test::Message("Paul", Dec(2), "Emprunt\xE9"));
  // An author line with nothing complete after it.
  lines.push_back(test::AuthorLine("Luc"));
  lines.push_back(test::TitleLine("Tronqu\xE9"));
  Topic t;
  t.Parse(lines);
  ASSERT_EQ(t.disc.Messages.size(), 1u);
  EXPECT_EQ(t.disc.Messages[0]->Author, "Jean");
  EXPECT_EQ(t.disc.Messages[0]->Title, "Emprunt\xE9");
  // Paul's author line lies before the group taken, so the scan resumed past it.
  EXPECT_EQ(t.authors, (TStringList{"Jean", "Luc"}));
}

// A guest's author line is the bold name alone, followed by the small-text
// block that says "Invité": such messages are taken like members' ones (they
// were dropped, and a discussion showed fewer messages than its board said).
TEST(TopicParser, AuthorsOfGuestsAndMembers) {
  struct Case {
    std::vector<std::string> authorLines;
    const char* author;  // empty: no message
  };
  const Case cases[] = {
      {{"\t\t\t<b>Sylvie</b>", "\t\t\t<div class=\"smalltext\">", "\t\t\t\tInvit&eacute;<br />"},
       "Sylvie"},
      {{"<b>Marc (invit\xE9)</b>", "<div class=\"smalltext\">", "Invit\xE9<br />"},
       "Marc (invit\xE9)"},
      // A bold name with anything else after it is no author line.
      {{"<b>Sylvie</b>", "<div class=\"smalltext\">", "Membre actif<br />"}, ""},
      {{"<b>Sylvie</b>", "<div class=\"post\">", "Invit&eacute;<br />"}, ""},
      {{"<b><i>Sylvie</i></b>", "<div class=\"smalltext\">", "Invit&eacute;<br />"}, ""},
      {{"<b></b>", "<div class=\"smalltext\">", "Invit&eacute;<br />"}, ""},
      // Names are decoded as titles are; the markup they spell is text.
      {{"<b>&lt;i&gt;Agn&egrave;s</b>", "<div class=\"smalltext\">", "Invit&eacute;<br />"},
       "<i>Agn\xE8s"},
      {{test::AuthorLine("&lt;i&gt;Agn&egrave;s &amp; Cie")}, "<i>Agn\xE8s & Cie"},
  };
  for (const Case& c : cases) {
    TStringList message;
    AddMessage(message, test::Message("x", Dec(3), "Question"));
    TStringList lines;
    AddMessage(lines, test::Message("Paul", Dec(2)));
    lines.insert(lines.end(), c.authorLines.begin(), c.authorLines.end());
    lines.insert(lines.end(), message.begin() + 1, message.end());
    Topic t;
    t.Parse(lines);
    const std::string author = c.author;
    ASSERT_EQ(t.disc.Messages.size(), author.empty() ? 1u : 2u) << c.authorLines[0];
    if (author.empty()) continue;
    const TEnrContDisc& guest = *t.disc.Messages[1];
    EXPECT_EQ(guest.Author, author);
    EXPECT_EQ(guest.Title, "Question");
    EXPECT_EQ(guest.TextColour, AuthorColour(author, true));
    EXPECT_EQ(t.authors, (TStringList{"Paul", author}));
  }
}

TEST(TopicParser, BodyAndAttachments) {
  TStringList lines;
  AddMessage(lines, test::Message("Jean", Dec(1), "Sujet", ""));
  TMessageLines withPictures =
      test::Message("Paul", Dec(2), "Sujet", "Voir <img src=\"http://x.test/a.jpg\" alt=\"\" />");
  withPictures.Attach1 = kPref + "index.php?action=dlattach;attach=1;image";
  withPictures.Label1 = "  photo 1.jpg ";
  withPictures.Attach2 = kPref + "index.php?action=dlattach;attach=2;image";
  AddMessage(lines, withPictures);
  Topic t;
  t.Parse(lines);
  ASSERT_EQ(t.disc.Messages.size(), 2u);
  const TEnrContDisc& empty = *t.disc.Messages[0];
  EXPECT_TRUE(empty.Texts.empty());
  EXPECT_TRUE(empty.Links.empty());
  EXPECT_TRUE(empty.Images.empty());
  EXPECT_EQ(empty.LinkKinds, 0);

  const TEnrContDisc& m = *t.disc.Messages[1];
  ASSERT_EQ(m.Texts.size(), 1u);
  EXPECT_EQ(m.Texts[0].Text, "Voir http://x.test/a.jpg");
  ASSERT_EQ(m.Images.size(), 3u);
  EXPECT_EQ(m.Images[0].Kind, 0);
  EXPECT_EQ(m.Images[1].Kind, 1);
  EXPECT_EQ(m.Images[1].Url, kPref + "index.php?action=dlattach;attach=1;image");
  EXPECT_EQ(m.Images[1].Label, "photo 1.jpg");
  EXPECT_EQ(m.Images[2].Label, "Image 3");
  EXPECT_EQ(m.LinkKinds, 1);
  EXPECT_EQ(m.PanelTop, 0);
}

TEST(TopicParser, LinkKinds) {
  auto withLinks = [](std::vector<std::string> urls, int images) {
    TEnrContDisc m;
    for (auto& u : urls) m.Links.push_back(TEnrLien{0, 1, u});
    m.Images.resize(images);
    return MessageLinkKinds(m);
  };
  EXPECT_EQ(withLinks({}, 0), 0);
  EXPECT_EQ(withLinks({}, 1), 1);
  EXPECT_EQ(withLinks({"http://a.test/b.JpG"}, 0), 1);
  EXPECT_EQ(withLinks({"http://a.test/"}, 0), 2);
  EXPECT_EQ(withLinks({"http://a.test/", "http://a.test/c.jpg"}, 0), 3);
  EXPECT_EQ(withLinks({"http://a.test/b.jpeg"}, 1), 3);
}

TEST(TopicParser, FileEntryPointAndRelease) {
  test::TempDir dir;
  TStringList lines;
  AddMessage(lines, test::Message("Jean", Dec(1)));
  std::string bytes;
  for (const auto& l : lines) bytes += l + "\n";
  test::WriteAll(dir.file("t.htm"), bytes);
  TEnrDisc disc;
  TStringList authors;
  EXPECT_TRUE(ParseTopicPage(disc, dir.file("t.htm"), kPref, authors));
  EXPECT_EQ(disc.Messages.size(), 1u);
  ReleaseMessages(disc);
  EXPECT_TRUE(disc.Messages.empty());
  EXPECT_FALSE(ParseTopicPage(disc, dir.file("absent.htm"), kPref, authors));
  EXPECT_TRUE(disc.Messages.empty());
}

TEST(TopicParser, TruncatedPagesAreSafe) {
  TStringList full;
  TMessageLines m = test::Message("Jean", Dec(1), "Sujet", "a<br />b");
  m.Attach1 = "http://x.test/p.jpg";
  m.Label1 = "p";
  AddMessage(full, m);
  for (std::size_t n = 0; n <= full.size(); ++n) {
    TStringList lines(full.begin(), full.begin() + static_cast<long>(n));
    Topic t;
    t.Parse(lines);
    // The message needs its body line, 8 lines after its title line.
    EXPECT_EQ(t.disc.Messages.size(), n >= 9 ? 1u : 0u) << n;
  }
}

}  // namespace
}  // namespace qfb
