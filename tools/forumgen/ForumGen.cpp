// The content of the generated forum: discussions, messages, their texts and
// what the reader should make of them.
//
// Every draw from the engine sits in its own statement: C++ leaves the order
// of operands of + and of function arguments open, and two draws in one
// expression could come out swapped on another compiler.
#include "forumgen/ForumGen.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace qfb::gen {

int TGenRandom::Range(int lo, int hi) {
  if (hi <= lo) return lo;
  const auto span = static_cast<std::uint32_t>(hi - lo) + 1u;
  return lo + static_cast<int>(Engine() % span);
}

// ---------------------------------------------------------------- dates

namespace {

constexpr std::int64_t kDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's method).
std::int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = static_cast<int>(y - era * 400);
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = static_cast<int>(z - era * 146097);
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(yoe + era * 400) + (m <= 2);
}

// 1899-12-30 is day 0 of the reader's dates.
constexpr std::int64_t kSerialShift = 25569;

std::int64_t DaySerial(int y, int m, int d) { return DaysFromCivil(y, m, d) + kSerialShift; }

const char* const kMonths[12] = {"janvier", "f\xE9vrier",  "mars",     "avril",
                                 "mai",     "juin",        "juillet",  "ao\xFBt",
                                 "septembre", "octobre",   "novembre", "d\xE9" "cembre"};

std::string Two(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

std::string TimeText(const TGenDate& d) {
  return Two(d.Hour) + ":" + Two(d.Minute) + ":" + Two(d.Second);
}

}  // namespace

std::int64_t GenSeconds(const TGenDate& d) {
  return DaySerial(d.Year, d.Month, d.Day) * kDay + d.Hour * 3600 + d.Minute * 60 + d.Second;
}

TGenDate GenDateAt(std::int64_t seconds, const TGenDay& today) {
  TGenDate d;
  const std::int64_t day = seconds / kDay;
  std::int64_t rest = seconds % kDay;
  CivilFromDays(day - kSerialShift, d.Year, d.Month, d.Day);
  d.Hour = static_cast<int>(rest / 3600);
  rest %= 3600;
  d.Minute = static_cast<int>(rest / 60);
  d.Second = static_cast<int>(rest % 60);
  const std::int64_t todaySerial = DaySerial(today.Year, today.Month, today.Day);
  d.Relative = day == todaySerial ? 1 : day == todaySerial - 1 ? 2 : 0;
  return d;
}

std::string ForumDateText(const TGenDate& d) {
  if (d.Relative == 1) return "<strong>Aujourd'hui</strong> &agrave; " + TimeText(d);
  if (d.Relative == 2) return "<strong>Hier</strong> &agrave; " + TimeText(d);
  return std::string(kMonths[d.Month - 1]) + " " + Two(d.Day) + ", " + std::to_string(d.Year) +
         ", " + TimeText(d);
}

TDateTime GenDateValue(const TGenDate& d) {
  return static_cast<double>(DaySerial(d.Year, d.Month, d.Day)) +
         static_cast<double>(d.Hour * 3600 + d.Minute * 60 + d.Second) / 86400.0;
}

TDateTime GenDayValue(const TGenDay& day) {
  return static_cast<double>(DaySerial(day.Year, day.Month, day.Day));
}

std::string GenDateTimeText(const TGenDate& d) {
  std::string s = Two(d.Day) + "/" + Two(d.Month) + "/" + std::to_string(d.Year);
  if (d.Hour != 0 || d.Minute != 0 || d.Second != 0) s += " " + TimeText(d);
  return s;
}

// ---------------------------------------------------------------- words

