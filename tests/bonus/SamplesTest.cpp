// The local-mode sample pages go through the real scrapers: every Bonus page
// must list results when the program runs without a network.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "bonus/BonusCatalogue.h"
#include "bonus/Scrape.h"
#include "support/TempDir.h"
#include "text/FileRead.h"
#include "text/TextTools.h"

namespace qfb {
namespace {

// The samples are taken from the Local folder two levels above the test data, not from a copy, so
// an edit there shows up in these tests. The std::string comes first because two C strings cannot
// be added.
std::string LocalPath(const std::string& name) {
  return std::string(QFB_TEST_DATA) + "/../../Local/" + name;
}

// Gives the numbers of the entries whose offline file name is not empty. Folders drop out this
// way, and an entry that gains a page in the table gets its test without a change here.
std::vector<int> EntriesWithPage() {
  std::vector<int> entries;
  for (int n = 0; n < kBonusCount; ++n)
    if (*BonusOfflineFiles()[n] != '\0') entries.push_back(n);
  return entries;
}

// Runs the entry's scraper on its sample as the Bonus window does.
TScrapeContext ScrapeSample(int entry) {
  // The function returns a value, and the ASSERT macros of googletest work in void functions only,
  // so the checks in here are EXPECT and the run goes on after a failure. Callers have to check
  // the rows before they index them.
  TScrapeContext ctx;
  const std::string path = LocalPath(BonusOfflineFiles()[entry]);
  EXPECT_TRUE(ReadFileLines(path, ctx.PageLines)) << path;
  ctx.CurrentEntry = entry;
  // The default address is what the scraper builds full addresses from. For the TV entries it
  // still holds the day placeholder, which does not matter as long as their links start at the
  // site's root.
  ctx.Url = BonusDefaultUrl(entry);
  ctx.NodeText = BonusCatalogue()[entry].Label;
  ctx.NodeImage = BonusImage(entry);
  EXPECT_TRUE(RunScraper(ctx));
  return ctx;
}

TEST(BonusSamples, EveryFileIsThereInWindowsLineEnds) {
  // Both tables go into one list. Entries that share a page repeat its name, so that file is
  // simply checked again.
  std::vector<std::string> names(BonusOfflineFiles().begin(), BonusOfflineFiles().end());
  names.insert(names.end(), WeatherOfflineFiles().begin(), WeatherOfflineFiles().end());
  for (const std::string& name : names) {
    // Folders have an empty name in the table and no file to read.
    if (name.empty()) continue;
    SCOPED_TRACE(name);
    const std::string bytes = test::ReadAll(LocalPath(name));
    // An empty text would go through the loop below without a single check, hence the stop here.
    ASSERT_FALSE(bytes.empty());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\n') {
        // ASSERT ends the test at the first bare line feed; a file saved with the wrong line ends
        // would otherwise report one failure per line.
        ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at " << i;
      }
    }
    // Windows-1252, not UTF-8: no encoded accented letter (Ã followed by a
    // continuation byte).
    EXPECT_EQ(bytes.find("\xC3\xA9"), std::string::npos);
    // Windows-1252 writes this letter as the single byte E8, UTF-8 as C3 A8. Together with the
    // pair above it stands in for a search of all accented letters.
    EXPECT_EQ(bytes.find("\xC3\xA8"), std::string::npos);
  }
}

class BonusSampleEntry : public ::testing::TestWithParam<int> {};

