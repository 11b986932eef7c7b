// The shared steps of the scrapers and the choice of a scraper by entry.
#include <gtest/gtest.h>

#include <set>

#include "ScrapePages.h"
#include "bonus/ScrapeFrame.h"

using namespace qfb;
using namespace qfb::test;

namespace {

TEST(ScrapeFrameTest, AddResultGivesTheNodeImageAndSubItemsGoToTheLastRow) {
  TScrapeContext ctx;
  ctx.NodeImage = 11;
  ctx.AddSubItem("nowhere");  // no row yet: dropped
  ctx.AddResult("A", "http://a");
  ctx.AddResult("B", "http://b");
  ctx.AddSubItem("b1");
  ctx.AddSubItem("b2");
  ASSERT_EQ(ctx.Rows.size(), 2u);
  // The scraper does not pass an image: AddResult takes it from the context's NodeImage.
  EXPECT_EQ(ctx.Rows[0].Image, 11);
  EXPECT_TRUE(ctx.Rows[0].SubItems.empty());
  EXPECT_EQ(ctx.Rows[1].SubItems, (std::vector<std::string>{"b1", "b2"}));
  EXPECT_EQ(ctx.ResultUrls, (TStringList{"http://a", "http://b"}));
}

TEST(ScrapeFrameTest, AddLink) {
  // The line starts at the address, just after the opening quote. The address runs up to the quote
  // and bracket that close the tag, and the caption from there to the end text. In the second case
  // the address part still carries the target attribute, which addressStrip takes off before the
  // root is put in front.
  struct Case {
    const char* line;
    const char* end;
    const char* addressStrip;
    const char* captionStrip;
    bool added;
    const char* caption;
    const char* url;
  };
  const Case cases[] = {
      {"/x.html\">Nom &amp; fils</a>", "</a>", "", "", true, "Nom & fils", "http://h/x.html"},
      {"/a?b=1&amp;c=2\" target=\"pdf\">  Doc  </a>", "</a>", "\" target=\"pdf", "", true, "Doc",
       "http://h/a?b=1&c=2"},
      {"/n.html\">NEW - Titre</a>", "</a>", "", "NEW - ", true, "Titre", "http://h/n.html"},
      // The caption may be empty; the row is added all the same.
      {"/e.html\"></a>", "</a>", "", "", true, "", "http://h/e.html"},
      {"/x.html>Nom</a>", "</a>", "", "", false, "", ""},
      {"/x.html\">Nom</b>", "</a>", "", "", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TScrapeContext ctx;
    const std::string line = c.line;
    EXPECT_EQ(AddLink(ctx, "http://h", line, c.end, c.addressStrip, c.captionStrip), c.added);
    EXPECT_EQ(line, c.line);
    if (c.added) {
      EXPECT_EQ(RowsOf(ctx), (std::vector<TRow>{{c.caption, c.url, {}}}));
    } else {
      // A link that does not fit must leave both lists alone, or rows and addresses would no
      // longer match by index.
      EXPECT_TRUE(ctx.Rows.empty());
      EXPECT_TRUE(ctx.ResultUrls.empty());
    }
  }
}

TEST(ScrapeFrameTest, AddressSteps) {
  // The root ends at the first slash after the double one, and blanks are dropped. Without a
  // scheme the first slash counts: a leading slash gives an empty root, and "relative/x.html"
  // gives "relative".
  const std::pair<const char*, const char*> roots[] = {
      {"http://www.a.test/b/c.html?d=1/2", "http://www.a.test"},
      {"http://www.a.test", "http://www.a.test"},
      {"http:// www.a.test/b", "http://www.a.test"},
      {"https://www.a.test/b/c", "https://www.a.test"},
      {"/relative/x.html", ""},
      {"relative/x.html", "relative"},
      {"nothing", "nothing"},
      {"", ""},
  };
  for (const auto& [address, root] : roots) EXPECT_EQ(SiteRoot(address), root) << address;

  // Keeps the text up to and including the last slash; a text without a slash comes back whole.
  EXPECT_EQ(BaseFolder("http://h/a/b.php?x=1"), "http://h/a/");
  EXPECT_EQ(BaseFolder("http://h/"), "http://h/");
  EXPECT_EQ(BaseFolder("page.html"), "page.html");

  // One occurrence goes, so the second "bc" stays. An empty piece removes nothing.
  EXPECT_EQ(RemoveFirst("abcabc", "bc"), "aabc");
  EXPECT_EQ(RemoveFirst("abc", ""), "abc");
  EXPECT_EQ(RemoveFirst("abc", "x"), "abc");

  // The ending counts, in any case, and it includes the dot: ".pdf" alone passes, "pdf" does not.
  for (const char* pdf : {"http://h/a.pdf", "http://h/a.PDF", "x.Pdf", ".pdf"})
    EXPECT_TRUE(IsPdf(pdf)) << pdf;
  for (const char* other : {"http://h/a.pdf.html", "pdf", "", "http://h/apdf"})
    EXPECT_FALSE(IsPdf(other)) << other;
}

TEST(ScrapeFrameTest, DashDate) {
  // Day, month and year are taken by position, so the separator does not matter and text behind
  // the tenth character is ignored.
  EXPECT_EQ(DashDate("05.01.2008"), "2008-01-05");
  EXPECT_EQ(DashDate("31/12/2007</td>"), "2007-12-31");
  // Short texts give what they have, never more.
  EXPECT_EQ(DashDate("05.01"), "-01-05");
  EXPECT_EQ(DashDate(""), "--");
}

TEST(ScrapeFrameTest, FindPosAndPlainCopies) {
  // Positions count from 1, and 0 means not found. Starting at -1 shows that the call sets p in
  // both cases.
  int p = -1;
  EXPECT_TRUE(FindPos("b", "abcb", p));
  EXPECT_EQ(p, 2);
  EXPECT_FALSE(FindPos("x", "abc", p));
  EXPECT_EQ(p, 0);
  // An empty piece counts as not found, unlike std::string::find, which would report a match at
  // the start.
  EXPECT_FALSE(FindPos("", "abc", p));

  EXPECT_EQ(FirstChars("abc", 2), "ab");
  EXPECT_EQ(FirstChars("abc", 9), "abc");
  EXPECT_EQ(FirstChars("abc", 0), "");
  EXPECT_EQ(FirstChars("abc", -1), "");
  EXPECT_EQ(WithoutLast("abcdef", 2), "abcd");
  EXPECT_EQ(WithoutLast("abc", 3), "");
  EXPECT_EQ(WithoutLast("abc", 16), "");
  // A negative count gives an empty text, not the whole one.
  EXPECT_EQ(WithoutLast("abc", -1), "");
  // Start is counted from 1 and followed by a length. A start of 0 uses up one character of the
  // length before the text begins, so 0 and 2 give "a".
  EXPECT_EQ(CharsAt("abcdef", 2, 3), "bcd");
  EXPECT_EQ(CharsAt("abcdef", 5, 9), "ef");
  EXPECT_EQ(CharsAt("abc", 4, 1), "");
  EXPECT_EQ(CharsAt("abc", 0, 2), "a");
  EXPECT_TRUE(EndsWith("a</a>", "</a>"));
  EXPECT_TRUE(EndsWith("</a>", "</a>"));
  EXPECT_FALSE(EndsWith("/a>", "</a>"));
}

TEST(ScrapeFrameTest, JoinLinkTexts) {
  std::string r = "old";
  EXPECT_TRUE(JoinLinkTexts("De <a href=\"/1\">Un</a> et <a href=\"/2\">Deux</a>.", r));
  EXPECT_EQ(r, "Un, Deux");
  EXPECT_FALSE(JoinLinkTexts("Avec personne", r));
  // The result is cleared on failure too; the names of the call before must not stay in it.
  EXPECT_EQ(r, "");
  // A link text without its opening tag is still taken.
  EXPECT_TRUE(JoinLinkTexts("Seul</a>", r));
  EXPECT_EQ(r, "Seul");
  // The last link's opening tag without its end: nothing more.
  EXPECT_TRUE(JoinLinkTexts("<a href=\"/1\">Un</a>, <a href=\"/2\">Deux", r));
  EXPECT_EQ(r, "Un");
  // A link with an empty text counts as no link at all.
  EXPECT_FALSE(JoinLinkTexts("<a href=\"/1\"></a>", r));
}

TEST(ScrapeFrameTest, RunScraperDispatchesByEntry) {
  // Each page's rows come out through RunScraper under every entry that
  // shares its scraper.
  const std::vector<std::pair<TPage, std::vector<int>>> groups = {
      {MagazinePage(), {2}},
      {DPReviewPage(), {3}},
      {NikonPressPage(), {4}},
      {CanonPressPage(), {5}},
      {BrochuresPage(), {7}},
      {DealerPricesPage(), {8}},
      {SupportPage(), {10, 11, 12, 13}},
      {LensReviewsPage(), {16, 17, 18, 19, 20}},
      {LensMtfPage(), {22, 23, 24}},
      {ShopPage(), {27, 28, 29}},
      {NewsPage(), {32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43}},
      {FinancePage(), {45, 46, 47}},
      {WeatherCitiesPage(), {48}},
      {TvPage(), {50, 51}},
      {CinemaPage(), {53, 54}},
  };
  std::set<int> withScraper;
  for (const auto& [page, entries] : groups) {
    for (int entry : entries) {
      SCOPED_TRACE(std::string(page.Name) + " as entry " + std::to_string(entry));
      // Url and NodeText stay those of the page while the entry changes. That is why the lens page
      // gives the same rows for 16 to 20: its section follows the node text, not the number.
      TScrapeContext ctx = MakeContext(page);
      ctx.CurrentEntry = entry;
      EXPECT_TRUE(RunScraper(ctx));
      EXPECT_EQ(RowsOf(ctx), page.Rows);
      // Collects the entries that have a scraper, so the loop below can check the remaining
      // numbers without a second list.
      withScraper.insert(entry);
    }
  }
  // Folders and the rest have none: whatever the page, no row.
  for (int entry = -1; entry <= 55; ++entry) {
    if (withScraper.count(entry)) continue;
    // A wrongly chosen scraper might find nothing on one page and go unnoticed, so all the pages
    // are tried.
    for (const TPage& page : AllPages()) {
      TScrapeContext ctx = MakeContext(page);
      ctx.CurrentEntry = entry;
      EXPECT_FALSE(RunScraper(ctx)) << entry;
      EXPECT_TRUE(ctx.Rows.empty()) << entry;
    }
  }
}

// Whatever a page holds, a scraper stays inside the list and its strings:
// every line of every sample cut short at each length, from either end, and
// every sample cut after each line.
TEST(ScrapeFrameTest, CutPagesNeverReadOutside) {
  for (const TPage& page : AllPages()) {
    SCOPED_TRACE(page.Name);
    // Takes the page's address and entry but the given lines. The two lists must stay equally long
    // even when a scraper gives up halfway through a link.
    auto runOn = [&](const TStringList& lines) {
      TScrapeContext ctx = MakeContext(page);
      ctx.PageLines = lines;
      EXPECT_NO_THROW(RunScraper(ctx));
      EXPECT_EQ(ctx.Rows.size(), ctx.ResultUrls.size());
    };
    // Starts with no line at all and ends with the full page.
    for (std::size_t n = 0; n <= page.Lines.size(); ++n)
      runOn(TStringList(page.Lines.begin(), page.Lines.begin() + static_cast<long>(n)));
    for (std::size_t i = 0; i < page.Lines.size(); ++i) {
      const std::string& line = page.Lines[i];
      // For "abcdef" and k = 2 the line becomes "ab" and then "ef". The full length is left out,
      // as the uncut page has already run above.
      for (std::size_t k = 0; k < line.size(); ++k) {
        // Copied anew for every cut, so one line at a time is damaged and its neighbours, which
        // may hold a date or a name, stay whole.
        TStringList lines = page.Lines;
        lines[i] = line.substr(0, k);
        runOn(lines);
        lines[i] = line.substr(line.size() - k);
        runOn(lines);
      }
    }
  }
}

}  // namespace
