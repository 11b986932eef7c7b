// Bonus pages: any bytes go through every scraper under every entry that
// uses it, as the Bonus window runs them, and through the forecast reader.
// Rows and their addresses stay paired and fit the entry's columns.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "bonus/BonusCatalogue.h"
#include "bonus/Scrape.h"
#include "text/TextTools.h"

namespace {

using namespace qfb;

void ScrapeAs(TScrapeContext& ctx, int entry, const std::string& url, const std::string& node) {
  ctx.ResultUrls.clear();
  ctx.Rows.clear();
  ctx.CurrentEntry = entry;
  ctx.Url = url;
  ctx.NodeText = node;
  ctx.NodeImage = BonusImage(entry);
  if (!RunScraper(ctx)) {
    QFB_FUZZ_CHECK(ctx.Rows.empty() && ctx.ResultUrls.empty());
    return;
  }
  QFB_FUZZ_CHECK(ctx.ResultUrls.size() == ctx.Rows.size());
  const TEnrCol& layout = BonusColumnLayouts()[BonusCatalogue()[entry].ColumnLayout];
  const std::size_t columns = layout.Count > 1 ? static_cast<std::size_t>(layout.Count - 1) : 0;
  for (std::size_t r = 0; r < ctx.Rows.size(); ++r) {
    const TBonusRow& row = ctx.Rows[r];
    QFB_FUZZ_CHECK(row.Image == ctx.NodeImage);
    QFB_FUZZ_CHECK(row.SubItems.size() <= columns);
    // The hint the window puts on the row.
    const std::string hint = BonusHintText(row.Caption, ctx.ResultUrls[r]);
    QFB_FUZZ_CHECK(hint.empty() == ctx.ResultUrls[r].empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TScrapeContext ctx;
  ctx.PageLines = SplitLines(std::string_view(reinterpret_cast<const char*>(data), size));
  // Each entry with its own address and caption; then with the first line
  // of the page as both, so that odd addresses reach the link builders.
  const std::string first = ctx.PageLines.empty() ? std::string() : ctx.PageLines[0];
  for (int entry = 0; entry < kBonusCount; ++entry) {
    ScrapeAs(ctx, entry, BonusDefaultUrl(entry), BonusCatalogue()[entry].Label);
    ScrapeAs(ctx, entry, first, first);
  }

  std::array<TEnrTempsMinMax, 5> days;
  if (ReadWeatherDays(ctx.PageLines, days)) WeatherSubItems(days);
  return 0;
}
