#include "bonus/ScrapeFrame.h"

#include <string_view>

#include "bonus/BonusCatalogue.h"
#include "text/Win1252.h"

namespace qfb {

void TScrapeContext::AddResult(const std::string& caption, const std::string& address) {
  ResultUrls.push_back(address);
  Rows.push_back(TBonusRow{caption, NodeImage, {}});
}

void TScrapeContext::AddSubItem(const std::string& text) {
  // Rows and addresses grow together; with no row there is nothing to extend.
  if (!Rows.empty()) Rows.back().SubItems.push_back(text);
}

std::string FirstChars(const std::string& s, int k) {
  if (k <= 0) return {};
  return s.substr(0, static_cast<std::size_t>(k));
}

std::string CharsAt(const std::string& s, int pos, int count) {
  if (count <= 0) return {};
  if (pos < 1) {
    count += pos - 1;
    pos = 1;
    if (count <= 0) return {};
  }
  const auto start = static_cast<std::size_t>(pos - 1);
  if (start >= s.size()) return {};
  return s.substr(start, static_cast<std::size_t>(count));
}

int ScanEnd(const TStringList& lines, const std::string& stopLine) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == stopLine) return static_cast<int>(i);
  return static_cast<int>(lines.size());
}

bool FindPos(const std::string& part, const std::string& text, int& pos) {
  const std::size_t p = part.empty() ? std::string::npos : text.find(part);
  pos = p == std::string::npos ? 0 : static_cast<int>(p) + 1;
  return pos > 0;
}

std::string RemoveFirst(const std::string& text, const std::string& part) {
  int p;
  if (!FindPos(part, text, p)) return text;
  std::string out = text;
  out.erase(static_cast<std::size_t>(p - 1), part.size());
  return out;
}

bool AddLink(TScrapeContext& ctx, const std::string& base, const std::string& line,
             const std::string& endMarker, const std::string& addressStrip,
             const std::string& captionStrip) {
  int p;
  if (!FindPos("\">", line, p)) return false;
  const std::string address =
      base + DecodeEntities(RemoveFirst(FirstChars(line, p - 1), addressStrip));
  std::string s = line;
  SkipPast("\">", s);
  int e;
  if (!FindPos(endMarker, s, e)) return false;
  const std::string caption = Trim(DecodeEntities(RemoveFirst(FirstChars(s, e - 1), captionStrip)));
  ctx.AddResult(caption, address);
  return true;
}

std::string SiteRoot(const std::string& address) {
  // https pages are read the same way: without it their links would lose
  // their host.
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (address.starts_with(scheme)) {
      std::string rest = Trim(std::string_view(address).substr(scheme.size()));
      const std::size_t slash = rest.find('/');
      if (slash != std::string::npos) rest.resize(slash);
      return std::string(scheme) + rest;
    }
  }
  const std::size_t slash = address.find('/');
  return slash == std::string::npos ? address : address.substr(0, slash);
}

std::string BaseFolder(const std::string& address) {
  const std::size_t slash = address.rfind('/');
  return slash == std::string::npos ? address : address.substr(0, slash + 1);
}

std::string DashDate(const std::string& text) {
  return CharsAt(text, 7, 4) + "-" + CharsAt(text, 4, 2) + "-" + CharsAt(text, 1, 2);
}

bool IsPdf(const std::string& address) { return UpperCase(RightChars(address, 4)) == ".PDF"; }

bool JoinLinkTexts(std::string fragment, std::string& result) {
  result.clear();
  int p;
  while (FindPos("</a>", fragment, p)) {
    SkipPast("\">", fragment);
    if (!FindPos("</a>", fragment, p)) break;
    if (!result.empty()) result += ", ";
    result += FirstChars(fragment, p - 1);
    SkipPast("</a>", fragment);
  }
  return !result.empty();
}

bool RunScraper(TScrapeContext& ctx) {
  const int e = ctx.CurrentEntry;
  void (*scraper)(TScrapeContext&) = nullptr;
  if (e == 2)
    scraper = ScrapeMagazine;
  else if (e == 3)
    scraper = ScrapeDPReview;
  else if (e == 4)
    scraper = ScrapeNikonPress;
  else if (e == 5)
    scraper = ScrapeCanonPress;
  else if (e == 7)
    scraper = ScrapeBrochures;
  else if (e == 8)
    scraper = ScrapeDealerPrices;
  else if (e >= 10 && e <= 13)
    scraper = ScrapeSupport;
  else if (e >= 16 && e <= 20)
    scraper = ScrapeLensReviews;
  else if (e >= 22 && e <= 24)
    scraper = ScrapeLensMtf;
  else if (e >= 27 && e <= 29)
    scraper = ScrapeShop;
  else if (e >= 32 && e <= 43)
    scraper = ScrapeNews;
  else if (e >= 45 && e <= 47)
    scraper = ScrapeFinance;
  else if (e == kBonusWeatherEntry)
    scraper = ScrapeWeatherCities;
  else if (IsBonusTvEntry(e))
    scraper = ScrapeTvTonight;
  else if (e == 53 || e == 54)
    scraper = ScrapeCinema;
  if (!scraper) return false;
  scraper(ctx);
  return true;
}

}  // namespace qfb
