#pragma once
// The 55 Bonus entries (folders and pages), their sample files, the column
// layouts of the result list, and the addresses kept in the settings.
#include <array>
#include <cstdint>
#include <string>

#include "text/DateTime.h"

namespace qfb {

class TBigIniFile;

constexpr int kBonusCount = 55;
constexpr int kBonusLayoutCount = 11;
constexpr int kBonusWeatherEntry = 48;
// The evening's TV programme, digital and cable: their addresses hold the
// day as "%D".
constexpr int kBonusTvTntEntry = 50;
constexpr int kBonusTvCableEntry = 51;

inline bool IsBonusTvEntry(int entry) {
  return entry == kBonusTvTntEntry || entry == kBonusTvCableEntry;
}

struct TEnrBonus {
  std::string Label;  // Windows-1252
  std::string Url;    // empty for a folder
  std::uint8_t ColumnLayout = 0;
};

struct TEnrCol {
  int Count = 0;
  std::array<const char*, 4> Captions{};  // Windows-1252
};

// The catalogue of this run, changed in place (stored and typed addresses).
std::array<TEnrBonus, kBonusCount>& BonusCatalogue();
// Parent entry, or -1 for the root node "Bonus".
int BonusParent(int entry);
// Index in the 16 pictures of the Bonus trees.
int BonusImage(int entry);
// The default address of an entry (empty for folders).
const std::string& BonusDefaultUrl(int entry);
const std::array<const char*, kBonusCount>& BonusOfflineFiles();
const std::array<TEnrCol, kBonusLayoutCount>& BonusColumnLayouts();
const std::array<const char*, 2>& WeatherOfflineFiles();

// Puts the stored address of every entry (section "BONUS", "cURL%d", the
// current address as default) into the catalogue.
void LoadBonusAddresses(TBigIniFile& ini);
// Writes every entry's address, folders included (empty values).
void StoreBonusAddresses(TBigIniFile& ini);

// The address to fetch for an entry: a TV entry's first "%D" becomes the day
// of today as "ddmmyyyy"; any other address is used as it stands.
std::string BonusPageUrl(int entry, const std::string& url, TDateTime today);

// Cut into lines of 160 characters, CR LF between them.
std::string WrapHintText(const std::string& text);
// "<SG>title</SG/>\r\n" + wrapped body; empty when the body is.
std::string BonusHintText(const std::string& title, const std::string& body);

}  // namespace qfb