TEST_P(BonusSampleEntry, ListsRowsWithCaptionAddressAndColumns) {
  const int entry = GetParam();
  TScrapeContext ctx = ScrapeSample(entry);
  ASSERT_GE(ctx.Rows.size(), 3u);
  // The loop below uses one index for both lists, so their sizes have to agree before it starts.
  ASSERT_EQ(ctx.ResultUrls.size(), ctx.Rows.size());
  // Count includes the caption column: a layout of 4 asks for three sub-items in a row. The
  // weather layout has 0, and taking 1 from that would turn into a huge number once stored as
  // std::size_t.
  const TEnrCol& layout = BonusColumnLayouts()[BonusCatalogue()[entry].ColumnLayout];
  // The weather columns fill only when a city is chosen.
  const std::size_t subItems = layout.Count > 0 ? layout.Count - 1 : 0;
  for (std::size_t r = 0; r < ctx.Rows.size(); ++r) {
    SCOPED_TRACE(r);
    const TBonusRow& row = ctx.Rows[r];
    EXPECT_FALSE(row.Caption.empty());
    EXPECT_EQ(row.Caption, Trim(row.Caption));
    // A "<" left in a caption or a column means that the text was cut in the wrong place and took
    // a piece of a tag with it.
    EXPECT_EQ(row.Caption.find('<'), std::string::npos) << row.Caption;
    EXPECT_EQ(row.Image, BonusImage(entry));
    EXPECT_EQ(ctx.ResultUrls[r].rfind("http://", 0), 0u) << ctx.ResultUrls[r];
    // A blank, quote or angle bracket would show that the address ran on into the rest of its tag.
    EXPECT_EQ(ctx.ResultUrls[r].find_first_of(" \"<>"), std::string::npos) << ctx.ResultUrls[r];
    ASSERT_EQ(row.SubItems.size(), subItems) << row.Caption;
    for (const std::string& sub : row.SubItems) {
      EXPECT_FALSE(sub.empty()) << row.Caption;
      EXPECT_EQ(sub.find('<'), std::string::npos) << sub;
    }
  }
}

// Names a test by entry number and label. The number keeps names unique, as googletest requires,
// and accented letters are dropped: entry 41 becomes "Entry41_Sant". The loop takes unsigned char
// because std::isalnum is undefined for negative values.
std::string EntryName(const ::testing::TestParamInfo<int>& info) {
  std::string name = "Entry" + std::to_string(info.param) + "_";
  for (unsigned char c : BonusCatalogue()[info.param].Label)
    if (std::isalnum(c) && c < 128) name += static_cast<char>(c);
  return name;
}

INSTANTIATE_TEST_SUITE_P(AllPages, BonusSampleEntry, ::testing::ValuesIn(EntriesWithPage()),
                         EntryName);