namespace {

struct TEnc {
  std::string Html;  // as the page writes it
  std::string Read;  // as the reader decodes it
};

// Writes plain text as the board would, choosing among the forms a
// character may take. A numeric reference above 255 is a Unicode code point
// that the reader brings back to its Windows-1252 byte ("&#8217;" is 0x92).
void EncodeInto(TGenRandom& rnd, std::string_view plain, TEnc& out) {
  for (const char ch : plain) {
    const auto c = static_cast<unsigned char>(ch);
    std::string html(1, ch);
    std::string read(1, ch);
    switch (c) {
      case '"': html = "&quot;"; break;
      case '&': html = "&amp;"; break;
      case '\'':
        if (rnd.Chance(40)) html = "&#039;";
        break;
      case 0xE9: {
        const int form = rnd.Range(0, 2);
        if (form == 1) html = "&eacute;";
        if (form == 2) html = "&#233;";
        break;
      }
      case 0xE8: if (rnd.Chance(50)) html = "&egrave;"; break;
      case 0xEA: if (rnd.Chance(50)) html = "&ecirc;"; break;
      case 0xEE: if (rnd.Chance(50)) html = "&icirc;"; break;
      case 0xEF: if (rnd.Chance(50)) html = "&iuml;"; break;
      case 0xC7: if (rnd.Chance(50)) html = "&Ccedil;"; break;
      case 0xD4: if (rnd.Chance(50)) html = "&Ocirc;"; break;
      case 0x92: if (rnd.Chance(60)) html = "&#8217;"; break;
      case 0x80: if (rnd.Chance(60)) html = "&#8364;"; break;
      default:
        if (c >= 0x80 && rnd.Chance(25)) html = "&#" + std::to_string(c) + ";";
        break;
    }
    out.Html += html;
    out.Read += read;
  }
}

TEnc Encode(TGenRandom& rnd, std::string_view plain) {
  TEnc e;
  EncodeInto(rnd, plain, e);
  return e;
}

// No name holds " le " (it splits quotation headers) nor any markup.
const std::vector<TGenAuthor> kMembers = {
    {"Jean-Pierre", 12},      {"Fran\xE7ois", 57},     {"Ren\xE9", 108},
    {"L\xE9" "a", 131},       {"St\xE9phane", 164},    {"H\xE9l\xE8ne", 201},
    {"G\xE9rard", 233},       {"nikonaute", 278},      {"Canon_Fan", 305},
    {"Photogr@phe", 342},     {"Olivier M.", 377},     {"Zo\xE9", 412},
    {"Beno\xEEt", 450},       {"Chlo\xE9", 489},       {"Mathieu", 517},
    {"Pascal75", 553},        {"Yves", 598},           {"Dani\xE8le", 622},
    {"Ma\xEBl", 667},         {"Th\xE9o", 701},        {"Agn\xE8s", 745},
    {"C\xE9" "dric", 780},    {"J\xE9r\xF4me", 812},   {"Fr\xE9" "d\xE9ric", 857},
    {"Anne-Sophie", 893},     {"bruno.l", 921},        {"macro_man", 966},
    {"V\xE9ronique", 1004},   {"Herv\xE9", 1043},      {"Pierrot", 1077},
};

const std::vector<std::string> kGuests = {"Invit\xE9", "Marc (invit\xE9)", "Sylvie",
                                          "un visiteur"};

const std::vector<std::string> kSubjects = {
    "Quel objectif pour le portrait ?",
    "D3 & D300 : premi\xE8res impressions",
    "Probl\xE8me de mise au point avec le 50 mm",
    "Balance des blancs en int\xE9rieur",
    "Sortie photo \xE0 \xC9tretat ce week-end",
    "Le \"bokeh\" du 85 mm f/1,8",
    "Avis sur le Canon EOS 40D",
    "Pi\xE8ge photo pour les oiseaux",
    "Lightroom : cr\xE9" "er un catalogue par ann\xE9" "e ?",
    "Impression A3 : quel papier choisir ?",
    "Nettoyage du capteur, c'est grave docteur ?",
    "Mon site : paysages d'\xCEle-de-France",
    "L\x92hiver au Qu\xE9" "bec",
    "Argentique : d\xE9veloppement N&B maison",
    "Flash cobra ou torche ?",
    "R\xE9glages pour la photo de nuit",
    "Objectif macro : 100 mm ou 150 mm ?",
    "Gare Saint-Lazare, \xE9t\xE9 2007",
    "\xC7" "a vaut le coup, le 70-200 f/4 ?",
    "Cath\xE9" "drale de Reims : HDR ou pas ?",
    "\xD4 rage, \xF4 d\xE9sespoir : mon bo\xEEtier ne s'allume plus",
    "Na\xEFve question sur l'ISO",
    "Ma\xEEtriser l'exposition au spotm\xE8tre",
    "For\xEAt de Fontainebleau en automne",
    "Le 24-70 de Tamron vaut-il le Nikkor ?",
    "O\xF9 faire r\xE9parer un vieux Leica ?",
};

const std::vector<std::string> kSubjectEnds = {"", "", "", "", " (suite)", " [r\xE9solu]", " !",
                                               " - vos avis"};

const std::vector<std::string> kSentences = {
    "Bonjour \xE0 tous,",
    "J'ai enfin re\xE7u mon nouveau bo\xEEtier et je voudrais vos avis.",
    "Les couleurs sont un peu ternes sur l'\xE9" "cran, mais superbes \xE0 l'impression.",
    "Quelqu'un a-t-il d\xE9j\xE0 essay\xE9 ce r\xE9glage ?",
    "Merci pour vos r\xE9ponses !",
    "Voici quelques images prises ce matin au lever du soleil.",
    "Le piqu\xE9 est excellent d\xE8s f/4, un peu moins \xE0 pleine ouverture.",
    "\xC0 mon avis, le tr\xE9pied est indispensable pour ce genre de photo.",
    "C'est le \"mode rafale\" qui pose probl\xE8me.",
    "Tout d\xE9pend de ton budget & de ce que tu photographies.",
    "J'utilise Lightroom depuis deux ans sans souci.",
    "Bravo, tr\xE8s belle lumi\xE8re sur la deuxi\xE8me.",
    "On se retrouve devant la gare vers 9 h ?",
    "La mise au point manuelle reste plus s\xFBre en macro.",
    "Le capteur plein format change tout en basse lumi\xE8re.",
    "Je plussoie, l\x92objectif est une vraie merveille.",
    "Na\xEFvement, j'aurais pens\xE9 le contraire.",
    "La for\xEAt \xE9tait magnifique sous la brume.",
    "\xC7" "a d\xE9pend surtout de la focale.",
    "Je l'ai pay\xE9 450 \x80 d'occasion, sans regret.",
};

const std::vector<std::string> kLinkTexts = {"le test complet", "la fiche technique", "mon site",
                                             "cet article tr\xE8s clair", "la galerie",
                                             "le fil pr\xE9" "c\xE9" "dent"};

const std::vector<std::string> kSites = {
    "http://www.dpreview.com/reviews/canoneos40d/",
    "http://www.nikon.fr/",
    "http://www.flickr.com/photos/lumivore/",
    "http://fr.wikipedia.org/wiki/Profondeur_de_champ",
    "http://www.photo-passion.fr/galerie/",
    "http://www.chassimages.com/forum/",
    "http://www.lumivore.fr/magazine/numero42.html",
};

const std::vector<std::string> kPictureStems = {"heron", "etretat", "portrait", "reims",
                                                "macro", "brume", "lazare", "quebec"};

struct TSmiley {
  const char* File;
  const char* Alt;
};
const std::vector<TSmiley> kSmileys = {{"smiley.gif", ":)"}, {"wink.gif", ";)"},
                                       {"cheesy.gif", ":D"}, {"grin.gif", ";D"},
                                       {"shocked.gif", ":o"}, {"cool.gif", "8)"},
                                       {"tongue.gif", ":P"},  {"cry.gif", ":'("}};

std::string FileNamePart(const std::string& url) {
  const auto slash = url.rfind('/');
  return slash == std::string::npos ? url : url.substr(slash + 1);
}

std::string PictureName(TGenRandom& rnd) {
  if (rnd.Chance(30)) {
    const int n = rnd.Range(1000, 9999);
    return "IMG_" + std::to_string(n) + ".JPG";
  }
  const std::string& stem = rnd.Pick(kPictureStems);
  const int n = rnd.Range(1, 250);
  return stem + "_" + std::to_string(n) + ".jpg";
}

TGenAuthor PickAuthor(TGenRandom& rnd, int guestPercent) {
  if (rnd.Chance(guestPercent)) return {rnd.Pick(kGuests), 0};
  return rnd.Pick(kMembers);
}

std::string SubjectPlain(TGenRandom& rnd) {
  const std::string& s = rnd.Pick(kSubjects);
  const std::string& end = rnd.Pick(kSubjectEnds);
  return s + end;
}

// ---------------------------------------------------------------- bodies

// One shown line: its HTML and what the reader makes of it, the link starts
// counted in Shown. The link pass of the reader runs before the picture
// pass, hence two lists of each.
struct TLine {
  std::string Html;
  std::string Shown;
  std::vector<TEnrLien> AnchorLinks, PictureLinks;
  std::vector<TEnrImage> AnchorImages, PictureImages;
};

TEnrImage TextPicture(const std::string& url, const std::string& label) {
  TEnrImage im;
  im.Kind = kImageOfText;
  im.State = kImagePlaceholder;
  im.Url = url;
  im.Label = label;
  return im;
}

class TBodyMaker final {
 public:
  TBodyMaker(TGenRandom& rnd, const std::string& picPrefix, TEnrContDisc& expected)
      : Rnd(rnd), PicPrefix(picPrefix), Exp(expected) {}

