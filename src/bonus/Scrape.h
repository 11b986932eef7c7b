#pragma once
// Turning a Bonus page into result rows: one scraper per kind of page, all
// on a shared frame. The window only shows what these fill in.
#include <array>
#include <string>
#include <vector>

#include "text/TextTools.h"

namespace qfb {

struct TBonusRow {
  std::string Caption;                // Windows-1252
  int Image = 0;                      // the selected tree node's picture
  std::vector<std::string> SubItems;  // the second and later columns
};

struct TScrapeContext {
  TStringList PageLines;
  TStringList ResultUrls;  // one per row, in row order
  std::vector<TBonusRow> Rows;
  int CurrentEntry = -1;  // catalogue number of the page
  std::string Url;        // the entry's current address, the base of relative links
  int NodeImage = 0;      // picture of the selected tree node
  std::string NodeText;   // text of the selected tree node (lens reviews)

  void AddResult(const std::string& caption, const std::string& address);
  void AddSubItem(const std::string& text);  // to the row just added
};

// Runs the scraper of ctx.CurrentEntry on ctx.PageLines; false when the
// entry has no scraper (folders), which leaves the rows empty.
bool RunScraper(TScrapeContext& ctx);

// The forecast of one day.
struct TEnrTempsMinMax {
  std::string Temps;
  std::string Min;
  std::string Max;
};

// Reads a city's weather page; true when it counts as read (all five days).
bool ReadWeatherDays(const TStringList& lines, std::array<TEnrTempsMinMax, 5>& days);
// The ten sub-items of a city row: per day its sky, then "min à max".
std::vector<std::string> WeatherSubItems(const std::array<TEnrTempsMinMax, 5>& days);

}  // namespace qfb
