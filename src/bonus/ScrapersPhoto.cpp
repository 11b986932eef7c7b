// Scrapers of the photography sources: the magazine, press rooms, brochures,
// dealer prices, support answers, lens tests and the shop.
#include "bonus/ScrapeFrame.h"
#include "text/Win1252.h"

namespace qfb {

void ScrapeMagazine(TScrapeContext& ctx) {
  const TStringList& lines = ctx.PageLines;
  for (int i = 0; i < LineCount(ctx); ++i) {
    std::string s = lines[i];
    int q, r;
    // The menu of links stands on one line ending with the first option.
    if (SkipPast("<br style=\"clear:both;\">", s) && EndsWith(s, "</option>")) {
      TStringList pieces;
      SplitList(pieces, s, "</a>");
      for (std::string p : pieces) {
        if (!SkipPast("<a href=\"", p) || !FindPos("\" ", p, q)) continue;
        const std::string address = FirstChars(p, q - 1);
        if (SkipPast("id=\"\">&#x25BA;&#x20;", p) && FindPos("</span>", p, r))
          ctx.AddResult(DecodeEntities(FirstChars(p, r - 1)), address);
      }
      continue;
    }
    // The issue list: one option per line, announced by the line above.
    if (SkipPast("</script><option value=\"", s) && i >= 1 && Contains(lines[i - 1], "'numinfo'") &&
        FindPos("\" ", s, q)) {
      const std::string address = ctx.Url + "?info=" + FirstChars(s, q - 1);
      if (SkipPast("\"\">- ", s)) {
        const std::string caption = Trim(WithoutLast(s, 16));
        if (!caption.empty()) ctx.AddResult(caption, address);
      }
    }
  }
}

void ScrapeDPReview(TScrapeContext& ctx) {
  const int end = ScanEnd(ctx.PageLines, "</ul>");
  const std::string root = SiteRoot(ctx.Url);
  for (int i = 0; i < end; ++i) {
    std::string s = ctx.PageLines[i];
    if (!SkipPast("<div class=\"newsheadline\"><a href=\"", s) &&
        !SkipPast("<li class=\"nomargin\"><a href=\"", s))
      continue;
    // The news address carries the day as yymmdd.
    const std::string date =
        "20" + CharsAt(s, 12, 2) + "-" + CharsAt(s, 14, 2) + "-" + CharsAt(s, 16, 2);
    if (AddLink(ctx, root, s, "</a>", "", "")) ctx.AddSubItem(date);
  }
}

void ScrapeNikonPress(TScrapeContext& ctx) {
  const std::string root = SiteRoot(ctx.Url);
  for (int i = 0; i < LineCount(ctx); ++i) {
    const std::string& line = ctx.PageLines[i];
    if (!Contains(line,
                  "<a href=\"/press_room/news.html?locale=fr_FR&amp;bandwidth=broad&amp;id=") ||
        !EndsWith(line, "</a>"))
      continue;
    std::string s = line;
    SkipPast("<a href=\"", s);
    // The date stands two lines above the link.
    if (AddLink(ctx, root, s, "</a>", "", "") && i >= 2)
      ctx.AddSubItem(DashDate(TrimLeft(ctx.PageLines[i - 2])));
  }
}

void ScrapeCanonPress(TScrapeContext& ctx) {
  const int end =
      ScanEnd(ctx.PageLines, "<table cellspacing=\"0\" cellpadding=\"0\" border=\"0\">");
  const std::string root = SiteRoot(ctx.Url);
  for (int i = 0; i < end; ++i) {
    std::string s = ctx.PageLines[i];
    if (!SkipPast("<td valign=\"top\" width=\"70\"><p>", s)) continue;
    const std::string date = DashDate(WithoutLast(s, 9));
    if (i + 2 >= LineCount(ctx)) continue;
    std::string t = ctx.PageLines[i + 2];
    int q;
    if (SkipPast("<a href=\"", t) && FindPos("\" >", t, q)) {
      const std::string address = root + FirstChars(t, q - 1);
      SkipPast("\" >", t);
      ctx.AddResult(WithoutLast(t, 13), address);
      ctx.AddSubItem(date);
    }
  }
}

void ScrapeBrochures(TScrapeContext& ctx) {
  const std::string root = SiteRoot(ctx.Url);
  for (int i = 0; i < LineCount(ctx); ++i) {
    if (!Contains(ctx.PageLines[i], "valign=\"top\" class=\"text2_2\"><a href=\"")) continue;
    std::string s = ctx.PageLines[i];
    SkipPast("<a href=\"", s);
    if (!AddLink(ctx, root, s, "</a><br>", "\" target=\"pdf", "")) continue;
    int q;
    if (i + 1 < LineCount(ctx) && FindPos("</td>", ctx.PageLines[i + 1], q))
      ctx.AddSubItem(TrimRight(FirstChars(ctx.PageLines[i + 1], q - 1)));
  }
}

void ScrapeDealerPrices(TScrapeContext& ctx) {
  for (int i = 0; i < LineCount(ctx); ++i) {
    std::string s = ctx.PageLines[i];
    if (!SkipPast("<td class=\"TD_inscrip_colleft\">", s)) continue;
    const std::string caption = WithoutLast(s, 5);
    if (i + 1 >= LineCount(ctx)) continue;
    std::string t = ctx.PageLines[i + 1];
    if (!SkipPast("<a href=\"", t)) continue;
    t = "http:" + t;  // the links leave out the scheme
    int q;
    if (!FindPos("\" ", t, q)) continue;
    const std::string address = FirstChars(t, q - 1);
    if (IsPdf(address)) ctx.AddResult(caption, address);
  }
}

void ScrapeSupport(TScrapeContext& ctx) {
  const std::string base = BaseFolder(ctx.Url);
  for (int i = 0; i < LineCount(ctx); ++i) {
    std::string s = ctx.PageLines[i];
    if (!SkipPast("<td class=\"summary\"", s) || !SkipPast("href=\"", s)) continue;
    if (!AddLink(ctx, base, s, "</a></td>", "",
                 "<span class=\"newlbl\">Nouveau</span>&nbsp;-&nbsp;"))
      continue;
    if (i + 1 >= LineCount(ctx)) continue;
    std::string t = ctx.PageLines[i + 1];
    if (SkipPast("<td class=\"date\"  nowrap >", t)) ctx.AddSubItem(DashDate(t));
  }
}

void ScrapeLensReviews(TScrapeContext& ctx) {
  // One page for every maker: only the section of the selected maker counts.
  const std::string anchor = "<a name=\"" + LowerCase(ctx.NodeText) + "\"/>";
  const int end = ScanEnd(ctx.PageLines, "<a name=\"dslr\"/>");
  const std::string base = BaseFolder(ctx.Url);
  bool inSection = false;
  for (int i = 0; i < end; ++i) {
    const std::string& line = ctx.PageLines[i];
    if (line == anchor) inSection = true;
    if (!inSection) continue;
    std::string s = line;
    if (SkipPast("<a class=mini", s)) {
      if (SkipPast("href=\"", s)) AddLink(ctx, base, s, "<", "", "");
    } else if (FirstChars(line, 9) == "<a name=\"" && line != anchor) {
      break;  // the next maker's section
    }
  }
}

void ScrapeLensMtf(TScrapeContext& ctx) {
  const int end = ScanEnd(ctx.PageLines, "<div style=\"margin-top: 50px;text-align:center;\">");
  for (int i = 0; i < end; ++i) {
    std::string s = ctx.PageLines[i];
    int p, q, r;
    // A link to the MTF page with a text; the lens name is two lines above.
    if (!FindPos("p4.html\">", s, p) || CharsAt(s, p + 9, 4) == "</a>" || i < 2) continue;
    std::string name;
    std::string t = ctx.PageLines[i - 2];
    if (SkipPast("<a href=\"", t) && SkipPast("<a href=\"", t) && SkipPast("\">", t))
      name = WithoutLast(t, 9);
    std::string address;
    if (SkipPast("<a href=\"", s) && FindPos("\">", s, q)) {
      address = FirstChars(s, q - 1);
      SkipPast("\">", s);
    }
    if (FindPos("</a>", s, r)) {
      ctx.AddResult(name, address);
      ctx.AddSubItem(FirstChars(s, r - 1));
    }
  }
}

void ScrapeShop(TScrapeContext& ctx) {
  static const std::string kRow = "<tr><td align=\"left\" valign=\"bottom\">";
  const int end = ScanEnd(ctx.PageLines, "<td width=\"770\" valign=\"top\" align=\"center\">");
  const std::string root = SiteRoot(ctx.Url);
  for (int i = 0; i < end; ++i) {
    std::string s = ctx.PageLines[i];
    // The whole product table stands on one line.
    if (FirstChars(s, 18) != "<table width=\"590\"" || !SkipPast(kRow, s)) continue;
    TStringList rows;
    SplitList(rows, s, kRow);
    for (const std::string& row : rows) {
      TStringList cells;
      SplitList(cells, row, "</a></b></a>");
      for (std::string c : cells) {
        int q, r, e;
        std::string address, name;
        if (SkipPast("href=\"", c) && FindPos("\" ", c, q))
          address = root + "/" + FirstChars(c, q - 1);
        if (SkipPast("<b>", c) && FindPos("</b></a></td>", c, r))
          name = RemoveFirst(RemoveFirst(FirstChars(c, r - 1), "<b>"), "</b>");
        if (SkipPast("</b></a></td>", c) && SkipPast("<b>", c) && FindPos("&euro;", c, e)) {
          ctx.AddResult(name, address);
          ctx.AddSubItem(FirstChars(c, e - 1) + "\x80");
        }
      }
    }
  }
}

}  // namespace qfb