  std::string Html;

  // A paragraph of n lines; at the top it reads as ordinary text. Only its
  // first and last lines are never empty (the reader drops a blank last one).
  void Paragraph(std::uint8_t kind, int n) {
    for (int i = 0; i < n; ++i) {
      if (i > 0) Html += "<br />";
      TLine line;
      const bool blank = i > 0 && i + 1 < n && Rnd.Chance(12);
      if (!blank) FillLine(kind, line);
      Html += line.Html;
      Emit(kind, line);
    }
  }

  // A quotation block. Its header names the quoted author and date, the
  // author only, or nothing; its content may hold one inner quotation.
  void Quote(const TGenAuthor& who, const TGenDate& when, int quotedMsg, bool allowNested) {
    const int variant = Rnd.Range(0, 9);
    Html += "<div class=\"quoteheader\">";
    if (variant < 7) {
      const std::string ref = std::string(1, kPrefMark) + "index.php/topic," +
                              std::string(1, kTopicMark) + ".msg" + std::to_string(quotedMsg) +
                              ".html#msg" + std::to_string(quotedMsg);
      Html += "<a href=\"" + ref + "\">Citation de: " + who.Name + " le " + ForumDateText(when) +
              "</a>";
      EmitRaw(kTextQuote, who.Name + " le " + GenDateTimeText(when) + " :");
    } else if (variant < 9) {
      Html += "Citation de: " + who.Name;
      EmitRaw(kTextQuote, who.Name + " :");
    } else {
      Html += "Citation";
    }
    Html += "</div><div class=\"quote\">";
    if (allowNested && Rnd.Chance(30)) {
      // The outer block's own text, before and after the inner one, is
      // quoted text too.
      if (Rnd.Chance(60)) {
        const int lines = Rnd.Range(1, 2);
        Paragraph(kTextQuote, lines);
      }
      const TGenAuthor& inner = Rnd.Pick(kMembers);
      const int back = Rnd.Range(3600, 20 * 86400);
      const TGenDate innerDate = GenDateAt(GenSeconds(when) - back, Today);
      Quote(inner, innerDate, quotedMsg - 1 - Rnd.Range(0, 5), false);
      if (Rnd.Chance(60)) {
        const int lines = Rnd.Range(1, 2);
        Paragraph(kTextQuote, lines);
      }
    } else {
      const int lines = Rnd.Range(1, 3);
      Paragraph(kTextQuote, lines);
    }
    Html += "</div>";
  }

