// Each scraper on a small page of its source: the rows it must give.
#include <gtest/gtest.h>

#include "ScrapePages.h"
#include "bonus/ScrapeFrame.h"

using namespace qfb;
using namespace qfb::test;

namespace {

// Runs page scrapers on small sample pages and compares the rows they give with the rows stored
// beside each sample. The first test pairs a scraper function with its page and hands both to
// Scrape, which returns the rows found. Later tests mostly take a copy of a sample, change its
// lines or node text to reach one edge case, and scrape again. Two tests call the readers of cite
// lines and finance details directly, with no page or context.
TEST(ScrapersTest, EachSampleGivesItsRows) {
  const std::pair<void (*)(TScrapeContext&), TPage> cases[] = {
      {ScrapeMagazine, MagazinePage()},
      {ScrapeDPReview, DPReviewPage()},
      {ScrapeNikonPress, NikonPressPage()},
      {ScrapeCanonPress, CanonPressPage()},
      {ScrapeBrochures, BrochuresPage()},
      {ScrapeDealerPrices, DealerPricesPage()},
      {ScrapeSupport, SupportPage()},
      {ScrapeLensReviews, LensReviewsPage()},
      {ScrapeLensMtf, LensMtfPage()},
      {ScrapeShop, ShopPage()},
      {ScrapeNews, NewsPage()},
      {ScrapeFinance, FinancePage()},
      {ScrapeWeatherCities, WeatherCitiesPage()},
      {ScrapeTvTonight, TvPage()},
      {ScrapeCinema, CinemaPage()},
  };
  for (const auto& [scraper, page] : cases) {
    SCOPED_TRACE(page.Name);
    EXPECT_EQ(Scrape(scraper, page), page.Rows);
  }
}

TEST(ScrapersTest, RowsCarryTheNodeImage) {
  TScrapeContext ctx = MakeContext(CinemaPage());
  ctx.NodeImage = 15;
  ScrapeCinema(ctx);
  // With no rows the loop below would check nothing and the test would still pass.
  ASSERT_FALSE(ctx.Rows.empty());
  for (const auto& row : ctx.Rows) EXPECT_EQ(row.Image, 15);
}

TEST(ScrapersTest, LensReviewsReadOnlyTheSelectedMakersSection) {
  TPage page = LensReviewsPage();
  // The last section before the digital-body one ends at it.
  page.NodeText = "Nikon";
  EXPECT_EQ(Scrape(ScrapeLensReviews, page),
            (std::vector<TRow>{{"AF-S 50mm", kPhotoZoneFolder + "lenses/afs50.htm", {}}}));
  // A maker without an anchor: nothing at all.
  page.NodeText = "Sony";
  EXPECT_TRUE(Scrape(ScrapeLensReviews, page).empty());
  // The anchor is the node's text in lower case.
  page.NodeText = "CANON";
  EXPECT_EQ(Scrape(ScrapeLensReviews, page).size(), 2u);
}

TEST(ScrapersTest, NikonPressLinkNearTheTopHasNoDate) {
  const std::string link =
      "<a href=\"/press_room/news.html?locale=fr_FR&amp;bandwidth=broad&amp;id=5\">Cinq</a>";
  TPage page = NikonPressPage();
  for (std::size_t at : {0u, 1u, 2u}) {
    page.Lines = {"05.01.2008", "06.01.2008", "07.01.2008"};
    page.Lines[at] = link;
    const auto rows = Scrape(ScrapeNikonPress, page);
    ASSERT_EQ(rows.size(), 1u) << at;
    EXPECT_EQ(rows[0].SubItems,
              at < 2 ? std::vector<std::string>{} : std::vector<std::string>{"2008-01-05"})
        << at;
  }
}

TEST(ScrapersTest, HeadlinesOnTheLastLineKeepTheirRow) {
  TPage news = NewsPage();
  // The headline is both the first and the last line, so the scan may not depend on a line after
  // it.
  news.Lines = {"<h2><a href=\"/a.html\">Dernier</a></h2>"};
  EXPECT_EQ(Scrape(ScrapeNews, news),
            (std::vector<TRow>{{"Dernier", "http://fr.news.yahoo.test/a.html", {}}}));

  // The other end of scan marker, anywhere in its line.
  news.Lines = {"x <h3 class=\"sectHdr\">Archive</h3>", "<h2><a href=\"/a.html\">A</a></h2>"};
  // The marker stands before the headline, so the scan has ended by the time the link would be
  // read.
  EXPECT_TRUE(Scrape(ScrapeNews, news).empty());

  TPage finance = FinancePage();
  finance.Lines = {"<a href=\"/f.html\" style=\"font-family:arial; font-size:11px;\">Fin</a><br>"};
  EXPECT_EQ(Scrape(ScrapeFinance, finance),
            (std::vector<TRow>{{"Fin", "http://fr.finance.yahoo.test/f.html", {}}}));
}

TEST(ScrapersTest, CanonPressNeedsTheLinkTwoLinesBelow) {
  TPage page = CanonPressPage();
  // Cuts the page to its first two lines, which leaves the headline's link out of reach: no
  // partial row may be given, and nothing may be read past the end.
  page.Lines = {page.Lines[0], page.Lines[1]};
  EXPECT_TRUE(Scrape(ScrapeCanonPress, page).empty());
}

TEST(ScrapersTest, CiteLine) {
  std::string source = "s", date = "d";
  // The number is the length of the closing tags after the date: "</span></cite>" has 14
  // characters, and the "</li>" of the next call makes it 19. Taking 14 off "10h20</span></cite>"
  // leaves "10h20".
  EXPECT_TRUE(ReadCiteLine("<cite>AFP &#45; <span>10h20</span></cite>", 14, source, date));
  EXPECT_EQ(source, "AFP");
  EXPECT_EQ(date, "10h20");
  EXPECT_TRUE(
      ReadCiteLine("x</a> <cite>AP &#45; <span>11h00</span></cite></li>", 19, source, date));
  EXPECT_EQ(date, "11h00");
  // Each marker is needed.
  for (const char* bad : {"AFP &#45; <span>10h20</span></cite>",
                          "<cite>AFP - <span>10h20</span></cite>", "<cite>AFP &#45; 10h20"})
    EXPECT_FALSE(ReadCiteLine(bad, 14, source, date)) << bad;
  // A date shorter than the closing tags it is said to have gives an empty date.
  EXPECT_TRUE(ReadCiteLine("<cite>AFP &#45; <span>1", 14, source, date));
  EXPECT_EQ(date, "");
}

TEST(ScrapersTest, FinanceDetailsLaterLinesWinAndBothAreNeeded) {
  const TStringList lines = {
      "headline",    "<b>Un</b></font>",   "x\">&nbsp;-&nbsp;05/01/2008</font><br><p>",
      "Deux</font>", "</td></tr></table>", "<b>Trois</b></font>",
  };
  std::string source, date;
  // The index is that of the headline, and reading starts on the line after it. From 0 the source
  // is first "Un", then "Deux"; the end of the table stops the scan, so "Trois" is not reached.
  EXPECT_TRUE(ReadFinanceDetails(lines, 0, source, date));
  EXPECT_EQ(source, "Deux");
  EXPECT_EQ(date, "05/01/2008");
  // From line 2 on there is no date before the table ends.
  EXPECT_FALSE(ReadFinanceDetails(lines, 2, source, date));
  EXPECT_EQ(source, "Deux");
  EXPECT_EQ(date, "");
  EXPECT_FALSE(ReadFinanceDetails(lines, 5, source, date));
}

TEST(ScrapersTest, TvChannelPendingUntilItsFirstProgramme) {
  TPage page = TvPage();
  // A heading too short for its closing tag leaves no channel: the next one counts.
  page.Lines = {
      "<h3 class=\"key\">Programme TV de </h3>",
      "<a id=\"block-programme-1\" href=\"/p/1.html\" class=\"p\">[Film] 20:50 : Lost </",
      "<h3 class=\"key\">Programme TV de Arte</h3>",
      // Not a full programme: the channel stays pending.
      "<a id=\"block-programme-2\" href=\"/p/2.html\" class=\"p\">20:45 Sans crochet </",
      "<a id=\"block-programme-3\" href=\"/p/3.html\" class=\"p\">[Doc] 21:40 : Suite </",
  };
  // The first programme comes while no channel is known and gives no row. "Arte" then waits past
  // the programme without a bracketed kind and is used by the third, whose "[Doc]" is left out of
  // the sub-item.
  EXPECT_EQ(Scrape(ScrapeTvTonight, page),
            (std::vector<TRow>{{"Arte", "http://www.tv.test/p/3.html", {"21:40 : Suite"}}}));
}

TEST(ScrapersTest, CinemaFilmFolderRule) {
  TPage page = CinemaPage();
  const std::string rest =
      "\">T</a></h2><h5>G (1h)</h5><h4><a href=\"/d\">D</a><br /><a href=\"/a\">A</a></h4>";
  const std::pair<const char*, const char*> cases[] = {
      {"/x/1.html", "http://www.cine.test/x/1.html"},
      {"f2.html", "http://www.cine.test/film/f2.html"},
      {"", "http://www.cine.test/film/"},
  };
  // A link that starts with a slash is joined to the host, another one to the film folder. The
  // empty link gives the folder alone, so its first character may not be taken for granted.
  for (const auto& [link, url] : cases) {
    page.Lines = {"<h2><a class=\"link1\" href=\"" + std::string(link) + rest};
    EXPECT_EQ(Scrape(ScrapeCinema, page), (std::vector<TRow>{{"T", url, {"G (1h)", "D", "A"}}}))
        << link;
  }
}

}  // namespace
