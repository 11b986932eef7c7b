// qfbtool scrape: a saved Bonus page through its entry's scraper;
// qfbtool weather: a saved city page through the forecast reader.
#include <array>
#include <string>

#include "Command.h"
#include "bonus/BonusCatalogue.h"
#include "bonus/Scrape.h"
#include "qfbtool/JsonOut.h"
#include "text/TextTools.h"
#include "text/Win1252.h"

namespace qfbtool {

namespace {

// Runs saved pages through the Bonus scraper or the weather reader and writes what they found as
// JSON. Both commands follow one path: options checked, positional arguments counted, page lines
// read, the reader run, the lines released, then the output written. Unknown options are refused
// here because Positionals skips them silently. --indent is accepted by both commands, and only
// scrape has options that take a value.
void CheckOptions(const Args& args, const std::vector<std::string>& valued) {
  for (const auto& a : args) {
    if (a.rfind("--", 0) != 0) continue;
    bool known = a == "--indent";
    for (const auto& v : valued) known = known || a == v;
    if (!known) throw UsageError("unknown option " + a);
  }
}

// The whole text must be a number: "12abc" leaves used at 2 against a length of 5 and is refused.
// A failed conversion sets used to 0, which the same test catches.
int ParseEntry(const std::string& text) {
  std::size_t used = 0;
  int entry = -1;
  try {
    entry = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || entry < 0 || entry >= qfb::kBonusCount)
    throw UsageError("ENTRY must be a number from 0 to " + std::to_string(qfb::kBonusCount - 1));
  return entry;
}

int RunScrape(const Args& args) {
  const std::vector<std::string> valued = {"--url", "--node"};
  CheckOptions(args, valued);
  const Args pos = Positionals(args, valued);
  if (pos.size() != 2)
    throw UsageError(pos.size() < 2 ? "missing ENTRY or FILE" : "too many arguments");
  // ParseEntry has checked the range, which the catalogue's index on the next line relies on.
  const int entry = ParseEntry(pos[0]);
  const qfb::TEnrBonus& bonus = qfb::BonusCatalogue()[entry];

  qfb::TScrapeContext ctx;
  if (!ReadInputLines("scrape", pos[1], ctx.PageLines)) return 2;
  ctx.CurrentEntry = entry;
  // The catalogue's own address goes to UTF-8 and back so that the default and a value from the
  // command line share one conversion.
  ctx.Url = qfb::FromUtf8(OptionValue(args, "--url", Utf8(bonus.Url)));
  ctx.NodeText = qfb::FromUtf8(OptionValue(args, "--node", Utf8(bonus.Label)));
  ctx.NodeImage = qfb::BonusImage(entry);
  qfb::RunScraper(ctx);

  // The page is not needed after the scrape, so its memory goes back before the output is built.
  ctx.PageLines = {};

  JsonOut out(StdoutSink(), HasFlag(args, "--indent"));
  out.BeginObject();
  out.Key("layout");
  out.Int(static_cast<int>(bonus.ColumnLayout));
  out.Key("rows");
  out.BeginArray();
  // Rows and ResultUrls run in parallel: row i takes its address from ResultUrls[i], so the
  // scraper must leave at least one address per row.
  for (std::size_t i = 0; i < ctx.Rows.size(); ++i) {
    out.BeginObject();
    out.Key("caption");
    out.Text(ctx.Rows[i].Caption);
    out.Key("url");
    out.Text(ctx.ResultUrls[i]);
    out.Key("subitems");
    out.BeginArray();
    for (const auto& s : ctx.Rows[i].SubItems) out.Text(s);
    out.EndArray();
    out.EndObject();
  }
  out.EndArray();
  out.EndObject();
  return FinishOutput("scrape", out);
}

int RunWeather(const Args& args) {
  CheckOptions(args, {});
  const Args pos = Positionals(args, {});
  if (pos.size() != 1) throw UsageError(pos.empty() ? "missing FILE" : "only one FILE is read");
  qfb::TStringList lines;
  if (!ReadInputLines("weather", pos[0], lines)) return 2;
  // The array's size fixes the output: five day objects are written even when the read fails, and
  // "read" is what tells a script whether to use them.
  std::array<qfb::TEnrTempsMinMax, 5> days;
  const bool read = qfb::ReadWeatherDays(lines, days);
  lines = {};

  JsonOut out(StdoutSink(), HasFlag(args, "--indent"));
  out.BeginObject();
  out.Key("read");
  out.Bool(read);
  out.Key("days");
  out.BeginArray();
  for (const auto& d : days) {
    out.BeginObject();
    out.Key("temps");
    out.Text(d.Temps);
    out.Key("min");
    out.Text(d.Min);
    out.Key("max");
    out.Text(d.Max);
    out.EndObject();
  }
  out.EndArray();
  out.EndObject();
  return FinishOutput("weather", out);
}

}  // namespace

QFBTOOL_COMMAND(scrapeCommand, "scrape", "ENTRY FILE [--url URL] [--node TEXT] [--indent]",
                RunScrape);
QFBTOOL_COMMAND(weatherCommand, "weather", "FILE [--indent]", RunWeather);

}  // namespace qfbtool