  TGenDay Today;

 private:
  TGenRandom& Rnd;
  const std::string& PicPrefix;
  TEnrContDisc& Exp;
  int ShownLength = 0;  // the shown text so far, two characters per line break

  void FillLine(std::uint8_t kind, TLine& line) {
    const int parts = Rnd.Range(1, 3);
    for (int i = 0; i < parts; ++i) {
      if (i > 0) Plain(line, " ");
      const int roll = Rnd.Range(0, 99);
      if ((i == 0 && roll < 85) || roll < 50) {
        const std::string& s = Rnd.Pick(kSentences);
        Text(line, s);
      } else if (roll < 64) {
        Link(kind, line);
      } else if (roll < 76) {
        Picture(kind, line);
      } else if (roll < 84) {
        LinkedPicture(kind, line);
      } else {
        Smiley(line);
      }
    }
  }

  static void Plain(TLine& line, const std::string& s) {
    line.Html += s;
    line.Shown += s;
  }

  void Text(TLine& line, const std::string& plain) {
    const TEnc e = Encode(Rnd, plain);
    line.Html += e.Html;
    line.Shown += e.Read;
  }

  static TEnrLien MakeLink(int start, int length, const std::string& url) {
    TEnrLien l;
    l.Start = start;
    l.Length = length;
    l.Url = url;
    return l;
  }

