/*
 * Holds the fixed tree of Bonus pages and derives from it their addresses, icons, columns and
 * offline files. One constant table feeds everything, and an entry's row number is its identity
 * throughout. Default addresses are built from that table on first use, then copied into a
 * catalogue whose addresses can be replaced from the INI file and written back to it. The
 * remaining functions turn a stored address into the one to fetch, with the day filled in for
 * television pages, and format the hints shown on rows.
 */
#include "bonus/BonusCatalogue.h"

#include <cstdio>

#include "settings/BigIniFile.h"
#include "text/TextTools.h"

namespace qfb {

namespace {

// The sites the pages belong to. Only their hosts are ours to pick; the paths
// below are what each site's page answers to.
enum TSite {
  // Marks a heading of the tree, which has no page and therefore an empty address.
  kNoSite,
  kMagazine,
  kDPReview,
  kNikonPress,
  kCanonPress,
  kNikonImaging,
  kNikonFrance,
  kNikonSupport,
  kPhotoZone,
  kPhotodo,
  kDigitPhoto,
  kYahooNews,
  kYahooFinance,
  kYahooWeather,
  kTvListings,
  kCinemaListings,
  // Sizes the host table below, so it must stay last.
  kSiteCount
};

// Indexed by TSite: a new site needs its host at the same position here, or the later sites get
// the wrong host.
const char* const kHosts[kSiteCount] = {
    "",
    "http://www.lumivore.fr",
    "http://www.dpreview.com",
    "http://www.europe-nikon.com",
    "http://www.canon.fr",
    "http://imaging.nikon.com",
    "http://www.nikon.fr",
    "http://support.nikon-europe.com",
    "http://www.photozone.de",
    "http://www.photodo.com",
    "http://www.digit-photo.com",
    "http://fr.news.yahoo.com",
    "http://fr.finance.yahoo.com",
    "http://fr.weather.yahoo.com",
    "http://www.programme-tv.net",
    "http://www.allocine.fr",
};

// Issued by the support site; any session identifier of eight characters.
constexpr const char* kSupportSessionId = "aBcD1234";

// A path of "#" followed by a number stands for the support answer list of
// that category.
struct TEntryDef {
  const char* Label;
  // Row number of the parent in kEntries, or -1 at the top of the tree. Each parent stands before
  // its children.
  int Parent;
  int Image;
  // Index into BonusColumnLayouts, 0 to 10.
  std::uint8_t Layout;
  TSite Site;
  // Appended to the site's host; empty means the host alone. A "%D" in it stays in the stored
  // address until BonusPageUrl puts the day there.
  const char* Path;
  // Empty for headings. Entries that read the same page, such as the PhotoZone brands, share one
  // file.
  const char* OfflineFile;
};

// The order matters: Parent values and the INI keys are row numbers, so inserting or moving a row
// means renumbering the parents and pairs saved addresses with other entries. Accented labels are
// Windows-1252 bytes. Some are split in two literals because a hex escape takes in every hex digit
// that follows: without the split, the "f" of "flex" would join \xE9.
const TEntryDef kEntries[kBonusCount] = {
    {"Photo", -1, 1, 0, kNoSite, "", ""},
    {"News", 0, 2, 0, kNoSite, "", ""},
    {"Lumivore", 1, 3, 1, kMagazine, "/accueil/Sommaire.xml", "Loc_Bonus Photo News LV.htm"},
    {"DPReview", 1, 4, 2, kDPReview, "", "Loc_Bonus Photo News DPR.htm"},
    {"Nikon", 1, 5, 2, kNikonPress,
     "/press_room/news.html?locale=fr_FR&bandwidth=broad&id=6107&type_index=1",
     "Loc_Bonus Photo News Nikon.htm"},
    {"Canon", 1, 6, 2, kCanonPress, "/press_centre/press_releases/index.asp",
     "Loc_Bonus Photo News Canon.htm"},
    {"Brochures, Tarifs, Support", 0, 5, 0, kNoSite, "", ""},
    {"Brochures", 6, 5, 3, kNikonImaging, "/global/products/brochure.htm",
     "Loc_Bonus Photo BTS Broch.htm"},
    {"Tarifs revendeurs", 6, 5, 1, kNikonFrance,
     "/nikon_Spirit/form.nsf/Espace_Revendeurs?readform", "Loc_Bonus Photo BTS Tarif.htm"},
    {"Support technique", 6, 5, 0, kNoSite, "", ""},
    {"Support", 9, 5, 2, kNikonSupport, "#241", "Loc_Bonus Photo BTS Sup S.htm"},
    {"Logiciels", 9, 5, 2, kNikonSupport, "#649", "Loc_Bonus Photo BTS Sup L.htm"},
    {"Firmware", 9, 5, 2, kNikonSupport, "#648", "Loc_Bonus Photo BTS Sup F.htm"},
    {"Manuels", 9, 5, 2, kNikonSupport, "#650", "Loc_Bonus Photo BTS Sup M.htm"},
    {"Tests", 0, 7, 0, kNoSite, "", ""},
    {"PhotoZone", 14, 8, 0, kNoSite, "", ""},
    {"Canon", 15, 8, 8, kPhotoZone, "/8Reviews/index.html", "Loc_Bonus Photo Tests PZ.htm"},
    {"Nikon", 15, 8, 8, kPhotoZone, "/8Reviews/index.html", "Loc_Bonus Photo Tests PZ.htm"},
    {"Olympus", 15, 8, 8, kPhotoZone, "/8Reviews/index.html", "Loc_Bonus Photo Tests PZ.htm"},
    {"Pentax", 15, 8, 8, kPhotoZone, "/8Reviews/index.html", "Loc_Bonus Photo Tests PZ.htm"},
    {"Sony", 15, 8, 8, kPhotoZone, "/8Reviews/index.html", "Loc_Bonus Photo Tests PZ.htm"},
    {"Photodo", 14, 9, 0, kNoSite, "", ""},
    {"Canon", 21, 9, 9, kPhotodo, "/products.html?manuid=1&name=Canon",
     "Loc_Bonus Photo Tests PD Ca.htm"},
    {"Nikon", 21, 9, 9, kPhotodo, "/products.html?manuid=2&name=Nikon",
     "Loc_Bonus Photo Tests PD Ni.htm"},
    {"Pentax", 21, 9, 9, kPhotodo, "/products.html?manuid=5&name=Pentax",
     "Loc_Bonus Photo Tests PD Pe.htm"},
    {"Commerce", 0, 10, 0, kNoSite, "", ""},
    {"Digit-Photo", 25, 11, 0, kNoSite, "", ""},
    {"R\xE9"
     "flex num\xE9riques",
     26, 11, 10, kDigitPhoto, "/Appareils_photo_reflex_numeriques-aFA0047/",
     "Loc_Bonus Photo Comm DP RN.htm"},
    {"Objectifs", 26, 11, 10, kDigitPhoto, "/Objectifs_Zooms_Doubleurs-aFA0017/",
     "Loc_Bonus Photo Comm DP Ob.htm"},
    {"Flashes", 26, 11, 10, kDigitPhoto, "/Flashs_electroniques-aFA0018/",
     "Loc_Bonus Photo Comm DP Fl.htm"},
    {"Vie pratique", -1, 12, 0, kNoSite, "", ""},
    {"Yahoo, actualit\xE9", 30, 13, 0, kNoSite, "", ""},
    {"Monde", 31, 13, 4, kYahooNews, "/monde.html", "Loc_Bonus VP Act Mo.htm"},
    {"France", 31, 13, 4, kYahooNews, "/france.html", "Loc_Bonus VP Act Fr.htm"},
    {"Politique", 31, 13, 4, kYahooNews, "/politique.html", "Loc_Bonus VP Act Po.htm"},
    {"Economie", 31, 13, 4, kYahooNews, "/economie.html", "Loc_Bonus VP Act Ec.htm"},
    {"People", 31, 13, 4, kYahooNews, "/people.html", "Loc_Bonus VP Act Pe.htm"},
    {"Insolite", 31, 13, 4, kYahooNews, "/insolite.html", "Loc_Bonus VP Act In.htm"},
    {"Sport", 31, 13, 4, kYahooNews, "/sport.html", "Loc_Bonus VP Act Sp.htm"},
    {"Technologie", 31, 13, 4, kYahooNews, "/technologies.html", "Loc_Bonus VP Act Te.htm"},
    {"Sciences", 31, 13, 4, kYahooNews, "/sciences.html", "Loc_Bonus VP Act Sc.htm"},
    {"Sant\xE9", 31, 13, 4, kYahooNews, "/sante.html", "Loc_Bonus VP Act Sa.htm"},
    {"Culture", 31, 13, 4, kYahooNews, "/culture.html", "Loc_Bonus VP Act Cu.htm"},
    {"Blogs - Opinions", 31, 13, 4, kYahooNews, "/opinions.html", "Loc_Bonus VP Act Bl.htm"},
    {"Yahoo, finance", 30, 13, 0, kNoSite, "", ""},
    {"Bourse", 44, 13, 4, kYahooFinance, "/bourse/accueil/actu.html", "Loc_Bonus VP Fin Bo.htm"},
    {"Economie", 44, 13, 4, kYahooFinance, "/economie/accueil/actu.html",
     "Loc_Bonus VP Fin Ec.htm"},
    {"Patrimoine", 44, 13, 4, kYahooFinance,
     "/finance_personnelle/actualites/finance_personnelle.html", "Loc_Bonus VP Fin Pa.htm"},
    {"Yahoo, m\xE9t\xE9o", 30, 13, 5, kYahooWeather, "/Europe/france/Villes/",
     "Loc_Bonus VP Me.htm"},
    {"Programmes TV", 30, 14, 0, kNoSite, "", ""},
    {"TNT", 49, 14, 6, kTvListings, "/%D/tnt/ma-soiree.html", "Loc_Bonus VP PrTV TNT.htm"},
    {"C\xE2"
     "ble, Satellite",
     49, 14, 6, kTvListings, "/%D/cable-adsl/ma-soiree.html", "Loc_Bonus VP PrTV C+S.htm"},
    {"Cin\xE9ma", 30, 15, 0, kNoSite, "", ""},
    {"Sorties", 52, 15, 7, kCinemaListings, "/film/cettesemaine.html", "Loc_Bonus VP Cine Sor.htm"},
    {"Encore \xE0 l'affiche", 52, 15, 7, kCinemaListings, "/film/alaffiche.html",
     "Loc_Bonus VP Cine Aff.htm"},
};

// The category goes in twice, alone and after "1.": 241 gives p_cats=241 and p_cv=1.241.
std::string SupportUrl(const std::string& category) {
  return std::string(kHosts[kNikonSupport]) +
         "/cgi-bin/nikoneurope_fr.cfg/php/enduser/std_alp.php?p_sid=" + kSupportSessionId +
         "&p_lva=&p_li=&p_new_search=1&p_accessibility=&p_adv_search=&p_srch=1&p_sort_by="
         "&p_gridsort=3%3A2&p_row_cnt=&p_prods=&p_cats=" +
         category + "&p_pv=&p_cv=1." + category +
         "&p_search_type=answers.search_nl&publish_from=&publish_from_day="
         "&publish_from_month=&publish_from_year=&publish_to=&publish_to_day="
         "&publish_to_month=&publish_to_year=&upd_from=&upd_from_day=&upd_from_month="
         "&upd_from_year=&upd_to=&upd_to_day=&upd_to_month=&upd_to_year=&p_page_=1"
         "&p_nav=#tabtop";
}

// A heading yields an empty string. A path such as "#649" is cut to "649" and handed to
// SupportUrl; any other path simply follows its host.
std::string MakeDefaultUrl(const TEntryDef& e) {
  if (e.Site == kNoSite) return {};
  std::string path = e.Path;
  if (!path.empty() && path[0] == '#') return SupportUrl(path.substr(1));
  return kHosts[e.Site] + path;
}

// Built at the first call, so code that runs during static initialisation can already use it.
const std::array<std::string, kBonusCount>& DefaultUrls() {
  static const std::array<std::string, kBonusCount> urls = [] {
    std::array<std::string, kBonusCount> a;
    for (int n = 0; n < kBonusCount; ++n) a[n] = MakeDefaultUrl(kEntries[n]);
    return a;
  }();
  return urls;
}

// Gives cURL0 to cURL54 for the present table. Sixteen bytes hold the prefix, the longest int and
// the final zero.
std::string BonusKey(int n) {
  char key[16];
  std::snprintf(key, sizeof key, "cURL%d", n);
  return key;
}

constexpr const char* kBonusSection = "BONUS";
// Counted in bytes, which are also characters in the single-byte text used here.
constexpr std::size_t kHintLineLength = 160;

}  // namespace

// The one shared, writable copy: a change to an address through this reference is seen by every
// later caller. The defaults are kept apart, so BonusDefaultUrl still gives the original address
// after the INI file has been read.
std::array<TEnrBonus, kBonusCount>& BonusCatalogue() {
  static std::array<TEnrBonus, kBonusCount> catalogue = [] {
    std::array<TEnrBonus, kBonusCount> a;
    for (int n = 0; n < kBonusCount; ++n)
      a[n] = TEnrBonus{kEntries[n].Label, DefaultUrls()[n], kEntries[n].Layout};
    return a;
  }();
  return catalogue;
}

// An entry out of range gets -1, the same answer as a top-level entry.
int BonusParent(int entry) {
  if (entry < 0 || entry >= kBonusCount) return -1;
  return kEntries[entry].Parent;
}

int BonusImage(int entry) {
  if (entry < 0 || entry >= kBonusCount) return 0;
  return kEntries[entry].Image;
}

// Returns a reference, so an entry out of range needs a static empty string to refer to. Headings
// give an empty address too.
const std::string& BonusDefaultUrl(int entry) {
  static const std::string none;
  if (entry < 0 || entry >= kBonusCount) return none;
  return DefaultUrls()[entry];
}

// Indexed by entry like the catalogue; the pointers are to literals and stay valid for the whole
// run.
const std::array<const char*, kBonusCount>& BonusOfflineFiles() {
  static const std::array<const char*, kBonusCount> files = [] {
    std::array<const char*, kBonusCount> a{};
    for (int n = 0; n < kBonusCount; ++n) a[n] = kEntries[n].OfflineFile;
    return a;
  }();
  return files;
}

// Each layout gives its number of columns, then their titles, with unused ones left empty. The
// first column is the row's caption, so a count of 4 leaves room for three sub-items. The weather
// entry uses layout 5, which has no columns.
const std::array<TEnrCol, kBonusLayoutCount>& BonusColumnLayouts() {
  static const std::array<TEnrCol, kBonusLayoutCount> layouts = {{
      {1, {"El\xE9ment", "", "", ""}},
      {1, {"Nom", "", "", ""}},
      {2, {"Nom", "Date", "", ""}},
      {2, {"Nom", "Information", "", ""}},
      {3, {"Nom", "Date", "Source", ""}},
      {0, {"", "", "", ""}},
      {2, {"Cha\xEEne", "Programme", "", ""}},
      {4,
       {"Film", "Genre",
        "R\xE9"
        "alisateur(s)",
        "Acteur(s)"}},
      {1, {"Objectif", "", "", ""}},
      {2, {"Objectif", "MTF", "", ""}},
      {2, {"Produit", "Prix", "", ""}},
  }};
  return layouts;
}

// Pages of single towns, which are not entries of the tree and so are absent from
// BonusOfflineFiles.
const std::array<const char*, 2>& WeatherOfflineFiles() {
  static const std::array<const char*, 2> files = {"Loc_Bonus VP Me Abbeville.htm",
                                                   "Loc_Bonus VP Me Villeurbanne.htm"};
  return files;
}

// The address already in the catalogue is the fallback for a missing key, so a first run keeps the
// defaults.
void LoadBonusAddresses(TBigIniFile& ini) {
  auto& catalogue = BonusCatalogue();
  for (int n = 0; n < kBonusCount; ++n)
    catalogue[n].Url = ini.ReadString(kBonusSection, BonusKey(n), catalogue[n].Url);
}

// Writes every entry, headings and unchanged defaults included. A default edited in the table
// later will not replace an address already saved.
void StoreBonusAddresses(TBigIniFile& ini) {
  const auto& catalogue = BonusCatalogue();
  for (int n = 0; n < kBonusCount; ++n)
    ini.WriteString(kBonusSection, BonusKey(n), catalogue[n].Url);
}

// Cuts by length alone, even inside a word. Text of 160 bytes or fewer comes back untouched; 400
// bytes become lines of 160, 160 and 80.
std::string WrapHintText(const std::string& text) {
  if (text.size() <= kHintLineLength) return text;
  std::string wrapped;
  // Room for the text and a two-byte break per line: 400 bytes reserve 406.
  wrapped.reserve(text.size() + 2 * (text.size() / kHintLineLength + 1));
  for (std::size_t pos = 0; pos < text.size(); pos += kHintLineLength) {
    wrapped += text.substr(pos, kHintLineLength);
    wrapped += "\r\n";
  }
  // The loop also ends the last line with a break, which is dropped here along with any trailing
  // blanks of the text.
  return TrimRight(wrapped);
}

// No body means no hint, even when there is a title. Otherwise the result is never empty, and only
// the body is wrapped.
std::string BonusHintText(const std::string& title, const std::string& body) {
  if (body.empty()) return {};
  return "<SG>" + title + "</SG/>\r\n" + WrapHintText(body);
}

// Works on a copy, so the stored address keeps its "%D" and can serve again on another day.
// Entries that are not television pages, and addresses without the mark, come back unchanged. Only
// the first mark is replaced.
std::string BonusPageUrl(int entry, const std::string& url, TDateTime today) {
  std::string address = url;
  if (!IsBonusTvEntry(entry)) return address;
  const std::size_t p = address.find("%D");
  if (p == std::string::npos) return address;
  int y, m, d;
  DecodeDate(today, y, m, d);
  char date[16];
  // Day, month, then year, without separators: day 5 of month 3 in 2010 gives 05032010.
  std::snprintf(date, sizeof date, "%02d%02d%04d", d, m, y);
  address.replace(p, 2, date);
  return address;
}

}  // namespace qfb
