#pragma once
// The small steps every scraper is made of.
#include <string>

#include "bonus/Scrape.h"

namespace qfb {

// Reads a link "ADDRESS\">CAPTION<end>" from a copy of line and adds a row.
bool AddLink(TScrapeContext& ctx, const std::string& base, const std::string& line,
             const std::string& endMarker, const std::string& addressStrip,
             const std::string& captionStrip);
std::string SiteRoot(const std::string& address);
std::string BaseFolder(const std::string& address);
std::string RemoveFirst(const std::string& text, const std::string& part);
std::string DashDate(const std::string& text);
bool IsPdf(const std::string& address);
// 1-based position of part in text (0 when absent); true when found.
bool FindPos(const std::string& part, const std::string& text, int& pos);
// The link texts of a fragment joined with ", "; true when not empty.
bool JoinLinkTexts(std::string fragment, std::string& result);

// The source and the date of a news item's cite part; n is the length of
// the closing tags after the date. True when every marker was found.
bool ReadCiteLine(std::string text, int n, std::string& source, std::string& date);
// The source and the date under the finance headline of line index; true
// when both are non-empty.
bool ReadFinanceDetails(const TStringList& lines, int index, std::string& source,
                        std::string& date);

// Plain copies that never read outside the text: a count below 0 gives the
// empty text, a count beyond the end stops at the end. (WithoutLast and
// EndsWith are the text toolkit's.)
std::string FirstChars(const std::string& s, int k);
// count characters from the 1-based position pos.
std::string CharsAt(const std::string& s, int pos, int count);

// Index of the first line equal to stopLine (where a scan ends), else the
// line count.
int ScanEnd(const TStringList& lines, const std::string& stopLine);

inline int LineCount(const TScrapeContext& ctx) { return static_cast<int>(ctx.PageLines.size()); }
inline bool Contains(const std::string& text, const std::string& part) {
  int p;
  return FindPos(part, text, p);
}

// The scrapers, by entry (see RunScraper).
void ScrapeMagazine(TScrapeContext& ctx);
void ScrapeDPReview(TScrapeContext& ctx);
void ScrapeNikonPress(TScrapeContext& ctx);
void ScrapeCanonPress(TScrapeContext& ctx);
void ScrapeBrochures(TScrapeContext& ctx);
void ScrapeDealerPrices(TScrapeContext& ctx);
void ScrapeSupport(TScrapeContext& ctx);
void ScrapeLensReviews(TScrapeContext& ctx);
void ScrapeLensMtf(TScrapeContext& ctx);
void ScrapeShop(TScrapeContext& ctx);
void ScrapeNews(TScrapeContext& ctx);
void ScrapeFinance(TScrapeContext& ctx);
void ScrapeWeatherCities(TScrapeContext& ctx);
void ScrapeTvTonight(TScrapeContext& ctx);
void ScrapeCinema(TScrapeContext& ctx);

}  // namespace qfb
