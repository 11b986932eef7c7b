// Message bodies: quotations, links, smileys and pictures, each with what
// the reader should make of it.
//
// Every draw from the engine sits in its own statement: C++ leaves the order
// of operands of + and of function arguments open, and two draws in one
// expression could come out swapped on another compiler.
#include <algorithm>
#include <string_view>

#include "forumgen/GenParts.h"

namespace qfb::gen::detail {

namespace {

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
    line.AnchorLinks.push_back(
        MakeLink(static_cast<int>(line.Shown.size()), static_cast<int>(text.Read.size()), url));
    line.Shown += text.Read;
    if (kind == kTextPlain && IsJpegAddress(url))
      line.AnchorImages.push_back(TextPicture(url, FileNamePart(url)));
  }

  void Picture(std::uint8_t kind, TLine& line) {
    const std::string url = PictureUrl();
    line.Html += "<img src=\"" + url + "\" alt=\"\" border=\"0\" />";
    line.PictureLinks.push_back(
        MakeLink(static_cast<int>(line.Shown.size()), static_cast<int>(url.size()), url));
    line.Shown += url;
    if (kind == kTextPlain && IsJpegAddress(url))
      line.PictureImages.push_back(TextPicture(url, FileNamePart(url)));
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

}  // namespace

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
    im.Label = a.Labelled ? a.FileName : "Image " + std::to_string(msg.Expected.Images.size() + 1);
    msg.Expected.Images.push_back(im);
    msg.Attachments.push_back(a);
  }
}

}  // namespace qfb::gen::detail