// One row per kind of page, read back in full: where the address comes from
// (the site's root, the page's folder, the page itself) and each column.
TEST(BonusSamples, FirstRowOfEachKind) {
  // The texts are those of the first row in each sample file, so a new first row in a sample needs
  // a change here too. \x80 is the euro sign in Windows-1252.
  const struct {
    int Entry;
    const char* Caption;
    const char* Address;
    std::vector<std::string> SubItems;
  } cases[] = {
      {2,
       "Salon de la Photo 2007 : les temps forts",
       "http://www.lumivore.fr/accueil/breves/salon-photo-2007.html",
       {}},
      {3,
       "Nikon annonce Capture NX 2",
       "http://www.dpreview.com/news/0711/07112801nikonnx2.asp",
       {"2007-11-28"}},
      {4,
       "Nikon pr\xE9sente le COOLPIX P60",
       "http://www.europe-nikon.com/press_room/news.html?locale=fr_FR&bandwidth=broad&id=6231",
       {"2007-11-28"}},
      {5,
       "Canon France ouvre son nouveau showroom parisien",
       "http://www.canon.fr/press_centre/press_releases/consumer/2007/cp_showroom_paris.asp",
       {"2007-11-29"}},
      {7,
       "Nikon D3",
       "http://imaging.nikon.com/global/products/brochure/pdf/d3_fr.pdf",
       {"Reflex professionnel FX - PDF, 4,2 Mo"}},
      {8,
       "Tarif reflex num\xE9riques",
       "http://www.nikon.fr/nikon_Spirit/revendeurs/tarif_reflex_nov2007.pdf",
       {}},
      {10,
       "Comment nettoyer le capteur d'image de mon reflex ?",
       "http://support.nikon-europe.com/cgi-bin/nikoneurope_fr.cfg/php/enduser/"
       "std_adp.php?p_faqid=10234&p_created=1196000000&p_sid=aBcD1234",
       {"2007-11-26"}},
      {17,
       "Nikkor AF-S 14-24mm f/2.8G ED",
       "http://www.photozone.de/8Reviews/"
       "156-nikkor-af-s-14-24mm-f-2-8g-ed-review-test-report",
       {}},
      {23, "Nikon AF Nikkor 20mm f/2.8D", "http://www.photodo.com/product_2200_p4.html", {"3.7"}},
      {27,
       "Nikon D40 + AF-S DX 18-55 II",
       "http://www.digit-photo.com/nikon-d40-af-s-dx-18-55-ii-aAR91943.html",
       {"449,00\x80"}},
      {32,
       "Conf\xE9rence d'Annapolis : Isra\xE9liens et Palestiniens s'engagent \xE0 n\xE9gocier",
       "http://fr.news.yahoo.com/le-point/20071128/"
       "tmo-conference-d-annapolis-israeliens-et-palestiniens-s-engagent-41e34b.html",
       {"mer. 28 nov. 2007, 19h05", "Le Point"}},
      {45,
       "Le CAC 40 termine en hausse de 1,2 %",
       "http://fr.finance.yahoo.com/050/20071128/bo-le-cac-40-termine-en-hausse-de-1-2.html",
       {"mer. 28 nov. 2007, 18h03", "Mieux Vivre Votre Argent"}},
      {48, "Abbeville", "http://fr.weather.yahoo.com/forecast/FRXX0001_c.html", {}},
      {50,
       "TF1",
       "http://www.programme-tv.net/programme/serie/420000-les-experts-manhattan/",
       {"20:50 : Les Experts : Manhattan"}},
      {53,
       "La Lumi\xE8re d'hiver",
       "http://www.allocine.fr/film/fichefilm_gen_cfilm=110003.html",
       {"Drame (1h52)", "Claire Moreau", "Julien Varenne, Sophie Marchal, Louis Berthier"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Entry);
    TScrapeContext ctx = ScrapeSample(c.Entry);
    // Index 0 is read next, so an empty result has to stop the test.
    ASSERT_FALSE(ctx.Rows.empty());
    EXPECT_EQ(ctx.Rows[0].Caption, c.Caption);
    EXPECT_EQ(ctx.ResultUrls[0], c.Address);
    // The whole list is compared, so number and order of the columns count as well; an empty list
    // demands a row without sub-items.
    EXPECT_EQ(ctx.Rows[0].SubItems, c.SubItems);
  }
}

TEST(BonusSamples, LensReviewSectionsBelongToTheirMaker) {
  // The five entries read the same sample file and differ by label. A scraper that started too
  // early or ran on into the next section would bring in a caption with another prefix.
  const struct {
    int Entry;
    const char* Prefix;
  } makers[] = {
      {16, "Canon "}, {17, "Nikkor "}, {18, "Zuiko "}, {19, "smc Pentax "}, {20, "Sony "}};
  for (const auto& m : makers) {
    SCOPED_TRACE(m.Entry);
    TScrapeContext ctx = ScrapeSample(m.Entry);
    ASSERT_GE(ctx.Rows.size(), 3u);
    for (const TBonusRow& row : ctx.Rows)
      EXPECT_EQ(row.Caption.rfind(m.Prefix, 0), 0u) << row.Caption;
  }
}

TEST(BonusSamples, CityPagesReadAllFiveDays) {
  for (const char* name : WeatherOfflineFiles()) {
    SCOPED_TRACE(name);
    TStringList lines;
    ASSERT_TRUE(ReadFileLines(LocalPath(name), lines));
    // A new array for each city, so a day that was not read cannot show the values of the city
    // before.
    std::array<TEnrTempsMinMax, 5> days;
    EXPECT_TRUE(ReadWeatherDays(lines, days));
    for (const TEnrTempsMinMax& day : days) {
      EXPECT_FALSE(day.Temps.empty());
      // \xB0 is the degree sign in Windows-1252; its place at the end shows that nothing of the
      // page's markup follows the number.
      EXPECT_EQ(RightChars(day.Min, 1), "\xB0");
      EXPECT_EQ(RightChars(day.Max, 1), "\xB0");
    }
  }
  // Both cities are in the list the weather page gives.
  TScrapeContext ctx = ScrapeSample(kBonusWeatherEntry);
  // The captions are copied out so that the two cities with an offline page can be searched for by
  // name, wherever they stand in the list.
  std::vector<std::string> cities;
  for (const TBonusRow& row : ctx.Rows) cities.push_back(row.Caption);
  EXPECT_NE(std::find(cities.begin(), cities.end(), "Abbeville"), cities.end());
  EXPECT_NE(std::find(cities.begin(), cities.end(), "Villeurbanne"), cities.end());
}

}  // namespace
}  // namespace qfb