  std::string PictureUrl() { return PicPrefix + PictureName(Rnd); }

  void Link(std::uint8_t kind, TLine& line) {
    std::string url;
    if (Rnd.Chance(25)) {
      url = PictureUrl();
    } else {
      url = Rnd.Pick(kSites);
    }
    TEnc text;
    if (Rnd.Chance(50)) {
      text.Html = text.Read = url;
    } else {
      const std::string& t = Rnd.Pick(kLinkTexts);
      EncodeInto(Rnd, t, text);
    }
    line.Html += "<a href=\"" + url + "\" target=\"_blank\">" + text.Html + "</a>";
    line.AnchorLinks.push_back(MakeLink(static_cast<int>(line.Shown.size()),
                                        static_cast<int>(text.Read.size()), url));
    line.Shown += text.Read;
    if (kind == kTextPlain && IsJpegAddress(url)) line.AnchorImages.push_back(TextPicture(url, FileNamePart(url)));
  }

  void Picture(std::uint8_t kind, TLine& line) {
    const std::string url = PictureUrl();
    line.Html += "<img src=\"" + url + "\" alt=\"\" border=\"0\" />";
    line.PictureLinks.push_back(
        MakeLink(static_cast<int>(line.Shown.size()), static_cast<int>(url.size()), url));
    line.Shown += url;
    if (kind == kTextPlain && IsJpegAddress(url)) line.PictureImages.push_back(TextPicture(url, FileNamePart(url)));
  }

  // A thumbnail that links to the full picture or to a page: the reader
  // shows the link target and takes the thumbnail whatever the block.
  void LinkedPicture(std::uint8_t kind, TLine& line) {
    const std::string pic = PictureUrl();
    std::string target;
    if (Rnd.Chance(60)) {
      target = PicPrefix + "grand/" + FileNamePart(pic);
    } else {
      target = Rnd.Pick(kSites);
    }
    line.Html += "<a href=\"" + target + "\" target=\"_blank\"><img src=\"" + pic +
                 "\" alt=\"\" border=\"0\" /></a>";
    line.AnchorImages.push_back(TextPicture(pic, target));
    line.AnchorLinks.push_back(
        MakeLink(static_cast<int>(line.Shown.size()), static_cast<int>(target.size()), target));
    line.Shown += target;
    if (kind == kTextPlain && IsJpegAddress(target))
      line.AnchorImages.push_back(TextPicture(target, FileNamePart(target)));
  }

  void Smiley(TLine& line) {
    const TSmiley& s = Rnd.Pick(kSmileys);
    line.Html += "<img src=\"" + std::string(1, kPrefMark) + "Smileys/default/" + s.File +
                 "\" alt=\"" + s.Alt + "\" border=\"0\" />";
  }

  void Emit(std::uint8_t kind, const TLine& line) {
    for (const auto* list : {&line.AnchorLinks, &line.PictureLinks})
      for (TEnrLien l : *list) {
        l.Start += ShownLength;
        Exp.Links.push_back(l);
      }
    for (const auto* list : {&line.AnchorImages, &line.PictureImages})
      for (const TEnrImage& im : *list) Exp.Images.push_back(im);
    EmitRaw(kind, line.Shown);
  }

