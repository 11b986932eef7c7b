#include "forum/BodyParser.h"

#include <gtest/gtest.h>

#include "ForumPages.h"
#include "text/DateTime.h"

namespace qfb {
namespace {

using test::kPref;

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
  for (const auto& t : m.Texts) s += t.Text + "\r\n";
  return s;
}

// The visible text of each link, read back at its Start.
std::vector<std::string> LinkTexts(const TEnrContDisc& m) {
  const std::string shown = Shown(m);
  std::vector<std::string> out;
  for (const auto& l : m.Links) {
    EXPECT_GE(l.Start, 0);
    EXPECT_LE(static_cast<std::size_t>(l.Start) + l.Length, shown.size());
    out.push_back(shown.substr(static_cast<std::size_t>(l.Start), static_cast<std::size_t>(l.Length)));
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
  const Case cases[] = {
      {"no markup", "Bonjour  tout le monde", {{1, "Bonjour  tout le monde"}}},
      {"two breaks give an empty line", "a<br /><br />b", {{1, "a"}, {1, ""}, {1, "b"}}},
      {"break written with entities", "a&lt;br /&gt;b", {{1, "a"}, {1, "b"}}},
      {"other markup stays", "<b>gras</b> <span style=\"x\">et</span> <div class=\"x\">bloc",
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
  const std::string smiley = "<img src=\"" + kPref + "Smileys/default/smiley.gif\" alt=\":)\" border=\"0\" />";
  TEnrContDisc m = Body("Salut " + smiley + " toi");
  EXPECT_EQ(Segments(m), (Segs{{1, "Salut  toi"}}));
  EXPECT_TRUE(m.Links.empty());
  EXPECT_TRUE(m.Images.empty());

  m = Body("Vue <img src=\"http://x.test/a/Photo.JPG\" alt=\"\" /> ici");
  EXPECT_EQ(Segments(m), (Segs{{1, "Vue http://x.test/a/Photo.JPG ici"}}));
  EXPECT_EQ(LinkTexts(m), Strs{"http://x.test/a/Photo.JPG"});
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
  const Case cases[] = {
      {"visible text", "Voir <a href=\"http://l.test/p\" target=\"_blank\">la page</a>.", "Voir la page.",
       {"la page"}, {"http://l.test/p"}, {}},
      {"empty visible text shows the address", "<a href=\"http://l.test/p\"></a>!", "http://l.test/p!",
       {"http://l.test/p"}, {"http://l.test/p"}, {}},
      {"link to a jpg", "<a href=\"http://l.test/big.jpg\">grande</a>", "grande", {"grande"},
       {"http://l.test/big.jpg"}, {{"http://l.test/big.jpg", "big.jpg"}}},
      {"link enclosing a picture",
       "<a href=\"http://l.test/page\"><img src=\"http://l.test/th.png\" alt=\"\" /></a> fin",
       "http://l.test/page fin", {"http://l.test/page"}, {"http://l.test/page"},
       {{"http://l.test/th.png", "http://l.test/page"}}},
      {"picture after the link is not enclosed",
       "<a href=\"http://l.test/p\">texte</a> puis <img src=\"http://x.test/b.jpg\" />",
       "texte puis http://x.test/b.jpg", {"texte", "http://x.test/b.jpg"},
       {"http://l.test/p", "http://x.test/b.jpg"}, {{"http://x.test/b.jpg", "b.jpg"}}},
      {"empty address vanishes", "a<a href=\"\">b</a>c", "ac", {}, {}, {}},
      {"blanks after the opening marker", "<a href=\" http://l.test/p\">lien</a>!", "lien!", {"lien"},
       {"http://l.test/p"}, {}},
      // A shown address that ends a tag's marker makes a new tag with what
      // follows: the first link's text goes with that tag.
      {"shown address joins the next quote into a picture whose address is empty",
       "<img src=\"<img src=\">\"\">w", "w", {}, {}, {}},
      {"shown address joins the next quote into a picture", "<img src=\"<img src=\">\"x.jpg\">w", "x.jpgw",
       {"x.jpg"}, {"x.jpg"}, {{"x.jpg", "x.jpg"}}},
      {"links whose texts go into the pictures after them, one after the other",
       "<a href=\"</a> <a href=\"><img src=\"\"</a>><img src=\"<a href=\"o\">\"</a>>", "", {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TEnrContDisc m = Body(c.body);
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
  TEnrContDisc m = Body("<a href=\"http://a.test/\">un</a> " + smiley +
                        " <a href=\"http://b.test/\">deux</a>");
  EXPECT_EQ(Segments(m), (Segs{{1, "un  deux"}}));
  EXPECT_EQ(LinkTexts(m), (Strs{"un", "deux"}));

  // A picture left of a link, replaced after the link was recorded.
  m = Body("Ligne<br /><img src=\"http://x.test/c.jpg\" /> et <a href=\"http://l.test/\">lien</a> " + smiley +
           " <img src=\"http://x.test/d.png\" />");
  EXPECT_EQ(Segments(m), (Segs{{1, "Ligne"}, {1, "http://x.test/c.jpg et lien  http://x.test/d.png"}}));
  EXPECT_EQ(LinkTexts(m), (Strs{"lien", "http://x.test/c.jpg", "http://x.test/d.png"}));
  EXPECT_EQ(m.Links[0].Start, 7 + 23);

  // Quotation lines count like the others.
  m = Body("<div class=\"quoteheader\">Citation de: Paul</div><div class=\"quote\">a<br /><a href=\"http://q.test/\">q</a></div>"
           "<a href=\"http://r.test/\">r</a>");
  EXPECT_EQ(LinkTexts(m), (Strs{"q", "r"}));
}

TEST(BodyParser, BrokenTags) {
  // A marker without closing quote or closing marker leaves what follows it.
  TEnrContDisc m = Body("avant <img src=\"abc");
  EXPECT_EQ(Segments(m), (Segs{{1, "abc"}}));
  m = Body("avant <a href=\"http://l.test/\" sans fin");
  EXPECT_EQ(Segments(m), (Segs{{1, "http://l.test/\" sans fin"}}));
  EXPECT_TRUE(m.Links.empty());
  // A link whose text the cut took away goes with it; one to the right moves.
  m = Body("<a href=\"http://l.test/\">lien</a> puis <img src=\"cass\xE9 <a href=\"http://m.test/\">m</a>");
  EXPECT_EQ(Segments(m), (Segs{{1, "cass\xE9 m"}}));
  EXPECT_EQ(LinkTexts(m), Strs{"m"});
  // Markers inside link texts, nested links: no hang, offsets inside the text.
  m = Body("<a href=\"x\"</a>\"><a href=\"y</a>\">z</a><a href=\"u\"><img src=\"a.jpg\"><img src=\"b.jpg</a>\">");
  for (const auto& t : LinkTexts(m)) EXPECT_FALSE(t.empty());
}

TEST(BodyParser, Quotations) {
  const std::string head = "<div class=\"quoteheader\"><a href=\"" + kPref + "index.php?topic=1.msg2#msg2\">";
  struct Case {
    const char* name;
    std::string body;
    Segs want;
  };
  const Case cases[] = {
      {"header, quoted lines, text after",
       head + "Citation de: Paul le d\xE9" "cembre 13, 2007, 14:23:45</a></div><div class=\"quote\">cit\xE9<br />encore</div>apr\xE8s",
       {{0, "Paul le 13/12/2007 14:23:45 :"}, {0, "cit\xE9"}, {0, "encore"}, {1, "apr\xE8s"}}},
      {"relative date in the header",
       head + "Citation de: Paul le <strong>Hier</strong> &agrave; 00:00:00</a></div><div class=\"quote\">x</div>",
       {{0, "Paul le 19/01/2008 :"}, {0, "x"}}},
      {"header without date", head + "Citation de: Paul</a></div><div class=\"quote\">x</div>",
       {{0, "Paul</a> :"}, {0, "x"}}},
      {"header with an unreadable date", head + "Citation de: Paul le 13 mars</a></div><div class=\"quote\">x</div>",
       {{0, "x"}}},
      {"header without its words", "avant " + head + "Paul le</a></div><div class=\"quote\">x</div>",
       {{1, "avant "}, {0, "x"}}},
      {"text before the quotation division is dropped", "perdu <div class=\"quote\">x</div>y", {{0, "x"}, {1, "y"}}},
      {"nested",
       head + "Citation de: A le d\xE9" "cembre 1, 2007, 10:00:00</a></div><div class=\"quote\">" + head +
           "Citation de: B le d\xE9" "cembre 2, 2007, 11:00:00</a></div><div class=\"quote\">interne</div>externe</div>fin",
       {{0, "A le 01/12/2007 10:00:00 :"},
        {1, "<div class=\"quote\">"},
        {0, "B le 02/12/2007 11:00:00 :"},
        {0, "interne"},
        {1, "externe"},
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

TEST(BodyParser, ReplaceFirstTagOneCallAtATime) {
  TEnrContDisc m;
  AddSegment(m, 1, "abc");
  std::string line = "x <a href=\"http://l.test/\">l</a> <a href=\"http://k.test/\">k</a>";
  EXPECT_EQ(ReplaceFirstTag(m, 1, line, TTagKind::Link, false, kPref), "*");
  EXPECT_EQ(line, "x l <a href=\"http://k.test/\">k</a>");
  EXPECT_EQ(ReplaceFirstTag(m, 1, line, TTagKind::Link, false, kPref), "http://k.test/");
  EXPECT_EQ(line, "x l k");
  EXPECT_EQ(ReplaceFirstTag(m, 1, line, TTagKind::Link, false, kPref), "");
  ASSERT_EQ(m.Links.size(), 2u);
  EXPECT_EQ(m.Links[0].Start, 5 + 2);
  EXPECT_EQ(m.Links[1].Start, 5 + 4);

  line = "a <img src=\"http://x.test/p.jpg\" alt=\"\" />";
  EXPECT_EQ(ReplaceFirstTag(m, 1, line, TTagKind::Picture, true, kPref), "http://x.test/p.jpg");
  EXPECT_EQ(m.Links.size(), 2u);

  RecordLink(m, 0, 3, "http://y.test/q.JPG", 4);
  EXPECT_EQ(m.Links.back().Start, 5 + 3);
  EXPECT_TRUE(m.Images.empty());  // a quotation's .jpg link is no picture
  RecordLink(m, 1, 0, "q.jpg", 4);
  ASSERT_EQ(m.Images.size(), 1u);
  EXPECT_EQ(m.Images[0].Label, "q.jpg");
}

TEST(BodyParser, Attachments) {
  const TStringList lines{
      test::AttachLine("http://f.test/a1"), test::LabelLine(" vue.jpg "),
      test::AttachLine("http://f.test/a2"), "\t\t<br />",
      "\t\t<img src=\"\" />", "",
      "\t\t<img src=\"http://f.test/a3\" />", "&nbsp;sans fin",
  };
  TEnrContDisc m;
  ReadAttachment(m, lines, 2);
  ReadAttachment(m, lines, 0);
  ReadAttachment(m, lines, 4);   // no address
  ReadAttachment(m, lines, 3);   // no picture
  ReadAttachment(m, lines, 99);  // beyond the end
  m.Images.push_back(TEnrImage{});
  ReadAttachment(m, lines, 6);
  ReadAttachment(m, lines, 2);
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& i : m.Images) got.emplace_back(i.Url, i.Label);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"http://f.test/a2", "Image 1"},
                     {"http://f.test/a1", "vue.jpg"},
                     {"", ""},
                     {"http://f.test/a3", "Image 4"},
                     {"http://f.test/a2", "Image 5"}}));
  EXPECT_EQ(m.Images[0].Kind, 1);
}

TEST(BodyParser, LongLinesOfManyTags) {
  std::string body;
  for (int i = 0; i < 20000; ++i)
    body += "<a href=\"http://l.test/" + std::to_string(i) + "\">t</a><img src=\"" + kPref +
            "Smileys/s.gif\" />";
  TEnrContDisc m = Body(body);
  ASSERT_EQ(m.Texts.size(), 1u);
  EXPECT_TRUE(m.Texts[0].Text == std::string(20000, 't'));
  ASSERT_EQ(m.Links.size(), 20000u);
  EXPECT_EQ(m.Links.back().Start, 19999);
}

}  // namespace
}  // namespace qfb
