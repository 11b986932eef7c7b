// The words of the generated forum: names, subjects, sentences, links, and
// the forms the board gives a character.
//
// Every draw from the engine sits in its own statement: C++ leaves the order
// of operands of + and of function arguments open, and two draws in one
// expression could come out swapped on another compiler.
#include <string_view>

#include "forumgen/GenParts.h"

namespace qfb::gen::detail {

// Writes plain text as the board would, choosing among the forms a
// character may take. A numeric reference above 255 is a Unicode code point
// that the reader brings back to its Windows-1252 byte ("&#8217;" is 0x92).
void EncodeInto(TGenRandom& rnd, std::string_view plain, TEnc& out) {
  // Appends to out without clearing it, so a caller can build one text from several pieces.
  for (const char ch : plain) {
    // Where char is signed, 0xE9 would be negative: it would match no case below and fail the test
    // for 0x80 and above.
    const auto c = static_cast<unsigned char>(ch);
    // Both forms start as the raw byte and only html is replaced, so the expected reading equals
    // the plain text whichever form is drawn.
    std::string html(1, ch);
    std::string read(1, ch);
    switch (c) {
      // The double quote and the ampersand have a single form and take no draw. A bare ampersand
      // could be read as the start of an entity.
      case '"': html = "&quot;"; break;
      case '&': html = "&amp;"; break;
      case '\'':
        if (rnd.Chance(40)) html = "&#039;";
        break;
      case 0xE9: {
        // Form 0 keeps the raw byte, so all three spellings of this letter turn up on the pages.
        const int form = rnd.Range(0, 2);
        if (form == 1) html = "&eacute;";
        if (form == 2) html = "&#233;";
        break;
      }
      case 0xE8:
        if (rnd.Chance(50)) html = "&egrave;";
        break;
      case 0xEA:
        if (rnd.Chance(50)) html = "&ecirc;";
        break;
      case 0xEE:
        if (rnd.Chance(50)) html = "&icirc;";
        break;
      case 0xEF:
        if (rnd.Chance(50)) html = "&iuml;";
        break;
      case 0xC7:
        if (rnd.Chance(50)) html = "&Ccedil;";
        break;
      case 0xD4:
        if (rnd.Chance(50)) html = "&Ocirc;";
        break;
      // This byte and 0x80 need cases of their own because their Unicode code points differ from
      // their byte values: 0x92 is 8217 and 0x80, the euro sign, is 8364. The default case would
      // write 146 and 128.
      case 0x92:
        if (rnd.Chance(60)) html = "&#8217;";
        break;
      case 0x80:
        if (rnd.Chance(60)) html = "&#8364;";
        break;
      default:
        // From 0xA0 up, Windows-1252 and Unicode agree, so the byte value serves as the reference:
        // 0xE0 gives "&#224;". The range test comes first, so plain ASCII uses no draw.
        if (c >= 0x80 && rnd.Chance(25)) html = "&#" + std::to_string(c) + ";";
        break;
    }
    out.Html += html;
    out.Read += read;
  }
}

// Starts from an empty pair, for a text encoded in one go.
TEnc Encode(TGenRandom& rnd, std::string_view plain) {
  TEnc e;
  EncodeInto(rnd, plain, e);
  return e;
}

// No name holds " le " (it splits quotation headers) nor any markup.
const std::vector<TGenAuthor> kMembers = {
    {"Jean-Pierre", 12},
    {"Fran\xE7ois", 57},
    {"Ren\xE9", 108},
    {"L\xE9"
     "a",
     131},
    {"St\xE9phane", 164},
    {"H\xE9l\xE8ne", 201},
    {"G\xE9rard", 233},
    {"nikonaute", 278},
    {"Canon_Fan", 305},
    {"Photogr@phe", 342},
    {"Olivier M.", 377},
    {"Zo\xE9", 412},
    {"Beno\xEEt", 450},
    {"Chlo\xE9", 489},
    {"Mathieu", 517},
    {"Pascal75", 553},
    {"Yves", 598},
    {"Dani\xE8le", 622},
    {"Ma\xEBl", 667},
    {"Th\xE9o", 701},
    {"Agn\xE8s", 745},
    {"C\xE9"
     "dric",
     780},
    {"J\xE9r\xF4me", 812},
    {"Fr\xE9"
     "d\xE9ric",
     857},
    {"Anne-Sophie", 893},
    {"bruno.l", 921},
    {"macro_man", 966},
    {"V\xE9ronique", 1004},
    {"Herv\xE9", 1043},
    {"Pierrot", 1077},
};

// PickAuthor gives these names the number 0, which no member has. Like the members' names, they
// hold neither " le " nor markup.
const std::vector<std::string> kGuests = {"Invit\xE9", "Marc (invit\xE9)", "Sylvie", "un visiteur"};

// Some literals are split after a hex escape because the escape takes in every hex digit that
// follows: "\xE9" directly before "er" would be read as \xE9e, which does not fit a char. The
// compiler joins the pieces again.
const std::vector<std::string> kSubjects = {
    "Quel objectif pour le portrait ?",
    "D3 & D300 : premi\xE8res impressions",
    "Probl\xE8me de mise au point avec le 50 mm",
    "Balance des blancs en int\xE9rieur",
    "Sortie photo \xE0 \xC9tretat ce week-end",
    "Le \"bokeh\" du 85 mm f/1,8",
    "Avis sur le Canon EOS 40D",
    "Pi\xE8ge photo pour les oiseaux",
    "Lightroom : cr\xE9"
    "er un catalogue par ann\xE9"
    "e ?",
    "Impression A3 : quel papier choisir ?",
    "Nettoyage du capteur, c'est grave docteur ?",
    "Mon site : paysages d'\xCEle-de-France",
    "L\x92hiver au Qu\xE9"
    "bec",
    "Argentique : d\xE9veloppement N&B maison",
    "Flash cobra ou torche ?",
    "R\xE9glages pour la photo de nuit",
    "Objectif macro : 100 mm ou 150 mm ?",
    "Gare Saint-Lazare, \xE9t\xE9 2007",
    "\xC7"
    "a vaut le coup, le 70-200 f/4 ?",
    "Cath\xE9"
    "drale de Reims : HDR ou pas ?",
    "\xD4 rage, \xF4 d\xE9sespoir : mon bo\xEEtier ne s'allume plus",
    "Na\xEFve question sur l'ISO",
    "Ma\xEEtriser l'exposition au spotm\xE8tre",
    "For\xEAt de Fontainebleau en automne",
    "Le 24-70 de Tamron vaut-il le Nikkor ?",
    "O\xF9 faire r\xE9parer un vieux Leica ?",
};

// SubjectPlain adds nothing between the parts, so each ending brings its own leading space. Half
// of the entries are empty, which leaves many subjects without an ending.
const std::vector<std::string> kSubjectEnds = {
    "", "", "", "", " (suite)", " [r\xE9solu]", " !", " - vos avis"};

// Together with kSubjects these cover each character that has its own case in EncodeInto. Some
// occur only once in the two lists: the euro sign in the last sentence here, 0xD4 in a single
// subject. Dropping such an entry leaves its case unused by them.
const std::vector<std::string> kSentences = {
    "Bonjour \xE0 tous,",
    "J'ai enfin re\xE7u mon nouveau bo\xEEtier et je voudrais vos avis.",
    "Les couleurs sont un peu ternes sur l'\xE9"
    "cran, mais superbes \xE0 l'impression.",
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
    "\xC7"
    "a d\xE9pend surtout de la focale.",
    "Je l'ai pay\xE9 450 \x80 d'occasion, sans regret.",
};

const std::vector<std::string> kLinkTexts = {"le test complet",
                                             "la fiche technique",
                                             "mon site",
                                             "cet article tr\xE8s clair",
                                             "la galerie",
                                             "le fil pr\xE9"
                                             "c\xE9"
                                             "dent"};

// Plain ASCII without quotes or ampersands, so EncodeInto would leave these addresses unchanged.
// Several end in a slash, for which FileNamePart returns an empty string.
const std::vector<std::string> kSites = {
    "http://www.dpreview.com/reviews/canoneos40d/",
    "http://www.nikon.fr/",
    "http://www.flickr.com/photos/lumivore/",
    "http://fr.wikipedia.org/wiki/Profondeur_de_champ",
    "http://www.photo-passion.fr/galerie/",
    "http://www.chassimages.com/forum/",
    "http://www.lumivore.fr/magazine/numero42.html",
};

// Without accents, unlike the place names in the subjects, so a file name reads the same raw or
// encoded.
const std::vector<std::string> kPictureStems = {"heron", "etretat", "portrait", "reims",
                                                "macro", "brume",   "lazare",   "quebec"};

// The last Alt holds an apostrophe, which EncodeInto may write as "&#039;".
const std::vector<TSmiley> kSmileys = {
    {"smiley.gif", ":)"},  {"wink.gif", ";)"}, {"cheesy.gif", ":D"}, {"grin.gif", ";D"},
    {"shocked.gif", ":o"}, {"cool.gif", "8)"}, {"tongue.gif", ":P"}, {"cry.gif", ":'("}};

// Takes what follows the last slash: "numero42.html" for the last of kSites. Without a slash the
// whole text comes back. A query string is not removed.
std::string FileNamePart(const std::string& url) {
  const auto slash = url.rfind('/');
  return slash == std::string::npos ? url : url.substr(slash + 1);
}

std::string PictureName(TGenRandom& rnd) {
  // About three names in ten look like a camera's, with four digits and an upper-case extension;
  // the others join a stem and a number, in lower case. Nothing keeps two calls from returning the
  // same name.
  if (rnd.Chance(30)) {
    const int n = rnd.Range(1000, 9999);
    return "IMG_" + std::to_string(n) + ".JPG";
  }
  const std::string& stem = rnd.Pick(kPictureStems);
  const int n = rnd.Range(1, 250);
  return stem + "_" + std::to_string(n) + ".jpg";
}

TGenAuthor PickAuthor(TGenRandom& rnd, int guestPercent) {
  // guestPercent is the chance, out of 100, of a guest.
  if (rnd.Chance(guestPercent)) return {rnd.Pick(kGuests), 0};
  return rnd.Pick(kMembers);
}

// Returns raw Windows-1252 text such as "Avis sur le Canon EOS 40D (suite)", which callers pass
// through Encode to get the page's form. The two picks stay in separate statements to fix their
// order.
std::string SubjectPlain(TGenRandom& rnd) {
  const std::string& s = rnd.Pick(kSubjects);
  const std::string& end = rnd.Pick(kSubjectEnds);
  return s + end;
}

}  // namespace qfb::gen::detail
