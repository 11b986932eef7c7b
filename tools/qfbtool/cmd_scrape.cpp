// qfbtool scrape: a saved Bonus page through its entry's scraper;
// qfbtool weather: a saved city page through the forecast reader.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "Command.h"
#include "bonus/BonusCatalogue.h"
#include "bonus/Scrape.h"
#include "text/TextTools.h"
#include "text/Win1252.h"

namespace qfbtool {

namespace {

using Json = nlohmann::ordered_json;

void Print(const Json& j) {
  std::cout << j.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
  std::cout.flush();
}

void CheckOptions(const Args& args, const std::vector<std::string>& valued) {
  for (const auto& a : args) {
    if (a.rfind("--", 0) != 0) continue;
    bool known = false;
    for (const auto& v : valued) known = known || a == v;
    if (!known) throw UsageError("unknown option " + a);
  }
}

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

bool ReadLines(const std::string& command, const std::string& path, qfb::TStringList& lines) {
  return qfbtool::ReadInputLines(command, path, lines);
}

std::string Text(const std::string& s) { return qfbtool::Utf8(s); }

int RunScrape(const Args& args) {
  const std::vector<std::string> valued = {"--url", "--node"};
  CheckOptions(args, valued);
  const Args pos = Positionals(args, valued);
  if (pos.size() != 2) throw UsageError(pos.size() < 2 ? "missing ENTRY or FILE" : "too many arguments");
  const int entry = ParseEntry(pos[0]);
  const qfb::TEnrBonus& bonus = qfb::BonusCatalogue()[entry];

  qfb::TScrapeContext ctx;
  if (!ReadLines("scrape", pos[1], ctx.PageLines)) return 2;
  ctx.CurrentEntry = entry;
  ctx.Url = qfb::FromUtf8(OptionValue(args, "--url", Text(bonus.Url)));
  ctx.NodeText = qfb::FromUtf8(OptionValue(args, "--node", Text(bonus.Label)));
  ctx.NodeImage = qfb::BonusImage(entry);
  qfb::RunScraper(ctx);

  Json rows = Json::array();
  for (std::size_t i = 0; i < ctx.Rows.size(); ++i) {
    Json subItems = Json::array();
    for (const auto& s : ctx.Rows[i].SubItems) subItems.push_back(Text(s));
    rows.push_back({{"caption", Text(ctx.Rows[i].Caption)},
                    {"url", Text(ctx.ResultUrls[i])},
                    {"subitems", std::move(subItems)}});
  }
  Print({{"layout", static_cast<int>(bonus.ColumnLayout)}, {"rows", std::move(rows)}});
  return 0;
}

int RunWeather(const Args& args) {
  CheckOptions(args, {});
  const Args pos = Positionals(args, {});
  if (pos.size() != 1) throw UsageError(pos.empty() ? "missing FILE" : "only one FILE is read");
  qfb::TStringList lines;
  if (!ReadLines("weather", pos[0], lines)) return 2;
  std::array<qfb::TEnrTempsMinMax, 5> days;
  const bool read = qfb::ReadWeatherDays(lines, days);
  Json list = Json::array();
  for (const auto& d : days)
    list.push_back({{"temps", Text(d.Temps)}, {"min", Text(d.Min)}, {"max", Text(d.Max)}});
  Print({{"read", read}, {"days", std::move(list)}});
  return 0;
}

}  // namespace

QFBTOOL_COMMAND(scrapeCommand, "scrape", "ENTRY FILE [--url URL] [--node TEXT]", RunScrape);
QFBTOOL_COMMAND(weatherCommand, "weather", "FILE", RunWeather);

}  // namespace qfbtool
