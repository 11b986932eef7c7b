/*
 * Feeds small pieces of forum HTML to the message body parser and compares the resulting segments,
 * links and pictures. Tests that parse a body go through Body, which fills a fresh record using a
 * fixed current date; Segments and LinkTexts then turn that record into lists to compare. Kind 0
 * marks quoted lines and their headers, kind 1 other text. Link starts count through the whole
 * shown text, so a wrong shift to the left of a link shows up as a wrong link text. Two tests call
 * the lower-level functions directly and let records pile up in one message from call to call.
 */
#include "forum/BodyParser.h"

#include <gtest/gtest.h>

#include "ForumPages.h"
#include "text/DateTime.h"

namespace qfb {
namespace {

using test::kPref;

// The parser takes this function as its clock, so relative dates give the same result on every
// run. With the day fixed at 20 January 2008, a header that says Hier reads as 19/01/2008.
TDateTime Pinned() {
  TDateTime d = 0;
  EncodeDate(2008, 1, 20, d);
  return d;
}

TEnrContDisc Body(const std::string& html) {
  TEnrContDisc m;
  ParseMessageBody(m, html, kPref, Pinned);
  return m;
}

std::vector<std::pair<int, std::string>> Segments(const TEnrContDisc& m) {
  std::vector<std::pair<int, std::string>> out;
  for (const auto& t : m.Texts) out.emplace_back(t.Kind, t.Text);
  return out;
}

// The shown text: segments joined, each followed by a two-character break.
std::string Shown(const TEnrContDisc& m) {
  std::string s;
  // The break counts as two characters in every link start. After a first segment Ligne, the
  // second begins at 5 + 2 = 7.
  for (const auto& t : m.Texts) s += t.Text + "\r\n";
  return s;
}

// The visible text of each link, read back at its Start.
std::vector<std::string> LinkTexts(const TEnrContDisc& m) {
  const std::string shown = Shown(m);
  std::vector<std::string> out;
  for (const auto& l : m.Links) {
    // These checks report a bad offset but do not stop the test. A start beyond the text, or a
    // negative one once cast, then makes substr throw std::out_of_range, while a length that runs
    // too far is only cut short there.
    EXPECT_GE(l.Start, 0);
    EXPECT_LE(static_cast<std::size_t>(l.Start) + l.Length, shown.size());
    out.push_back(
        shown.substr(static_cast<std::size_t>(l.Start), static_cast<std::size_t>(l.Length)));
  }
  return out;
}

using Segs = std::vector<std::pair<int, std::string>>;
using Strs = std::vector<std::string>;

TEST(BodyParser, LinesAndMarkup) {
  struct Case {
    const char* name;
    std::string body;
    Segs want;
  };
  // A break spelled with entities splits the line like a plain one. Decoding reaches through two
  // layers, so an escaped ampersand followed by lt; ends as a single less-than sign. Blanks right
  // after a division end are dropped, while double blanks inside a line stay. An empty body gives
  // no segment at all, not one empty segment.
  const Case cases[] = {
      {"no markup", "Bonjour  tout le monde", {{1, "Bonjour  tout le monde"}}},
      {"two breaks give an empty line", "a<br /><br />b", {{1, "a"}, {1, ""}, {1, "b"}}},
      {"break written with entities", "a&lt;br /&gt;b", {{1, "a"}, {1, "b"}}},
      {"other markup stays",
       "<b>gras</b> <span style=\"x\">et</span> <div class=\"x\">bloc",
       {{1, "<b>gras</b> <span style=\"x\">et</span> <div class=\"x\">bloc"}}},
      {"division end ends a piece", "un</div>  deux", {{1, "un"}, {1, "deux"}}},
      {"entities decoded", "&eacute;t&eacute; &amp;lt;", {{1, "\xE9t\xE9 <"}}},
      {"empty body", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TEnrContDisc m = Body(c.body);
    EXPECT_EQ(Segments(m), c.want);
    EXPECT_TRUE(m.Links.empty());
    EXPECT_TRUE(m.Images.empty());
  }
}

TEST(BodyParser, PicturesAndSmileys) {
  const std::string smiley =
      "<img src=\"" + kPref + "Smileys/default/smiley.gif\" alt=\":)\" border=\"0\" />";
  // The smiley goes without a trace, but the blanks on both sides of it stay, hence two blanks in
  // the wanted text.
  TEnrContDisc m = Body("Salut " + smiley + " toi");
  EXPECT_EQ(Segments(m), (Segs{{1, "Salut  toi"}}));
  EXPECT_TRUE(m.Links.empty());
  EXPECT_TRUE(m.Images.empty());

  // This picture is replaced by its address, which becomes a link. The extension is matched
  // without regard to case, so .JPG also gives a picture record, labelled with the last part of
  // the address.
  m = Body("Vue <img src=\"http://x.test/a/Photo.JPG\" alt=\"\" /> ici");
  EXPECT_EQ(Segments(m), (Segs{{1, "Vue http://x.test/a/Photo.JPG ici"}}));
  EXPECT_EQ(LinkTexts(m), Strs{"http://x.test/a/Photo.JPG"});
  // Stops the test when the count is wrong, because the next lines index Images[0].
  ASSERT_EQ(m.Images.size(), 1u);
  EXPECT_EQ(m.Images[0].Kind, 0);
  EXPECT_EQ(m.Images[0].Url, "http://x.test/a/Photo.JPG");
  EXPECT_EQ(m.Images[0].Label, "Photo.JPG");

  // A picture that is not a ".jpg" is only a link.
  m = Body("<img src=\"http://x.test/b.png\" />");
  EXPECT_EQ(LinkTexts(m), Strs{"http://x.test/b.png"});
  EXPECT_TRUE(m.Images.empty());
}

TEST(BodyParser, Links) {
  struct Case {
    const char* name;
    std::string body;
    std::string text;
    Strs linkTexts;
    Strs urls;
    std::vector<std::pair<std::string, std::string>> images;  // url, label
  };
  // The label of a picture record depends on where the picture came from. For a .jpg address it is
  // the last part, such as big.jpg. For a picture enclosed in a link it is the link's address, and
  // the picture then needs no .jpg ending, as th.png shows. A link with an empty address takes its
  // visible text away with it, so b is missing from ac.
  const Case cases[] = {
      {"visible text",
       "Voir <a href=\"http://l.test/p\" target=\"_blank\">la page</a>.",
       "Voir la page.",
       {"la page"},
       {"http://l.test/p"},
       {}},
      {"empty visible text shows the address",
       "<a href=\"http://l.test/p\"></a>!",
       "http://l.test/p!",
       {"http://l.test/p"},
       {"http://l.test/p"},
       {}},
      {"link to a jpg",
       "<a href=\"http://l.test/big.jpg\">grande</a>",
       "grande",
       {"grande"},
       {"http://l.test/big.jpg"},
       {{"http://l.test/big.jpg", "big.jpg"}}},
      {"link enclosing a picture",
       "<a href=\"http://l.test/page\"><img src=\"http://l.test/th.png\" alt=\"\" /></a> fin",
       "http://l.test/page fin",
       {"http://l.test/page"},
       {"http://l.test/page"},
       {{"http://l.test/th.png", "http://l.test/page"}}},
      {"picture after the link is not enclosed",
       "<a href=\"http://l.test/p\">texte</a> puis <img src=\"http://x.test/b.jpg\" />",
       "texte puis http://x.test/b.jpg",
       {"texte", "http://x.test/b.jpg"},
       {"http://l.test/p", "http://x.test/b.jpg"},
       {{"http://x.test/b.jpg", "b.jpg"}}},
      {"empty address vanishes", "a<a href=\"\">b</a>c", "ac", {}, {}, {}},
      {"blanks after the opening marker",
       "<a href=\" http://l.test/p\">lien</a>!",
       "lien!",
       {"lien"},
       {"http://l.test/p"},
       {}},
      // A shown address that ends a tag's marker makes a new tag with what
      // follows: the first link's text goes with that tag.
      {"shown address joins the next quote into a picture whose address is empty",
       "<img src=\"<img src=\">\"\">w",
       "w",
       {},
       {},
       {}},
      {"shown address joins the next quote into a picture",
       "<img src=\"<img src=\">\"x.jpg\">w",
       "x.jpgw",
       {"x.jpg"},
       {"x.jpg"},
       {{"x.jpg", "x.jpg"}}},
      {"links whose texts go into the pictures after them, one after the other",
       "<a href=\"</a> <a href=\"><img src=\"\"</a>><img src=\"<a href=\"o\">\"</a>>",
       "",
       {},
       {},
       {}},
  };
  // In the case that ends in x.jpg, the first address runs up to the next quote and is itself an
  // opening marker lacking its quote. Once shown, it meets the quote that follows and forms a
  // complete picture tag around x.jpg. Replacing that tag leaves x.jpg and w, and the link
  // recorded for the first address has to go, so one link of five characters at 0 remains.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TEnrContDisc m = Body(c.body);
    // No body here contains a break or a division end, so one segment is wanted, even when all its
    // text vanished and it is empty.
    EXPECT_EQ(Segments(m), (Segs{{1, c.text}}));
    EXPECT_EQ(LinkTexts(m), c.linkTexts);
    Strs urls;
    for (const auto& l : m.Links) urls.push_back(l.Url);
    EXPECT_EQ(urls, c.urls);
    std::vector<std::pair<std::string, std::string>> images;
    for (const auto& i : m.Images) {
      EXPECT_EQ(i.Kind, 0);
      EXPECT_EQ(i.State, 0);
      images.emplace_back(i.Url, i.Label);
    }
    EXPECT_EQ(images, c.images);
  }
}

TEST(BodyParser, StartsStayOnTheirTextWhenTagsToTheLeftChange) {
  const std::string smiley = "<img src=\"" + kPref + "Smileys/default/wink.gif\" alt=\";)\" />";
  // Two links with a smiley between them.
  TEnrContDisc m =
      Body("<a href=\"http://a.test/\">un</a> " + smiley + " <a href=\"http://b.test/\">deux</a>");
  EXPECT_EQ(Segments(m), (Segs{{1, "un  deux"}}));
  EXPECT_EQ(LinkTexts(m), (Strs{"un", "deux"}));

  // A picture left of a link, replaced after the link was recorded.
  m = Body(
      "Ligne<br /><img src=\"http://x.test/c.jpg\" /> et <a href=\"http://l.test/\">lien</a> " +
      smiley + " <img src=\"http://x.test/d.png\" />");
  EXPECT_EQ(Segments(m),
            (Segs{{1, "Ligne"}, {1, "http://x.test/c.jpg et lien  http://x.test/d.png"}}));
  // Within a line the text links are recorded first and the pictures after them, so lien comes
  // before c.jpg although it stands to its right. Its start is set while the picture tag is still
  // in place and has to move when that tag shrinks to its address.
  EXPECT_EQ(LinkTexts(m), (Strs{"lien", "http://x.test/c.jpg", "http://x.test/d.png"}));
  // Ligne and its break take 7 characters. The c.jpg address has 19 and the word et with its two
  // blanks 4, which gives the other 23.
  EXPECT_EQ(m.Links[0].Start, 7 + 23);

  // Quotation lines count like the others.
  m = Body(
      "<div class=\"quoteheader\">Citation de: Paul</div><div class=\"quote\">a<br /><a "
      "href=\"http://q.test/\">q</a></div>"
      "<a href=\"http://r.test/\">r</a>");
  // The header shows as "Paul :" and takes 6 + 2 characters, the line a takes 1 + 2, so q starts
  // at 11. Its own line takes 3 more, which puts r at 14.
  EXPECT_EQ(LinkTexts(m), (Strs{"q", "r"}));
}

TEST(BodyParser, BrokenTags) {
  // A marker without closing quote or closing marker leaves what follows it.
  TEnrContDisc m = Body("avant <img src=\"abc");
  // The cut also takes what stands to the left: avant and the opening marker both go.
  EXPECT_EQ(Segments(m), (Segs{{1, "abc"}}));
  m = Body("avant <a href=\"http://l.test/\" sans fin");
  EXPECT_EQ(Segments(m), (Segs{{1, "http://l.test/\" sans fin"}}));
  EXPECT_TRUE(m.Links.empty());
  // A link whose text the cut took away goes with it; one to the right moves.
  m = Body(
      "<a href=\"http://l.test/\">lien</a> puis <img src=\"cass\xE9 <a "
      "href=\"http://m.test/\">m</a>");
  EXPECT_EQ(Segments(m), (Segs{{1, "cass\xE9 m"}}));
  // Both links are recorded before the broken picture is met. The cut removes 20 characters, 10 of
  // text and 10 of marker, so the link on lien is dropped and m moves from 26 to 6.
  EXPECT_EQ(LinkTexts(m), Strs{"m"});
  // Markers inside link texts, nested links: no hang, offsets inside the text.
  m = Body(
      "<a href=\"x\"</a>\"><a href=\"y</a>\">z</a><a href=\"u\"><img src=\"a.jpg\"><img "
      "src=\"b.jpg</a>\">");
  for (const auto& t : LinkTexts(m)) EXPECT_FALSE(t.empty());
}

TEST(BodyParser, Quotations) {
  // Leaves a link and a division open; each case closes both after the header text.
  const std::string head =
      "<div class=\"quoteheader\"><a href=\"" + kPref + "index.php?topic=1.msg2#msg2\">";
  struct Case {
    const char* name;
    std::string body;
    Segs want;
  };
  // Header lines end in a blank and a colon, with the date rewritten as day/month/year and a
  // midnight time left out: Hier at 00:00:00 gives 19/01/2008 alone. Without a date, just the
  // author is shown. If the date cannot be read, or the words "Citation de:" are lacking, no
  // header line appears, yet the quoted text still does. In the nested case the two headers follow
  // each other because no text lies between them to make a segment.
  const Case cases[] = {
      {"header, quoted lines, text after",
       head + "Citation de: Paul le d\xE9"
              "cembre 13, 2007, 14:23:45</a></div><div class=\"quote\">cit\xE9<br "
              "/>encore</div>apr\xE8s",
       {{0, "Paul le 13/12/2007 14:23:45 :"}, {0, "cit\xE9"}, {0, "encore"}, {1, "apr\xE8s"}}},
      {"relative date in the header",
       head + "Citation de: Paul le <strong>Hier</strong> &agrave; 00:00:00</a></div><div "
              "class=\"quote\">x</div>",
       {{0, "Paul le 19/01/2008 :"}, {0, "x"}}},
      {"header without date",
       head + "Citation de: Paul</a></div><div class=\"quote\">x</div>",
       {{0, "Paul :"}, {0, "x"}}},
      {"header with an unreadable date",
       head + "Citation de: Paul le 13 mars</a></div><div class=\"quote\">x</div>",
       {{0, "x"}}},
      {"header without its words",
       "avant " + head + "Paul le</a></div><div class=\"quote\">x</div>",
       {{1, "avant "}, {0, "x"}}},
      {"text before the quotation division is kept",
       "gard\xE9 <div class=\"quote\">x</div>y",
       {{1, "gard\xE9 "}, {0, "x"}, {1, "y"}}},
      {"nested",
       head +
           "Citation de: A le d\xE9"
           "cembre 1, 2007, 10:00:00</a></div><div class=\"quote\">" +
           head +
           "Citation de: B le d\xE9"
           "cembre 2, 2007, 11:00:00</a></div><div class=\"quote\">interne</div>externe</div>fin",
       {{0, "A le 01/12/2007 10:00:00 :"},
        {0, "B le 02/12/2007 11:00:00 :"},
        {0, "interne"},
        {0, "externe"},
        {1, "fin"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Segments(Body(c.body)), c.want);
  }
  // A picture in a quotation is a link without a picture record.
  TEnrContDisc m = Body("<div class=\"quote\"><img src=\"http://x.test/q.jpg\" /></div>");
  EXPECT_EQ(LinkTexts(m), Strs{"http://x.test/q.jpg"});
  EXPECT_TRUE(m.Images.empty());
}

// Where quotations open and close, one inside another or among other
// divisions, and what their headers show.
TEST(BodyParser, QuotationsEndAtTheirOwnDivisionEnd) {
  const std::string head =
      "<div class=\"quoteheader\"><a href=\"" + kPref + "index.php?topic=1.msg2#msg2\">";
  const std::string q = "<div class=\"quote\">";
  // The literal is split after the escape because a hex escape takes in every hex digit that
  // follows. In one piece, the c and e of cembre would become part of it and the value would no
  // longer fit a char.
  const std::string dec =
      " le d\xE9"
      "cembre 1, 2007, 10:00:00</a></div>";
  struct Case {
    const char* name;
    std::string body;
    Segs want;
  };
  // A division end closes the latest open division, quotation or not, so plain divisions have to
  // be counted too. With two other divisions inside a quotation, the first end belongs to the
  // centred one, the second to the plain one, and the third closes the quotation, so f is the
  // first text of kind 1. Each of these ends still splits the line, which is why c and e start
  // segments of their own. Surplus ends leave the depth at zero, and empty pieces between them
  // give no segment. An unclosed quotation runs to the end of the body.
  const Case cases[] = {
      {"outer text on both sides of the inner quotation",
       head + "Citation de: A" + dec + q + "avant<br />encore " + head + "Citation de: B" + dec +
           q + "interne</div>apr\xE8s<br />fin du A</div>moi",
       {{0, "A le 01/12/2007 10:00:00 :"},
        {0, "avant"},
        {0, "encore"},
        {0, "B le 01/12/2007 10:00:00 :"},
        {0, "interne"},
        {0, "apr\xE8s"},
        {0, "fin du A"},
        {1, "moi"}}},
      {"three deep, each level closed in turn",
       q + "un" + q + "deux" + q + "trois</div>deux bis</div>un bis</div>moi</div>encore moi",
       {{0, "un"},
        {0, "deux"},
        {0, "trois"},
        {0, "deux bis"},
        {0, "un bis"},
        {1, "moi"},
        {1, "encore moi"}}},
      {"inner quotation without header",
       q + "a " + q + "b</div>c</div>d",
       {{0, "a "}, {0, "b"}, {0, "c"}, {1, "d"}}},
      {"other divisions inside a quotation do not close it",
       q + "a<div align=\"center\">b</div>c<div>d</div>e</div>f",
       {{0, "a<div align=\"center\">b"}, {0, "c<div>d"}, {0, "e"}, {1, "f"}}},
      {"other divisions around a quotation",
       "<div style=\"x\">a" + q + "b</div>c</div>d",
       {{1, "<div style=\"x\">a"}, {0, "b"}, {1, "c"}, {1, "d"}}},
      {"a word that only starts like a division opens none",
       q + "a<divider>b</div>c",
       {{0, "a<divider>b"}, {1, "c"}}},
      {"more division ends than openings", q + "x</div></div></div>y", {{0, "x"}, {1, "y"}}},
      {"quotation never closed", "moi " + q + "x<br />y", {{1, "moi "}, {0, "x"}, {0, "y"}}},
      {"own text between two quotations, in front of the second marker",
       q + "x</div>Apr\xE8s" + q + "y</div>z",
       {{0, "x"}, {1, "Apr\xE8s"}, {0, "y"}, {1, "z"}}},
      {"text in front of an inner marker is quoted",
       q + "x</div>" + q + "y</div>dedans" + q + "z</div></div>fin",
       {{0, "x"}, {0, "y"}, {1, "dedans"}, {0, "z"}, {1, "fin"}}},
      {"header author loses its markup, a lone < stays",
       head + "Citation de: Paul <3</a></div>" + q + "x</div>",
       {{0, "Paul <3 :"}, {0, "x"}}},
      {"header author with markup before the date",
       head + "Citation de: <b>Paul</b>" + dec + q + "x</div>",
       {{0, "Paul le 01/12/2007 10:00:00 :"}, {0, "x"}}},
      {"header without link",
       "<div class=\"quoteheader\">Citation de: Jo</div>" + q + "x</div>",
       {{0, "Jo :"}, {0, "x"}}},
      {"header inside a quotation after quoted text",
       q + "a" + head + "Citation de: B</a></div>" + q + "b</div></div>c",
       {{0, "a"}, {0, "B :"}, {0, "b"}, {1, "c"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Segments(Body(c.body)), c.want);
  }
}

// Links and pictures on the lines the quotation markers cut or that changed
// kind: offsets still point at their visible text, and only ordinary text
// yields pictures from its ".jpg" links.
TEST(BodyParser, LinksAroundQuotationMarkers) {
  const std::string head =
      "<div class=\"quoteheader\"><a href=\"" + kPref + "index.php?topic=1.msg2#msg2\">";
  const std::string q = "<div class=\"quote\">";
  const std::string smiley = "<img src=\"" + kPref + "Smileys/default/wink.gif\" alt=\";)\" />";
  TEnrContDisc m =
      Body("Vu <a href=\"http://a.test/\">ici</a>" + q + head + "Citation de: Paul</a></div>" + q +
           "<img src=\"http://x.test/in.jpg\" /></div>" + smiley +
           " <a href=\"http://b.test/o.jpg\">hors</a>" +
           "</div><img src=\"http://x.test/moi.jpg\" /> <a href=\"http://c.test/\">fin</a>");
  EXPECT_EQ(Segments(m), (Segs{{1, "Vu ici"},
                               {0, "Paul :"},
                               {0, "http://x.test/in.jpg"},
                               {0, " hors"},
                               {1, "http://x.test/moi.jpg fin"}}));
  // These texts are read at 3, 16, 39, 67 and 45. "Vu ici" and "Paul :" take 8 characters each
  // with their breaks, so the address in the inner quotation begins at 16. The last two starts are
  // out of order because a line's pictures are recorded after its text links.
  EXPECT_EQ(LinkTexts(m),
            (Strs{"ici", "http://x.test/in.jpg", "hors", "fin", "http://x.test/moi.jpg"}));
  // The outer quotation's ".jpg" link is quoted now: no picture of its own.
  ASSERT_EQ(m.Images.size(), 1u);
  EXPECT_EQ(m.Images[0].Url, "http://x.test/moi.jpg");

  // Ordinary text kept in front of a marker, and the header whose markup
  // went: what follows counts from the shorter line.
  m = Body("<div class=\"quote\">x</div>Apr\xE8s <a href=\"http://d.test/p.jpg\">photo</a>" + q +
           "<a href=\"http://e.test/\">e</a></div>" + head + "Citation de: Jo</a></div>" + q +
           "<a href=\"http://f.test/\">f</a></div>");
  EXPECT_EQ(Segments(m), (Segs{{0, "x"}, {1, "Apr\xE8s photo"}, {0, "e"}, {0, "Jo :"}, {0, "f"}}));
  // The quoted x takes 3 characters, so photo starts at 3 + 6 = 9, e at 16 and f at 25. The header
  // counts 4 + 2 as shown, not the length of its markup.
  EXPECT_EQ(LinkTexts(m), (Strs{"photo", "e", "f"}));
  ASSERT_EQ(m.Images.size(), 1u);
  EXPECT_EQ(m.Images[0].Label, "p.jpg");
}

TEST(BodyParser, ReplaceFirstTagOneCallAtATime) {
  TEnrContDisc m;
  // Stands for text already stored. It takes 3 + 2 characters, so links in the next line count
  // from 5.
  AddSegment(m, 1, "abc");
  std::string line = "x <a href=\"http://l.test/\">l</a> <a href=\"http://k.test/\">k</a>";
  // While another link remains in the line the call returns an asterisk; the call that replaces
  // the last one returns its address, and a call that finds none returns an empty string. The line
  // is rewritten in place, so each call works on the result of the one before.
  EXPECT_EQ(ReplaceFirstTag(m, 1, line, TTagKind::Link, false, kPref), "*");
  EXPECT_EQ(line, "x l <a href=\"http://k.test/\">k</a>");
  EXPECT_EQ(ReplaceFirstTag(m, 1, line, TTagKind::Link, false, kPref), "http://k.test/");
  EXPECT_EQ(line, "x l k");
  EXPECT_EQ(ReplaceFirstTag(m, 1, line, TTagKind::Link, false, kPref), "");
  ASSERT_EQ(m.Links.size(), 2u);
  EXPECT_EQ(m.Links[0].Start, 5 + 2);
  EXPECT_EQ(m.Links[1].Start, 5 + 4);

  line = "a <img src=\"http://x.test/p.jpg\" alt=\"\" />";
  // With the flag set to true the address is still returned, but no link is recorded and the count
  // stays at 2.
  EXPECT_EQ(ReplaceFirstTag(m, 1, line, TTagKind::Picture, true, kPref), "http://x.test/p.jpg");
  EXPECT_EQ(m.Links.size(), 2u);

  RecordLink(m, 0, 3, "http://y.test/q.JPG", 4);
  // The position passed in counts within the current line; the 5 characters of the stored segment
  // are added to it.
  EXPECT_EQ(m.Links.back().Start, 5 + 3);
  EXPECT_TRUE(m.Images.empty());  // a quotation's .jpg link is no picture
  RecordLink(m, 1, 0, "q.jpg", 4);
  ASSERT_EQ(m.Images.size(), 1u);
  EXPECT_EQ(m.Images[0].Label, "q.jpg");
}

TEST(BodyParser, Attachments) {
  // ReadAttachment is given the index of the picture line and looks for the label on the line
  // below. The label lies between the non-breaking space and the link's closing marker and loses
  // its outer blanks. The last line here has no closing marker, so it yields no label and the
  // picture gets a numbered one.
  const TLines lines = LinesOf({
      test::AttachLine("http://f.test/a1"),
      test::LabelLine(" vue.jpg "),
      test::AttachLine("http://f.test/a2"),
      "\t\t<br />",
      "\t\t<img src=\"\" />",
      "",
      "\t\t<img src=\"http://f.test/a3\" />",
      "&nbsp;sans fin",
  });
  TEnrContDisc m;
  ReadAttachment(m, lines, 2);
  ReadAttachment(m, lines, 0);
  ReadAttachment(m, lines, 4);   // no address
  ReadAttachment(m, lines, 3);   // no picture
  ReadAttachment(m, lines, 99);  // beyond the end
  // A blank record counts like the others, so the next picture without a label is the fourth and
  // becomes Image 4.
  m.Images.push_back(TEnrImage{});
  ReadAttachment(m, lines, 6);
  ReadAttachment(m, lines, 2);
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& i : m.Images) got.emplace_back(i.Url, i.Label);
  EXPECT_EQ(got,
            (std::vector<std::pair<std::string, std::string>>{{"http://f.test/a2", "Image 1"},
                                                              {"http://f.test/a1", "vue.jpg"},
                                                              {"", ""},
                                                              {"http://f.test/a3", "Image 4"},
                                                              {"http://f.test/a2", "Image 5"}}));
  EXPECT_EQ(m.Images[0].Kind, 1);
}

TEST(BodyParser, LongLinesOfManyTags) {
  // Puts 40,000 tags into a single line. Rebuilding the whole line for each of them would show
  // here as a very long run.
  std::string body;
  for (int i = 0; i < 20000; ++i)
    body += "<a href=\"http://l.test/" + std::to_string(i) + "\">t</a><img src=\"" + kPref +
            "Smileys/s.gif\" />";
  TEnrContDisc m = Body(body);
  ASSERT_EQ(m.Texts.size(), 1u);
  // Compared as a boolean, so a failure does not print two strings of 20,000 characters.
  EXPECT_TRUE(m.Texts[0].Text == std::string(20000, 't'));
  ASSERT_EQ(m.Links.size(), 20000u);
  // Each link shows one t and the smileys vanish, so link i, counted from 0, starts at i.
  EXPECT_EQ(m.Links.back().Start, 19999);
}

}  // namespace
}  // namespace qfb
