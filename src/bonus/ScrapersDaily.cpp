// Scrapers of the everyday pages: news and finance headlines, the evening's
// TV programme and the films showing.
#include "bonus/ScrapeFrame.h"

namespace qfb {

namespace {

// The news list ends where the sub-category or archive headings begin.
int NewsEnd(const TStringList& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (Contains(lines[i], "<h3 class=\"subCatModHdr\">") ||
        Contains(lines[i], "<h3 class=\"sectHdr\">Archive</h3>"))
      return static_cast<int>(i);
  return static_cast<int>(lines.size());
}

void AddDateAndSource(TScrapeContext& ctx, const std::string& date, const std::string& source) {
  ctx.AddSubItem(date);
  ctx.AddSubItem(source);
}

}  // namespace

bool ReadCiteLine(std::string text, int n, std::string& source, std::string& date) {
  int p;
  if (!SkipPast("<cite>", text) || !FindPos(" &#45;", text, p)) return false;
  const std::string found = FirstChars(text, p - 1);
  if (!SkipPast("<span>", text)) return false;
  source = found;
  date = WithoutLast(text, n);
  return true;
}

bool ReadFinanceDetails(const TStringList& lines, int index, std::string& source,
                        std::string& date) {
  source.clear();
  date.clear();
  for (int j = index + 1; j >= 1 && j < static_cast<int>(lines.size()); ++j) {
    if (lines[j] == "</td></tr></table>") break;
    std::string t = lines[j];
    if (EndsWith(t, "</font>")) {
      const bool bold = SkipPast("<b>", t);
      source = DecodeEntities(WithoutLast(t, bold ? 11 : 7));
    } else if (SkipPast("\">&nbsp;-&nbsp;", t) && EndsWith(t, "</font><br><p>")) {
      date = WithoutLast(t, 14);
    }
  }
  return !source.empty() && !date.empty();
}

void ScrapeNews(TScrapeContext& ctx) {
  const int end = NewsEnd(ctx.PageLines);
  const std::string root = SiteRoot(ctx.Url);
  for (int i = 0; i < end; ++i) {
    std::string s = ctx.PageLines[i];
    std::string source, date;
    if (EndsWith(s, "</a></h2>") && s.size() >= 10) {
      // A headline; its cite part is the next line.
      if (SkipPast("<a href=\"", s) && AddLink(ctx, root, s, "</a></h2>", "", "") &&
          i + 1 < LineCount(ctx) && ReadCiteLine(ctx.PageLines[i + 1], 14, source, date))
        AddDateAndSource(ctx, date, source);
    } else if (EndsWith(s, "</span></cite></li>") && SkipPast("<a href=\"", s) &&
               AddLink(ctx, root, s, "</a>", "", "") && SkipPast("</a>", s) &&
               ReadCiteLine(s, 19, source, date)) {
      AddDateAndSource(ctx, date, source);
    }
  }
}

void ScrapeFinance(TScrapeContext& ctx) {
  const int end = ScanEnd(ctx.PageLines, "<br clear=all>");
  const std::string root = SiteRoot(ctx.Url);
  for (int i = 0; i < end; ++i) {
    std::string s = ctx.PageLines[i];
    bool added = false;
    if (SkipPast("<b>&middot;&nbsp;<a href=", s)) {
      // The address is written without quotes.
      added = AddLink(ctx, root, s, "</font></a></b><br>",
                      "><font style=\"font-family:arial; font-size:11px;", "");
    } else if (EndsWith(s, "</a><br>") && SkipPast("<a href=\"", s)) {
      added =
          AddLink(ctx, root, s, "</a><br>", "\" style=\"font-family:arial; font-size:11px;", "");
    }
    std::string source, date;
    if (added && ReadFinanceDetails(ctx.PageLines, i, source, date))
      AddDateAndSource(ctx, date, source);
  }
}

void ScrapeTvTonight(TScrapeContext& ctx) {
  const int end = ScanEnd(ctx.PageLines, "</ul>  <ul id=\"page-footer\">");
  const std::string root = SiteRoot(ctx.Url);
  // Each channel gives one row: its first programme after its heading.
  std::string channel;
  for (int i = 0; i < end; ++i) {
    std::string s = ctx.PageLines[i];
    if (channel.empty()) {
      if (SkipPast("<h3 class=\"key\">Programme TV de ", s)) channel = WithoutLast(s, 5);
      continue;
    }
    int q, r;
    if (!SkipPast("<a id=\"block-programme-", s) || !SkipPast("href=\"", s) ||
        !FindPos("\" ", s, q))
      continue;
    const std::string address = root + FirstChars(s, q - 1);
    if (!SkipPast("] ", s) || !FindPos(" : ", s, r)) continue;
    const std::string time = FirstChars(s, r - 1);
    SkipPast(" : ", s);
    const std::string title = TrimRight(WithoutLast(s, 2));
    ctx.AddResult(channel, address);
    ctx.AddSubItem(time + " : " + title);
    channel.clear();
  }
}

void ScrapeCinema(TScrapeContext& ctx) {
  const int end = ScanEnd(ctx.PageLines, "<h4><b>");
  const std::string root = SiteRoot(ctx.Url);
  for (int i = 0; i < end; ++i) {
    std::string s = ctx.PageLines[i];
    if (!SkipPast("<h2><a class=\"link1\" href=\"", s)) continue;
    if (!s.starts_with('/')) s = "/film/" + s;  // film pages are linked relative to /film/
    int q, r;
    if (!FindPos("\">", s, q)) continue;
    const std::string address = root + FirstChars(s, q - 1);
    SkipPast("\">", s);
    if (!FindPos("</a></h2>", s, r)) continue;
    const std::string title = FirstChars(s, r - 1);
    if (!SkipPast("<h5>", s) || !FindPos(")", s, r)) continue;
    const std::string genre = FirstChars(s, r);
    std::string directors, actors;
    if (!SkipPast("<h4>", s) || !FindPos("<br />", s, r) ||
        !JoinLinkTexts(FirstChars(s, r - 1), directors))
      continue;
    SkipPast("<br />", s);
    if (!FindPos("</h4>", s, r) || !JoinLinkTexts(FirstChars(s, r - 1), actors)) continue;
    ctx.AddResult(title, address);
    ctx.AddSubItem(genre);
    ctx.AddSubItem(directors);
    ctx.AddSubItem(actors);
  }
}

}  // namespace qfb
