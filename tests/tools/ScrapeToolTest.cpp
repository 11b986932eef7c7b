// qfbtool scrape / weather, run as a program on saved Bonus pages.
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "RunQfbtool.h"
#include "support/TempDir.h"

namespace qfb {
namespace {

using TRun = test::TToolRun;
TRun Qfbtool(const std::vector<std::string>& args) { return test::RunQfbtool(args); }

TEST(ScrapeTool, ShopPageAsUtf8Json) {
  const TRun r = Qfbtool(
      {"scrape", "28", test::DataPath("bonus/shop.htm"), "--url", "http://shop.test/Objectifs/"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The euro sign and the accents of the Windows-1252 page come out as UTF-8.
  EXPECT_EQ(
      r.out,
      "{\"layout\":10,\"rows\":["
      "{\"caption\":\"Canon EF 50mm\",\"url\":\"http://shop.test/Canon-EF-50-aP123.html\","
      "\"subitems\":[\"99,90\xE2\x82\xAC\"]},"
      "{\"caption\":\"Tamron 17-50 \xC3\xA0 2,8\",\"url\":\"http://shop.test/Tamron-aP3.html\","
      "\"subitems\":[\"349\xE2\x82\xAC\"]}]}\n");
}

TEST(ScrapeTool, DefaultsComeFromTheCatalogue) {
  // Without --url the links hang on the entry's own site; without --node the
  // lens section is the entry's label (entry 17 is Nikon's).
  TRun r = Qfbtool({"scrape", "17", test::DataPath("bonus/photozone.htm")});
  ASSERT_EQ(r.code, 0) << r.err;
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["layout"], 8);
  ASSERT_EQ(j["rows"].size(), 1u);
  EXPECT_EQ(j["rows"][0]["caption"], "AF-S 50mm & co");
  const std::string url = j["rows"][0]["url"];
  EXPECT_TRUE(url.starts_with("http")) << url;
  EXPECT_TRUE(url.ends_with("/lenses/afs50.htm")) << url;

  r = Qfbtool({"scrape", "17", test::DataPath("bonus/photozone.htm"), "--node", "Canon", "--url",
               "http://pz.test/8Reviews/index.html"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"layout\":8,\"rows\":[{\"caption\":\"EF 50mm f/1.8 II\","
            "\"url\":\"http://pz.test/8Reviews/lenses/ef50.htm\",\"subitems\":[]}]}\n");

  // A folder has no scraper: no rows, still a success.
  r = Qfbtool({"scrape", "1", test::DataPath("bonus/shop.htm")});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "{\"layout\":0,\"rows\":[]}\n");
}

TEST(ScrapeTool, WeatherPage) {
  TRun r = Qfbtool({"weather", test::DataPath("bonus/weather_city.htm")});
  ASSERT_EQ(r.code, 0) << r.err;
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["read"], true);
  ASSERT_EQ(j["days"].size(), 5u);
  EXPECT_EQ(j["days"][0],
            (nlohmann::json{
                {"temps", "Ensoleill&eacute;"}, {"min", "3\xC2\xB0"}, {"max", "12\xC2\xB0"}}));
  EXPECT_EQ(j["days"][4]["min"], "-1\xC2\xB0");

  // Any page reads, whether it holds a forecast or not.
  r = Qfbtool({"weather", test::DataPath("bonus/shop.htm")});
  ASSERT_EQ(r.code, 0) << r.err;
  j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["read"], false);
  EXPECT_EQ(j["days"][2], (nlohmann::json{{"temps", ""}, {"min", ""}, {"max", ""}}));
}

TEST(ScrapeTool, UsageErrors) {
  const std::string shop = test::DataPath("bonus/shop.htm");
  const std::vector<std::vector<std::string>> bad = {
      {"scrape", "55", shop},
      {"scrape", "-1", shop},
      {"scrape", "2x", shop},
      {"scrape", "2"},
      {"scrape", "2", shop, "extra"},
      {"scrape", "2", shop, "--url"},
      {"scrape", "2", shop, "--prefix", "x"},
      {"scrape", "2", test::DataPath("bonus/missing.htm")},
      {"scrape", "2", test::DataPath("bonus")},
      {"weather"},
      {"weather", test::DataPath("bonus/missing.htm")},
      {"weather", shop, "--url", "x"},
  };
  for (const auto& args : bad) {
    std::string line;
    for (const auto& a : args) line += a + " ";
    SCOPED_TRACE(line);
    const TRun r = Qfbtool(args);
    EXPECT_EQ(r.code, 2);
    EXPECT_FALSE(r.err.empty());
    EXPECT_TRUE(r.out.empty());
  }
}

}  // namespace
}  // namespace qfb
