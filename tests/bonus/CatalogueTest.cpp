/*
 * Checks the Bonus entries from their fixed tables to their stored addresses: tree, labels and
 * offline files first, then the date put into an address, loading and storing through an ini file,
 * and the wrapping of hint texts. The catalogue is one table shared by the whole run, and some
 * tests change its Url fields in place. The fixture therefore puts the defaults back on both sides
 * of a test, with BonusDefaultUrl as the reference. The plain TEST cases work on arguments and
 * leave the table alone.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bonus/BonusCatalogue.h"
#include "settings/BigIniFile.h"
#include "support/TempDir.h"
#include "text/TextTools.h"

namespace qfb {
namespace {

using test::ReadAll;
using test::TempDir;
using test::WriteAll;

// The catalogue lives for the whole run: every test starts and ends on the
// default addresses.
class BonusCatalogueTest : public ::testing::Test {
 protected:
  // Resetting before as well as after keeps a test independent of changes made to the table
  // outside this fixture.
  void SetUp() override { ResetUrls(); }
  void TearDown() override { ResetUrls(); }
  static void ResetUrls() {
    // Url is the one field put back. A test that changed another field would have to restore it
    // itself.
    for (int n = 0; n < kBonusCount; ++n) BonusCatalogue()[n].Url = BonusDefaultUrl(n);
  }
  std::string IniWith(const std::string& text) {
    std::string path = dir_.file("QFB.ini");
    WriteAll(path, text);
    return path;
  }
  TempDir dir_;
};

// Looks at the default address, not the current one, so an entry still counts as a folder after an
// ini file has given it an address.
bool IsFolder(int n) { return BonusDefaultUrl(n).empty(); }

TEST_F(BonusCatalogueTest, TreeShapeAndTables) {
  const auto& cat = BonusCatalogue();
  int folders = 0;
  for (int n = 0; n < kBonusCount; ++n) {
    SCOPED_TRACE(n);
    int parent = BonusParent(n);
    EXPECT_LT(parent, n);  // every parent precedes its child
    // -1 stands for no parent. Together with the bound above, entry 0 can have no other value.
    EXPECT_GE(parent, -1);
    if (parent >= 0) {
      EXPECT_TRUE(IsFolder(parent));
    }
    EXPECT_FALSE(cat[n].Label.empty());
    EXPECT_GE(BonusImage(n), 1);
    EXPECT_LT(BonusImage(n), 16);
    EXPECT_LT(cat[n].ColumnLayout, kBonusLayoutCount);
    // The table holds C strings; the copy into a std::string makes the comparisons below go by
    // content and not by pointer.
    const std::string offline = BonusOfflineFiles()[n];
    if (IsFolder(n)) {
      ++folders;
      EXPECT_EQ(cat[n].ColumnLayout, 0);
      EXPECT_EQ(offline, "");
    } else {
      // rfind from position 0 can match at the very start and nowhere else, so a result of 0 means
      // "begins with".
      EXPECT_EQ(cat[n].Url.rfind("http://", 0), 0u) << cat[n].Url;
      EXPECT_EQ(offline.rfind("Loc_Bonus ", 0), 0u) << offline;
      EXPECT_EQ(RightChars(offline, 4), ".htm");
    }
  }
  EXPECT_EQ(folders, 14);
  EXPECT_EQ(BonusParent(0), -1);
  EXPECT_EQ(BonusParent(30), -1);
  EXPECT_EQ(cat[kBonusWeatherEntry].ColumnLayout, 5);
}

TEST_F(BonusCatalogueTest, LabelsAreWindows1252) {
  const auto& cat = BonusCatalogue();
  // The literal is cut after \xE9 because a hex escape swallows the hex digits that follow: the f
  // of "flex" would become part of the number. The b and the a further down need the same cut,
  // while letters such as r or t do not.
  EXPECT_EQ(cat[27].Label,
            "R\xE9"
            "flex num\xE9riques");
  EXPECT_EQ(cat[31].Label, "Yahoo, actualit\xE9");
  EXPECT_EQ(cat[41].Label, "Sant\xE9");
  EXPECT_EQ(cat[48].Label, "Yahoo, m\xE9t\xE9o");
  EXPECT_EQ(cat[51].Label,
            "C\xE2"
            "ble, Satellite");
  EXPECT_EQ(cat[52].Label, "Cin\xE9ma");
  EXPECT_EQ(cat[54].Label, "Encore \xE0 l'affiche");
  EXPECT_EQ(std::string(BonusColumnLayouts()[0].Captions[0]), "El\xE9ment");
  EXPECT_EQ(std::string(BonusColumnLayouts()[6].Captions[0]), "Cha\xEEne");
  EXPECT_EQ(std::string(BonusColumnLayouts()[7].Captions[2]),
            "R\xE9"
            "alisateur(s)");
  // Layout 5 is the one the weather entry uses; its count of 0 is a special case for code that
  // subtracts the caption column.
  EXPECT_EQ(BonusColumnLayouts()[5].Count, 0);
  EXPECT_EQ(BonusColumnLayouts()[7].Count, 4);
}

TEST_F(BonusCatalogueTest, LensReviewEntriesShareOnePage) {
  const auto& cat = BonusCatalogue();
  std::set<std::string> labels;
  for (int n = 16; n <= 20; ++n) {
    // The five entries differ by label alone, so the label has to tell the scraper which section
    // of the common page to read.
    EXPECT_EQ(cat[n].Url, cat[16].Url);
    EXPECT_STREQ(BonusOfflineFiles()[n], BonusOfflineFiles()[16]);
    EXPECT_EQ(BonusParent(n), 15);
    labels.insert(cat[n].Label);
  }
  // Five inserts giving these five names also shows that no label occurs twice.
  EXPECT_EQ(labels, (std::set<std::string>{"Canon", "Nikon", "Olympus", "Pentax", "Sony"}));
  // No other entry uses that page or file.
  for (int n = 0; n < kBonusCount; ++n) {
    if (n >= 16 && n <= 20) continue;
    EXPECT_NE(cat[n].Url, cat[16].Url) << n;
    EXPECT_STRNE(BonusOfflineFiles()[n], BonusOfflineFiles()[16]) << n;
  }
}

TEST_F(BonusCatalogueTest, SupportAddressesCarryTheirCategoryTwice) {
  const struct {
    int Entry;
    const char* Category;
  } cases[] = {{10, "241"}, {11, "649"}, {12, "648"}, {13, "650"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Entry);
    const std::string& url = BonusCatalogue()[c.Entry].Url;
    // More than 500 characters also means at least four lines of 160, which the wrapping test on
    // entry 10 relies on.
    EXPECT_GT(url.size(), 500u);
    EXPECT_NE(url.find("/cgi-bin/nikoneurope_fr.cfg/php/enduser/std_alp.php?p_sid="),
              std::string::npos);
    // For entry 10 this looks for "&p_cats=241&p_pv=&p_cv=1.241&p_search_type=": the second copy
    // of the number has "1." before it.
    EXPECT_NE(url.find(std::string("&p_cats=") + c.Category + "&p_pv=&p_cv=1." + c.Category +
                       "&p_search_type="),
              std::string::npos);
    // The 24 is the length of the expected text and has to change with it; the same goes for the
    // 22 and 29 of the TV addresses below.
    EXPECT_EQ(RightChars(url, 24), "&p_page_=1&p_nav=#tabtop");
  }
}

TEST_F(BonusCatalogueTest, TvAddressesKeepTheDayPlaceholder) {
  EXPECT_EQ(RightChars(BonusCatalogue()[50].Url, 22), "/%D/tnt/ma-soiree.html");
  EXPECT_EQ(RightChars(BonusCatalogue()[51].Url, 29), "/%D/cable-adsl/ma-soiree.html");
}

TEST(BonusPageUrl, OnlyTheTvEntriesGetTheDateOnce) {
  TDateTime day = 0;
  EncodeDate(2026, 3, 7, day);
  // 7 March 2026 becomes 07032026. The first placeholder is replaced and the second stays, which
  // shows that the replacement happens once.
  EXPECT_EQ(BonusPageUrl(50, "http://tv/%D/tnt/%D", day), "http://tv/07032026/tnt/%D");
  EXPECT_EQ(BonusPageUrl(51, "http://tv/soir.html", day), "http://tv/soir.html");
  // Entry 32 is not a TV entry, so its text comes back with the placeholder untouched.
  EXPECT_EQ(BonusPageUrl(32, "http://x/%D", day), "http://x/%D");
  // The TV entries are the two whose default addresses hold the day.
  for (int entry = 0; entry < kBonusCount; ++entry)
    EXPECT_EQ(IsBonusTvEntry(entry), BonusDefaultUrl(entry).find("%D") != std::string::npos)
        << entry;
  // Day and month on two digits, the year on four, each day its own page.
  EncodeDate(1999, 12, 31, day);
  EXPECT_EQ(BonusPageUrl(kBonusTvCableEntry, "%D", day), "31121999");
  // Adding 1 to a TDateTime moves it by one day, here from 31 December 1999 over the year's end to
  // 1 January 2000. The letters on both sides show that nothing around the placeholder is lost.
  EXPECT_EQ(BonusPageUrl(kBonusTvTntEntry, "a%Db", day + 1), "a01012000b");
  // The placeholder is case-sensitive: a small d is left as text.
  EXPECT_EQ(BonusPageUrl(kBonusTvTntEntry, "%d", day), "%d");
}

TEST_F(BonusCatalogueTest, WeatherOfflineFiles) {
  EXPECT_STREQ(WeatherOfflineFiles()[0], "Loc_Bonus VP Me Abbeville.htm");
  EXPECT_STREQ(WeatherOfflineFiles()[1], "Loc_Bonus VP Me Villeurbanne.htm");
}

TEST_F(BonusCatalogueTest, LoadTakesStoredValuesEmptyOrForFolders) {
  // The same key under GENERAL is a decoy that must not be read, and the section in small letters
  // shows that its name is matched without regard to case.
  TBigIniFile ini(
      IniWith("[GENERAL]\r\ncURL32=http://elsewhere/x\r\n"
              "[bonus]\r\ncURL32=\r\ncURL1=http://example.org/folder\r\ncURL3=http://a/?b=c\r\n"));
  LoadBonusAddresses(ini);
  const auto& cat = BonusCatalogue();
  EXPECT_EQ(cat[32].Url, "");                          // present and empty: no address
  EXPECT_EQ(cat[1].Url, "http://example.org/folder");  // a folder may be given one
  EXPECT_EQ(cat[3].Url, "http://a/?b=c");
  for (int n = 0; n < kBonusCount; ++n)
    if (n != 1 && n != 3 && n != 32) {
      EXPECT_EQ(cat[n].Url, BonusDefaultUrl(n)) << n;
    }
}

TEST_F(BonusCatalogueTest, LoadWithoutSectionKeepsCurrentAddresses) {
  // An address that differs from the default is needed here: with the default in place, keeping
  // the current value and resetting it would look the same.
  BonusCatalogue()[33].Url = "http://typed.example/";  // typed, not confirmed
  TBigIniFile ini(IniWith("[GENERAL]\r\nnNumForum=3\r\n"));
  LoadBonusAddresses(ini);
  EXPECT_EQ(BonusCatalogue()[33].Url, "http://typed.example/");
  for (int n = 0; n < kBonusCount; ++n)
    if (n != 33) {
      EXPECT_EQ(BonusCatalogue()[n].Url, BonusDefaultUrl(n)) << n;
    }
}

TEST_F(BonusCatalogueTest, StoreWritesEveryKeyInOrder) {
  std::string path = IniWith("[GENERAL]\r\nnNumForum=3\r\n[BONUS]\r\ncURL5=old\r\n");
  BonusCatalogue()[5].Url = "http://new.example/";
  {
    // The inner block ends the ini object's life before the file is read back, and UpdateFile is
    // the explicit write.
    TBigIniFile ini(path);
    ini.AutoSave = false;
    StoreBonusAddresses(ini);
    ini.UpdateFile();
  }
  // cURL5 already stood in the section, so it keeps its place and gets the new value. The other
  // keys follow it in rising order, which is why the loop skips 5.
  std::string expected = "[GENERAL]\r\nnNumForum=3\r\n[BONUS]\r\ncURL5=http://new.example/\r\n";
  for (int n = 0; n < kBonusCount; ++n) {
    if (n == 5) continue;
    expected += "cURL" + std::to_string(n) + "=" + BonusDefaultUrl(n) + "\r\n";
  }
  EXPECT_EQ(ReadAll(path), expected);

  // What was stored reads back as it was.
  for (int n = 0; n < kBonusCount; ++n) BonusCatalogue()[n].Url = "x";
  // The table was filled with "x" just before, so an address that Load failed to set cannot pass
  // for a stored one.
  TBigIniFile again(path);
  LoadBonusAddresses(again);
  EXPECT_EQ(BonusCatalogue()[5].Url, "http://new.example/");
  for (int n = 0; n < kBonusCount; ++n)
    if (n != 5) {
      EXPECT_EQ(BonusCatalogue()[n].Url, BonusDefaultUrl(n)) << n;
    }
}

TEST_F(BonusCatalogueTest, StoreIntoEmptyFileWritesFoldersEmpty) {
  std::string path = dir_.file("new.ini");
  {
    TBigIniFile ini(path);
    ini.AutoSave = false;
    StoreBonusAddresses(ini);
    ini.UpdateFile();
  }
  TStringList lines = SplitLines(ReadAll(path));
  // One line for the section and one for each entry; the last line end must not give an extra
  // empty line.
  ASSERT_EQ(lines.size(), 1u + kBonusCount);
  EXPECT_EQ(lines[0], "[BONUS]");
  for (int n = 0; n < kBonusCount; ++n) {
    std::string key = "cURL" + std::to_string(n) + "=";
    EXPECT_EQ(lines[n + 1], key + BonusDefaultUrl(n));
    if (IsFolder(n)) {
      EXPECT_EQ(lines[n + 1], key);
    }
  }
}

TEST(WrapHintText, CutsIntoLinesOf160) {
  const std::string a160(160, 'a');
  const std::string b160(160, 'b');
  const std::string c160(160, 'c');
  // A text of up to 160 characters comes back unchanged, even with blanks or a line end behind it.
  // A longer one is cut every 160 characters and then loses its trailing blanks: 158 letters and 5
  // blanks make 163, so a break is due, but the blanks go and the break goes with them.
  const struct {
    const char* Name;
    std::string Text;
    std::string Expected;
  } cases[] = {
      {"empty", "", ""},
      {"exactly 160", a160, a160},
      {"short with trailing blanks kept", "abc  \r\n", "abc  \r\n"},
      {"161", a160 + "b", a160 + "\r\nb"},
      {"500", a160 + b160 + c160 + std::string(20, 'd'),
       a160 + "\r\n" + b160 + "\r\n" + c160 + "\r\n" + std::string(20, 'd')},
      {"320 ends without a break", a160 + b160, a160 + "\r\n" + b160},
      {"trailing blanks go", std::string(158, 'a') + "     ", std::string(158, 'a')},
      {"trailing blanks of the last piece go", a160 + "xy  \t ", a160 + "\r\nxy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(WrapHintText(c.Text), c.Expected);
  }
}

TEST(WrapHintText, SupportAddressGivesFullLinesAndAShorterLast) {
  const std::string& url = BonusDefaultUrl(10);
  TStringList lines;
  SplitList(lines, WrapHintText(url), "\r\n");
  ASSERT_GE(lines.size(), 4u);
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i + 1 < lines.size()) {
      EXPECT_EQ(lines[i].size(), 160u) << i;
    }
    // Joining the pieces must give the address again, so the cut may neither drop nor add a
    // character.
    joined += lines[i];
  }
  // This holds because the length of the address is not a multiple of 160. A new default address
  // of, say, 640 characters would end on a full line.
  EXPECT_LT(lines.back().size(), 160u);
  EXPECT_FALSE(lines.back().empty());
  EXPECT_EQ(joined, url);
}

TEST(BonusHintText, TitleInBoldThenWrappedBody) {
  EXPECT_EQ(BonusHintText("Canon", "http://x/"), "<SG>Canon</SG/>\r\nhttp://x/");
  // Without a body there is no hint at all, not even the title.
  EXPECT_EQ(BonusHintText("Canon", ""), "");
  // The title line does not count towards the 160: the 170 letters below it split into 160 and 10.
  EXPECT_EQ(BonusHintText("S", std::string(170, 'u')),
            "<SG>S</SG/>\r\n" + std::string(160, 'u') + "\r\n" + std::string(10, 'u'));
}

}  // namespace
}  // namespace qfb