  void EmitRaw(std::uint8_t kind, const std::string& text) {
    TEnrTexte t;
    t.Kind = kind;
    t.Text = text;
    Exp.Texts.push_back(t);
    ShownLength += static_cast<int>(text.size()) + 2;
  }
};

std::int32_t LinkKindsOf(const TEnrContDisc& m) {
  int pictures = static_cast<int>(m.Images.size());
  int others = 0;
  for (const TEnrLien& l : m.Links) {
    if (IsJpegAddress(l.Url))
      ++pictures;
    else
      ++others;
  }
  return (pictures > 0 ? 1 : 0) + (others > 0 ? 2 : 0);
}

void MakeBody(TGenRandom& rnd, const TGenTopic& topic, std::size_t index, TGenMessage& msg) {
  TBodyMaker body(rnd, topic.Options.PicPrefix, msg.Expected);
  body.Today = topic.Options.Today;
  if (rnd.Chance(3)) return;  // a picture alone, or nothing at all
  bool quoteNext = index > 0 && rnd.Chance(40);
  const int blocks = rnd.Range(1, 3);
  for (int b = 0; b < blocks; ++b) {
    if (quoteNext) {
      TGenAuthor who;
      TGenDate when;
      int quoted;
      if (index > 0 && rnd.Chance(70)) {
        const std::size_t q = index - 1 - static_cast<std::size_t>(rnd.Range(0, index > 3 ? 2 : 0));
        who = topic.Messages[q].Author;
        when = topic.Messages[q].Date;
        quoted = topic.Messages[q].MsgId;
      } else {
        who = rnd.Pick(kMembers);
        const int back = rnd.Range(600, 30 * 86400);
        when = GenDateAt(GenSeconds(msg.Date) - back, topic.Options.Today);
        quoted = msg.MsgId - rnd.Range(5, 500);
      }
      body.Quote(who, when, quoted, true);
      quoteNext = rnd.Chance(20);  // two quotations in a row now and then
    } else {
      const int lines = rnd.Range(1, 4);
      body.Paragraph(kTextPlain, lines);
      quoteNext = true;
    }
  }
  msg.BodyHtml = body.Html;
}

void AddAttachments(TGenRandom& rnd, const std::string& picPrefix, TGenMessage& msg) {
  const int roll = rnd.Range(0, 99);
  const int count = roll < 72 ? 0 : roll < 90 ? 1 : 2;
  for (int i = 0; i < count; ++i) {
    TGenAttachment a;
    a.FileName = PictureName(rnd);
    a.Url = picPrefix + "attach/" + a.FileName;
    a.Labelled = rnd.Chance(65);
    TEnrImage im;
    im.Kind = kImageAttached;
    im.Url = a.Url;
    im.Label = a.Labelled ? a.FileName
                          : "Image " + std::to_string(msg.Expected.Images.size() + 1);
    msg.Expected.Images.push_back(im);
    msg.Attachments.push_back(a);
  }
}

std::int64_t DefaultNow(const TGenDay& today) {
  TGenDate d;
  d.Year = today.Year;
  d.Month = today.Month;
  d.Day = today.Day;
  d.Hour = 18;
  return GenSeconds(d);
}

}  // namespace

// ---------------------------------------------------------------- forum

TGenForum GenerateForum(const TGenForumOptions& options) {
  TGenForum forum;
  forum.Options = options;
  TGenRandom rnd(options.Seed);
  std::int64_t when = DefaultNow(options.Today) + 30 * 60;
  int topicId = 48000 + rnd.Range(0, 999);
  forum.Discs.reserve(static_cast<std::size_t>(std::max(0, options.DiscCount)));
  for (int i = 0; i < options.DiscCount; ++i) {
    TGenDisc d;
    const int gap = rnd.Range(i == 0 ? 0 : 120, i == 0 ? 1800 : 9 * 3600);
    when -= gap;
    d.LastDate = GenDateAt(when, options.Today);
    const int step = rnd.Range(1, 6);
    topicId -= step;
    d.TopicId = topicId;

    const std::string title = SubjectPlain(rnd);
    const TEnc t = Encode(rnd, title);
    d.TitleHtml = t.Html;
    d.Title = t.Read;

    std::string preview;
    const int sentences = rnd.Range(1, 3);
    for (int s = 0; s < sentences; ++s) {
      if (s > 0) preview += " ";
      preview += rnd.Pick(kSentences);
    }
    if (preview.size() > 100) preview = preview.substr(0, 100) + "...";
    const TEnc p = Encode(rnd, preview);
    d.PreviewHtml = p.Html;
    d.Preview = p.Read;

    d.Author = PickAuthor(rnd, options.GuestPercent);
    const int kind = rnd.Range(0, 99);
    if (kind < 60) {
      d.Replies = rnd.Range(0, 10);
    } else if (kind < 90) {
      d.Replies = rnd.Range(11, 60);
    } else {
      d.Replies = rnd.Range(61, 400);
    }
    const int perReply = rnd.Range(5, 30);
    const int base = rnd.Range(10, 200);
    d.Views = d.Replies * perReply + base;
    d.LastPoster = d.Replies == 0 ? d.Author : PickAuthor(rnd, options.GuestPercent);
    d.FirstMsgId = topicId * 9 + 3;
    d.LastMsgId = d.FirstMsgId + d.Replies * 7;
    forum.Discs.push_back(std::move(d));
  }
  return forum;
}

