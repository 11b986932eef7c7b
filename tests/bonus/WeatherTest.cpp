// A city's five-day forecast page and the sub-items made of it.
#include <gtest/gtest.h>

#include "bonus/Scrape.h"
#include "support/TempDir.h"
#include "text/FileRead.h"
#include "text/TextTools.h"

using namespace qfb;
using namespace qfb::test;

namespace {

using Days = std::array<TEnrTempsMinMax, 5>;

const std::string kFont = "<font size=-2 face=\"Arial,Helvetica\">";

TStringList CityPage() {
  TStringList lines;
  EXPECT_TRUE(ReadFileLines(DataPath("bonus/weather_city.htm"), lines));
  return lines;
}

// Index of the line holding the temperatures of the following days.
constexpr std::size_t kTempsLine = 7;

void ExpectDay(const TEnrTempsMinMax& d, const char* temps, const char* min, const char* max) {
  EXPECT_EQ(d.Temps, temps);
  EXPECT_EQ(d.Min, min);
  EXPECT_EQ(d.Max, max);
}

TEST(WeatherTest, ReadsFiveDays) {
  Days days;
  days[2].Temps = "stale";
  ASSERT_TRUE(ReadWeatherDays(CityPage(), days));
  ExpectDay(days[0], "Ensoleill&eacute;", "3\xB0", "12\xB0");
  ExpectDay(days[1], "Nuageux", "2\xB0", "10\xB0");
  ExpectDay(days[2], "Pluie", "1\xB0", "9\xB0");
  ExpectDay(days[3], "Averses", "0\xB0", "8\xB0");
  ExpectDay(days[4], "Neige", "-1\xB0", "7\xB0");
  EXPECT_EQ(WeatherSubItems(days),
            (std::vector<std::string>{"Ensoleill&eacute;", "3\xB0 \xE0 12\xB0", "Nuageux",
                                      "2\xB0 \xE0 10\xB0", "Pluie", "1\xB0 \xE0 9\xB0", "Averses",
                                      "0\xB0 \xE0 8\xB0", "Neige", "-1\xB0 \xE0 7\xB0"}));
}

TEST(WeatherTest, FourthFollowingDayWithoutMinimumIsNotRead) {
  TStringList lines = CityPage();
  std::string& temps = lines[kTempsLine];
  const std::size_t last = temps.rfind("Min.&nbsp;");
  temps.replace(last, 10, "Mini ");
  Days days;
  EXPECT_FALSE(ReadWeatherDays(lines, days));
  // The other days were read all the same.
  ExpectDay(days[3], "Averses", "0\xB0", "8\xB0");
  ExpectDay(days[4], "Neige", "", "7\xB0");
}

TEST(WeatherTest, TooFewDaysOrNoBlockIsNotRead) {
  TStringList lines = CityPage();
  lines[kTempsLine] = "<tr><td>" + kFont + "Max.&nbsp;10</font><br>Min.&nbsp;2</font></td>";
  Days days;
  EXPECT_FALSE(ReadWeatherDays(lines, days));
  ExpectDay(days[1], "Nuageux", "2\xB0", "10\xB0");

  // Today's minimum missing: the block is skipped from there.
  lines = CityPage();
  lines[2] = "<td rowspan=2>" + kFont + "Sec</font><br><b>12</b> 3</td>";
  EXPECT_FALSE(ReadWeatherDays(lines, days));
  ExpectDay(days[0], "Sec", "", "12");
  EXPECT_EQ(days[1].Temps, "");

  // A block too near the end: its following days are not there to read.
  lines = CityPage();
  lines.resize(kTempsLine);
  EXPECT_FALSE(ReadWeatherDays(lines, days));
  EXPECT_EQ(days[4].Temps, "Neige");

  EXPECT_FALSE(ReadWeatherDays({}, days));
  ExpectDay(days[0], "", "", "");
}

TEST(WeatherTest, LaterBlockReplacesValuesAndReadStays) {
  TStringList lines = CityPage();
  // A second, partial block before the end of scan.
  lines.insert(lines.begin() + kTempsLine + 1,
               "<td rowspan=2>" + kFont + "Brume</font><br><b>5</b> <b>&nbsp;&#45;2</b></td>");
  Days days;
  EXPECT_TRUE(ReadWeatherDays(lines, days));
  ExpectDay(days[0], "Brume", "-2", "5");
  ExpectDay(days[1], "Nuageux", "2\xB0", "10\xB0");
}

}  // namespace
