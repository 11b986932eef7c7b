// The weather pages: the list of cities, and a city's five-day forecast.
#include <algorithm>

#include "bonus/ScrapeFrame.h"

namespace qfb {

namespace {

const std::string kSmallFont = "<font size=-2 face=\"Arial,Helvetica\">";
constexpr char kDegree[] = "\xB0";

}  // namespace

void ScrapeWeatherCities(TScrapeContext& ctx) {
  const int end = ScanEnd(ctx.PageLines, "</table>");
  const std::string root = SiteRoot(ctx.Url);
  for (int i = 0; i < end; ++i) {
    const std::string& line = ctx.PageLines[i];
    if (FirstChars(line, 4) != "<LI>") continue;
    TStringList pieces;
    SplitList(pieces, line, "</a>");
    // Each piece is copied because SkipPast cuts the string it is given; a piece without a city
    // link, such as what follows the last closing tag, is skipped.
    for (std::string p : pieces) {
      int q;
      if (!SkipPast("<a href=", p) || !FindPos("><b>", p, q)) continue;
      const std::string address = root + FirstChars(p, q - 1);
      SkipPast("><b>", p);
      // The piece still ends with the bold closing tag, whose 4 characters are dropped to leave
      // the name.
      ctx.AddResult(WithoutLast(p, 4), address);
    }
  }
}

// Returns true only when the fourth following day has both its highest and lowest; on false, days
// may still hold what was read before the gap.
bool ReadWeatherDays(const TStringList& lines, std::array<TEnrTempsMinMax, 5>& days) {
  days = {};
  bool read = false;
  const int n = static_cast<int>(lines.size());
  // end limits only where the forecast's first line may stand; the five lines after it are checked
  // against n, so they may lie beyond end.
  const int end = ScanEnd(lines, "<td valign=top nowrap width=\"25%\">");
  for (int i = 0; i < end; ++i) {
    if (FirstChars(lines[i], 13) != "<td rowspan=2") continue;
    // Today's sky, highest and lowest stand on this line.
    std::string s = lines[i];
    int p;
    if (!SkipPast(kSmallFont, s) || !FindPos("</font>", s, p)) continue;
    days[0].Temps = FirstChars(s, p - 1);
    if (!SkipPast("<b>", s) || !FindPos("</b>", s, p)) continue;
    days[0].Max = DecodeEntities(FirstChars(s, p - 1));
    if (!SkipPast("<b>&nbsp;", s) || !FindPos("</b>", s, p)) continue;
    days[0].Min = DecodeEntities(FirstChars(s, p - 1));
    // The next four lines hold the skies of the following days, the fifth
    // their temperatures.
    for (int k = 1; k <= 4; ++k) {
      if (i + k >= n) break;
      std::string t = lines[i + k];
      if (SkipPast(kSmallFont, t) && FindPos("</font>", t, p)) days[k].Temps = FirstChars(t, p - 1);
    }
    if (i + 5 >= n) continue;
    std::string t = lines[i + 5];
    if (!SkipPast(kSmallFont, t)) continue;
    TStringList pieces;
    SplitList(pieces, t, "</font></td>");
    // At most 4 pieces are used, so k + 1 stays within 1 to 4, the places after today's in days.
    const int count = std::min(4, static_cast<int>(pieces.size()));
    for (int k = 0; k < count; ++k) {
      std::string piece = pieces[k];
      if (!SkipPast("Max.&nbsp;", piece) || !FindPos("</font>", piece, p)) continue;
      days[k + 1].Max = FirstChars(piece, p - 1) + kDegree;
      if (SkipPast("Min.&nbsp;", piece)) {
        days[k + 1].Min = piece + kDegree;
        if (k == 3) read = true;
      }
    }
  }
  return read;
}

std::vector<std::string> WeatherSubItems(const std::array<TEnrTempsMinMax, 5>& days) {
  std::vector<std::string> items;
  for (const auto& d : days) {
    items.push_back(d.Temps);
    // Byte E0 is "à" in Windows-1252, so 3° and 9° give "3° à 9°".
    items.push_back(d.Min + " \xE0 " + d.Max);
  }
  return items;
}

}  // namespace qfb