TGenTopicOptions TopicOptionsFor(const TGenForum& forum, std::size_t discIndex,
                                 const std::string& picPrefix) {
  const TGenDisc& d = forum.Discs.at(discIndex);
  TGenTopicOptions o;
  o.Seed = forum.Options.Seed ^ (static_cast<std::uint32_t>(d.TopicId) * 2654435761u);
  o.MessageCount = d.Replies + 1;
  o.GuestPercent = forum.Options.GuestPercent / 2;
  o.PicPrefix = picPrefix;
  o.Today = forum.Options.Today;
  o.SubjectHtml = d.TitleHtml;
  o.Subject = d.Title;
  o.FirstAuthor = d.Author;
  o.LastSeconds = GenSeconds(d.LastDate);
  return o;
}

// ---------------------------------------------------------------- topic

TGenTopic GenerateTopic(const TGenTopicOptions& options) {
  TGenTopic topic;
  topic.Options = options;
  TGenRandom rnd(options.Seed);
  const int count = std::max(1, options.MessageCount);

  if (options.SubjectHtml.empty()) {
    const std::string plain = SubjectPlain(rnd);
    const TEnc s = Encode(rnd, plain);
    topic.SubjectHtml = s.Html;
    topic.Subject = s.Read;
  } else {
    topic.SubjectHtml = options.SubjectHtml;
    topic.Subject = options.Subject;
  }
  const int perMessage = rnd.Range(8, 40);
  topic.Views = count * perMessage;

  // Dates from the last message backwards, at least a minute apart.
  std::vector<std::int64_t> seconds(static_cast<std::size_t>(count));
  std::int64_t when = options.LastSeconds != 0 ? options.LastSeconds : DefaultNow(options.Today);
  for (int i = count - 1; i >= 0; --i) {
    seconds[static_cast<std::size_t>(i)] = when;
    const int gap = rnd.Range(60, 6 * 3600);
    when -= gap;
  }

  int msgId = 100000 + rnd.Range(0, 99999);
  topic.Messages.resize(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < topic.Messages.size(); ++i) {
    TGenMessage& m = topic.Messages[i];
    const int step = rnd.Range(1, 40);
    msgId += step;
    m.MsgId = msgId;
    m.Date = GenDateAt(seconds[i], options.Today);
    if (i == 0 && !options.FirstAuthor.Name.empty()) {
      m.Author = options.FirstAuthor;
    } else {
      m.Author = PickAuthor(rnd, options.GuestPercent);
    }
    m.AvatarLines = rnd.Chance(40) ? 1 : 0;

    if (i == 0) {
      m.TitleHtml = topic.SubjectHtml;
      m.Expected.Title = topic.Subject;
    } else if (rnd.Chance(88)) {
      m.TitleHtml = "Re: " + topic.SubjectHtml;
      m.Expected.Title = "Re: " + topic.Subject;
    } else {
      const std::string plain = SubjectPlain(rnd);
      const TEnc t = Encode(rnd, plain);
      m.TitleHtml = t.Html;
      m.Expected.Title = t.Read;
    }
    m.Expected.Author = m.Author.Name;
    m.Expected.PostDate = GenDateValue(m.Date);

    MakeBody(rnd, topic, i, m);
    AddAttachments(rnd, options.PicPrefix, m);
    m.Expected.LinkKinds = LinkKindsOf(m.Expected);
  }
  return topic;
}

// ---------------------------------------------------------------- paging

int SitePageCount(int total, int perPage) {
  if (perPage <= 0 || total <= 0) return 1;
  return (total + perPage - 1) / perPage;
}

int SiteOffset(int total, int offset, int perPage) {
  if (perPage <= 0 || offset <= 0) return 0;
  if (offset >= total) return (SitePageCount(total, perPage) - 1) * perPage;
  return offset - offset % perPage;
}

std::vector<std::size_t> TopicFileOrder(const TGenTopic& topic, int perPage) {
  const int total = static_cast<int>(topic.Messages.size());
  const int pages = SitePageCount(total, perPage);
  std::vector<std::size_t> order;
  for (int page = pages; page >= 1; --page) {
    const int first = (page - 1) * perPage;
    const int last = std::min(total, first + perPage);
    for (int i = first; i < last; ++i) order.push_back(static_cast<std::size_t>(i));
  }
  return order;
}

}  // namespace qfb::gen
