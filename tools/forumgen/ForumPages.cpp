// The generated forum written out as the board software's pages: one
// discussion per table row and one message per table, each value on the
// line where the reader looks for it.
#include <algorithm>

#include "forum/ForumAddress.h"
#include "forumgen/ForumGen.h"

namespace qfb::gen {

namespace {

// Collects a page line by line. The reader finds values by counting lines, so each call of Line is
// part of the layout, even one with an empty string.
class TPage final {
 public:
  // Makes exactly one line only if s holds no line break of its own.
  void Line(const std::string& s) {
    Text += s;
    Text += "\r\n";
  }
  std::string Text;
};

std::string Num(int v) { return std::to_string(v); }

// The compact page index: first and last pages, two pages on each side of
// the current one, "..." for the gaps. Its last entry is always the last
// page, a link or the current page in brackets.
std::string PageIndex(const std::string& base, int total, int start, int perPage) {
  // start must be a page boundary, as SiteOffset returns it. With 200 entries by 20 and start 100,
  // the result reads 1 ... 4 5 [6] 7 8 ... 10.
  const int contiguous = 2;
  // The offset of the last page: 180 for 200 entries by 20, and 0 for an empty list, which still
  // counts as one page.
  const int maxStart = (SitePageCount(total, perPage) - 1) * perPage;
  auto link = [&](int offset) {
    return "<a class=\"navPages\" href=\"" + base + "." + Num(offset) + ".html\">" +
           Num(offset / perPage + 1) + "</a> ";
  };
  std::string s;
  // Strictly greater, because at two pages in the loop below already links offset 0, and the first
  // page would appear twice.
  if (start > perPage * contiguous) s += link(0);
  // The dots need at least one page left out: at start 60 by 20 the links are 0, 20 and 40, with
  // no gap between them.
  if (start > perPage * (contiguous + 1)) s += "<b> ... </b>";
  for (int n = contiguous; n >= 1; --n)
    if (start >= perPage * n) s += link(start - perPage * n);
  s += "[<b>" + Num(start / perPage + 1) + "</b>] ";
  for (int n = 1; n <= contiguous; ++n)
    if (start + perPage * n <= maxStart) s += link(start + perPage * n);
  if (start + perPage * (contiguous + 1) < maxStart) s += "<b> ... </b>";
  // When the last page is within two pages, the loop above has linked it or it is the current one;
  // this link is for pages further back.
  if (start + perPage * contiguous < maxStart) s += link(maxStart);
  return s;
}

// Bodies carry marks instead of an address and a topic number, so the same generated topic can be
// written under any of them. What is put in for a mark is not searched again.
std::string ReplaceMarks(const std::string& html, const std::string& prefUrl, int topicId) {
  std::string out;
  // The 64 is only headroom to spare a reallocation; the string grows if many marks are replaced.
  out.reserve(html.size() + 64);
  const std::string id = Num(topicId);
  for (const char c : html) {
    if (c == kPrefMark)
      out += prefUrl;
    else if (c == kTopicMark)
      out += id;
    else
      out += c;
  }
  return out;
}

// The title goes unescaped into an attribute and into the title element, so the caller must pass
// HTML without a raw double quote. The bodyarea div opened at the end is left open for Foot to
// close, so the two must be used as a pair.
void Head(TPage& p, const std::string& prefUrl, const std::string& title) {
  p.Line(
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
      "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">");
  p.Line("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>");
  p.Line("\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\" />");
  p.Line("\t<meta name=\"description\" content=\"" + title + "\" />");
  p.Line("\t<meta name=\"keywords\" content=\"photo, photographie, forum, Lumivore\" />");
  p.Line("\t<script language=\"JavaScript\" type=\"text/javascript\" src=\"" + prefUrl +
         "Themes/default/script.js?fin11\"></script>");
  p.Line("\t<title>" + title + "</title>");
  p.Line("\t<link rel=\"stylesheet\" type=\"text/css\" href=\"" + prefUrl +
         "Themes/default/style.css?fin11\" />");
  p.Line("\t<link rel=\"help\" href=\"" + prefUrl + "index.php?action=help\" target=\"_blank\" />");
  p.Line("</head>");
  p.Line("<body>");
  p.Line("<div class=\"tborder\" >");
  p.Line("\t<table width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\">");
  p.Line("\t\t<tr>");
  p.Line("\t\t\t<td class=\"catbg\" height=\"32\">");
  p.Line(
      "\t\t\t\t<span style=\"font-family: Verdana, sans-serif; font-size: 140%; \">Forum "
      "Lumivore</span>");
  p.Line("\t\t\t</td>");
  p.Line("\t\t\t<td align=\"right\" class=\"catbg\" width=\"200\">");
  p.Line("\t\t\t\t<img src=\"" + prefUrl +
         "Themes/default/images/smflogo.gif\" "
         "style=\"margin: 2px;\" alt=\"\" />");
  p.Line("\t\t\t</td>");
  p.Line("\t\t</tr>");
  p.Line("\t</table>");
  p.Line("</div>");
  p.Line("<div id=\"bodyarea\" style=\"padding: 1ex 0px 2ex 0px;\">");
}

// Closes the div that Head left open and ends the document, so it has to be the last thing written
// to a page.
void Foot(TPage& p) {
  p.Line("</div>");
  p.Line("<div id=\"footerarea\" style=\"text-align: center; padding-bottom: 1ex;\">");
  p.Line(
      "\t<span class=\"smalltext\" style=\"display: inline; visibility: visible; font-family: "
      "Verdana, Arial, sans-serif;\"><a href=\"http://www.simplemachines.org/\" "
      "title=\"Simple Machines Forum\" target=\"_blank\">Powered by SMF 1.1.4</a> | "
      "<a href=\"http://www.simplemachines.org/about/copyright.php\" title=\"Free Forum "
      "Software\" target=\"_blank\">SMF &copy; 2006-2007, Simple Machines LLC</a>");
  // No line of a board page but a discussion's link line may end like one.
  p.Line("\t</span>");
  // The time and number of requests are fixed text, which keeps the page bytes the same from run
  // to run.
  p.Line(
      "\t<span class=\"smalltext\">Page cr&eacute;&eacute;e en 0.081 secondes avec 19 "
      "requ&ecirc;tes.</span>");
  p.Line("</div>");
  p.Line("</body></html>");
}

// Meant for members: the address needs a profile number, and a guest's is 0. The name is written
// as it stands, once in the title attribute and once as the link text.
std::string ProfileLink(const std::string& prefUrl, const TGenAuthor& a) {
  return "<a href=\"" + prefUrl + "index.php?action=profile;u=" + Num(a.Id) +
         "\" title=\"Voir le profil de " + a.Name + "\">" + a.Name + "</a>";
}

// A guest gets the bare name without a link, so nothing on the line gives a profile number.
std::string AuthorText(const std::string& prefUrl, const TGenAuthor& a) {
  return a.Registered() ? ProfileLink(prefUrl, a) : a.Name;
}

// Writes 28 lines whatever the discussion holds, since neither guests nor the hot icon add or drop
// one. Changing that number moves every value after it away from where the reader looks.
void BoardRow(TPage& p, const std::string& prefUrl, const TGenDisc& d) {
  const std::string topic = prefUrl + "index.php/topic," + Num(d.TopicId);
  // The icon changes at 25 replies: 24 still gives normal_post.
  const std::string icon = d.Replies >= 25 ? "hot_post" : "normal_post";
  p.Line("\t\t<tr>");
  p.Line("\t\t\t<td class=\"windowbg2\" valign=\"middle\" align=\"center\" width=\"5%\">");
  p.Line("\t\t\t\t<img src=\"" + prefUrl + "Themes/default/images/topic/" + icon +
         ".gif\" alt=\"\" />");
  p.Line("\t\t\t</td>");
  p.Line("\t\t\t<td class=\"windowbg2\" valign=\"middle\" align=\"center\" width=\"4%\">");
  p.Line("\t\t\t\t<img src=\"" + prefUrl +
         "Themes/default/images/post/xx.gif\" alt=\"\" "
         "align=\"middle\" />");
  p.Line("\t\t\t</td>");
  p.Line("\t\t\t<td class=\"windowbg\" valign=\"middle\">");
  // The link line: everything the reader takes from it ends here.
  p.Line("\t\t\t\t<span id=\"msg_" + Num(d.FirstMsgId) + "\" title=\"" + d.PreviewHtml +
         "\"><a href=\"" + topic + ".0.html\">" + d.TitleHtml + "</a></span>");
  // Uses the same first message number as the span above it, not the topic number that the link
  // carries.
  p.Line("\t\t\t\t<small id=\"pages" + Num(d.FirstMsgId) + "\"></small>");
  p.Line("\t\t\t</td>");
  p.Line("\t\t\t<td class=\"windowbg2\" valign=\"middle\" width=\"14%\">");
  p.Line("\t\t\t\t" + AuthorText(prefUrl, d.Author));
  p.Line("\t\t\t</td>");
  p.Line("\t\t\t<td class=\"windowbg\" valign=\"middle\" width=\"4%\" align=\"center\">");
  p.Line("\t\t\t\t" + Num(d.Replies));
  p.Line("\t\t\t</td>");
  p.Line("\t\t\t<td class=\"windowbg\" valign=\"middle\" width=\"4%\" align=\"center\">");
  p.Line("\t\t\t\t" + Num(d.Views));
  p.Line("\t\t\t</td>");
  p.Line("\t\t\t<td class=\"windowbg2\" valign=\"middle\" width=\"22%\">");
  // This address names a message (.msg and its number) where the title link names an offset (.0),
  // so the two links of a row end differently.
  p.Line("\t\t\t\t<a href=\"" + topic + ".msg" + Num(d.LastMsgId) + ".html#new\"><img src=\"" +
         prefUrl +
         "Themes/default/images/icons/last_post.gif\" alt=\"Dernier message\" "
         "title=\"Dernier message\" style=\"float: right;\" /></a>");
  p.Line("\t\t\t\t<span class=\"smalltext\">");
  // ForumDateText leaves out what ends the date: it is a br here and &#187; on a topic page.
  p.Line("\t\t\t\t\t" + ForumDateText(d.LastDate) + "<br />");
  p.Line("\t\t\t\t\tpar " + AuthorText(prefUrl, d.LastPoster));
  p.Line("\t\t\t\t</span>");
  p.Line("\t\t\t</td>");
  p.Line("\t\t</tr>");
}

// index is the place in the whole topic, not on the page, so reply numbers and row colours run on
// across pages: the first message of a second page of 20 is reply #20. The reader counts lines
// from the title line, so from there on each message must write the same number of lines.
void Message(TPage& p, const std::string& prefUrl, int topicId, const TGenTopic& topic,
             std::size_t index) {
  const TGenMessage& m = topic.Messages[index];
  const std::string id = Num(m.MsgId);
  const std::string themes = prefUrl + "Themes/default/images/";
  p.Line("\t<tr><td style=\"padding: 1px 1px 0 1px;\">");
  p.Line("\t\t<a name=\"msg" + id + "\"></a>");
  p.Line("\t\t<table width=\"100%\" cellpadding=\"3\" cellspacing=\"0\" border=\"0\">");
  p.Line("\t\t\t<tr><td class=\"" + std::string(index % 2 == 0 ? "windowbg" : "windowbg2") + "\">");
  p.Line(
      "\t\t\t\t<table width=\"100%\" cellpadding=\"5\" cellspacing=\"0\" "
      "style=\"table-layout: fixed;\">");
  p.Line("\t\t\t\t\t<tr>");
  p.Line(
      "\t\t\t\t\t\t<td valign=\"top\" width=\"16%\" rowspan=\"2\" style=\"overflow: "
      "hidden;\">");
  // The two branches write different numbers of lines, 7 or 8 for a member and 4 for a guest. That
  // does no harm because they come before the title line, from which the counting starts. Both
  // leave the smalltext div open, and the line after the branches closes it.
  if (m.Author.Registered()) {
    p.Line("\t\t\t\t\t\t\t<b>" + ProfileLink(prefUrl, m.Author) + "</b>");
    p.Line("\t\t\t\t\t\t\t<div class=\"smalltext\">");
    p.Line("\t\t\t\t\t\t\t\tMembre actif<br />");
    p.Line("\t\t\t\t\t\t\t\t<img src=\"" + themes +
           "star.gif\" alt=\"*\" border=\"0\" /><img "
           "src=\"" +
           themes + "star.gif\" alt=\"*\" border=\"0\" /><br />");
    // Any value above 0 adds this one line; the number itself is not used. When prefUrl ends in a
    // slash the path holds "/avatars/", which is what PictureSizeFor looks for to make a picture
    // of 80 x 80.
    if (m.AvatarLines > 0)
      p.Line("\t\t\t\t\t\t\t\t<div style=\"overflow: auto; width: 100%;\"><img src=\"" + prefUrl +
             "avatars/Nature/u" + Num(m.Author.Id) +
             ".jpg\" alt=\"\" class=\"avatar\" "
             "border=\"0\" /></div><br />");
    // Made from the profile number, so a member shows the same count on every message. Id 700
    // gives 2100 % 2000 + 40 = 140; the result lies between 40 and 2039.
    p.Line("\t\t\t\t\t\t\t\tMessages: " + Num(40 + m.Author.Id * 3 % 2000) + "<br />");
    p.Line("\t\t\t\t\t\t\t\t<br />");
    p.Line("\t\t\t\t\t\t\t\t<div class=\"posticons\"><a href=\"" + prefUrl +
           "index.php?action=profile;u=" + Num(m.Author.Id) + "\"><img src=\"" + themes +
           "icons/profile_sm.gif\" alt=\"Voir le profil\" title=\"Voir le profil\" "
           "border=\"0\" /></a></div>");
  } else {
    p.Line("\t\t\t\t\t\t\t<b>" + m.Author.Name + "</b>");
    p.Line("\t\t\t\t\t\t\t<div class=\"smalltext\">");
    p.Line("\t\t\t\t\t\t\t\tInvit&eacute;<br />");
    p.Line("\t\t\t\t\t\t\t\t<br />");
  }
  p.Line("\t\t\t\t\t\t\t</div>");
  p.Line("\t\t\t\t\t\t</td>");
  p.Line("\t\t\t\t\t\t<td valign=\"top\" width=\"85%\" height=\"100%\">");
  p.Line("\t\t\t\t\t\t\t<table width=\"100%\" border=\"0\"><tr>");
  p.Line("\t\t\t\t\t\t\t\t<td valign=\"middle\"><a href=\"#msg" + id + "\"><img src=\"" + themes +
         "post/xx.gif\" alt=\"\" border=\"0\" /></a></td>");
  p.Line("\t\t\t\t\t\t\t\t<td valign=\"middle\">");
  p.Line("\t\t\t\t\t\t\t\t\t<div style=\"font-weight: bold;\" id=\"subject_" + id + "\">");
  // Title line, then the date two lines down and the body seven lines down.
  p.Line("\t\t\t\t\t\t\t\t\t\t<a href=\"" + prefUrl + "index.php/topic," + Num(topicId) + ".msg" +
         id + ".html#msg" + id + "\">" + m.TitleHtml + "</a>");
  // Stands between title and date, which puts the date two lines below the title. It cannot be
  // joined to either line.
  p.Line("\t\t\t\t\t\t\t\t\t</div>");
  // The first message has no reply number; after it the index is the number, so the second message
  // is reply #1.
  const std::string reply =
      index == 0 ? "le :" : "R&eacute;ponse #" + Num(static_cast<int>(index)) + " le :";
  p.Line("\t\t\t\t\t\t\t\t\t<div class=\"smalltext\">&#171; <b>" + reply + "</b> " +
         ForumDateText(m.Date) + " &#187;</div></td>");
  // Starts the four lines between date and body, +3 to +6 from the title. The string is split in
  // the source but is a single line on the page.
  p.Line(
      "\t\t\t\t\t\t\t\t<td align=\"right\" valign=\"bottom\" height=\"20\" style=\"font-size: "
      "smaller;\">");
  // num_replies is the same on every message: all messages of the topic but the first, so 29 for
  // 30 messages.
  p.Line("\t\t\t\t\t\t\t\t\t<span class=\"buttonlist\"><a href=\"" + prefUrl +
         "index.php?action=post;quote=" + id + ";topic=" + Num(topicId) +
         ".0;num_replies=" + Num(static_cast<int>(topic.Messages.size()) - 1) + "\"><img src=\"" +
         themes + "french/quote.gif\" alt=\"Citer\" border=\"0\" /></a></span>");
  p.Line("\t\t\t\t\t\t\t\t</td>");
  p.Line("\t\t\t\t\t\t\t</tr></table>");
  // The whole body has to fit on this one line, at +7; a line break inside BodyHtml would push the
  // attachments off their places. Only the body has its marks replaced, while titles and
  // attachment addresses are written as they are.
  p.Line("\t\t\t\t\t\t\t<div class=\"post\">" + ReplaceMarks(m.BodyHtml, prefUrl, topicId) +
         "</div>");
  p.Line("\t\t\t\t\t\t</td>");
  p.Line("\t\t\t\t\t</tr>");
  p.Line("\t\t\t\t\t<tr>");
  p.Line("\t\t\t\t\t\t<td valign=\"bottom\" class=\"smalltext\" width=\"85%\">");
  p.Line("\t\t\t\t\t\t\t<table width=\"100%\" border=\"0\" style=\"table-layout: fixed;\"><tr>");
  p.Line("\t\t\t\t\t\t\t\t<td colspan=\"2\" class=\"smalltext\" width=\"100%\">");
  // Attachments: picture lines at +16 and +18 from the title, each followed
  // by the line naming the file (or not).
  const bool any = !m.Attachments.empty();
  // These are lines +14 and +15. Without attachments they are written empty instead of being left
  // out, so that the picture lines stay at +16 and +18.
  p.Line(any ? "\t\t\t\t\t\t\t\t\t<hr width=\"100%\" size=\"1\" class=\"hrcolor\" />" : "");
  p.Line(any ? "\t\t\t\t\t\t\t\t\t<div style=\"overflow: auto; width: 100%;\">" : "");
  // There are two slots of two lines each, used or not. Attachments after the second are not
  // written.
  for (std::size_t slot = 0; slot < 2; ++slot) {
    if (slot < m.Attachments.size()) {
      const TGenAttachment& a = m.Attachments[slot];
      p.Line("\t\t\t\t\t\t\t\t\t\t<a href=\"" + a.Url + "\" target=\"_blank\"><img src=\"" + a.Url +
             "\" alt=\"\" border=\"0\" /></a><br />");
      // Either way one line follows the picture, but only a labelled one names the file. The view
      // count comes from the message number and lies between 3 and 99: message 1000 gives 3 + 30 =
      // 33.
      if (a.Labelled)
        p.Line("\t\t\t\t\t\t\t\t\t\t<a href=\"" + a.Url + "\"><img src=\"" + themes +
               "icons/clip.gif\" align=\"middle\" alt=\"*\" border=\"0\" />&nbsp;" + a.FileName +
               "</a> (vu " + Num(3 + m.MsgId % 97) + " fois)<br />");
      else
        p.Line("\t\t\t\t\t\t\t\t\t\t<span class=\"smalltext\">(vu " + Num(3 + m.MsgId % 97) +
               " fois)</span><br />");
    } else {
      // An unused slot takes the same two lines as a filled one, so what follows does not move.
      p.Line("");
      p.Line("");
    }
  }
  // Closes the div that was opened only when there are attachments, and otherwise keeps its line
  // at +20.
  p.Line(any ? "\t\t\t\t\t\t\t\t\t</div>" : "");
  p.Line("\t\t\t\t\t\t\t\t</td>");
  p.Line("\t\t\t\t\t\t\t</tr></table>");
  p.Line("\t\t\t\t\t\t</td>");
  p.Line("\t\t\t\t\t\t<td valign=\"bottom\" class=\"smalltext\" width=\"15%\" align=\"right\">");
  p.Line("\t\t\t\t\t\t\t<img src=\"" + themes +
         "ip.gif\" alt=\"\" border=\"0\" />&nbsp;"
         "Journalis&eacute;");
  p.Line("\t\t\t\t\t\t</td>");
  p.Line("\t\t\t\t\t</tr>");
  p.Line("\t\t\t\t</table>");
  p.Line("\t\t\t</td></tr>");
  p.Line("\t\t</table>");
  p.Line("\t</td></tr>");
}

}  // namespace

// Any offset is accepted: with 42 discussions by 25, offset 30 gives the page starting at 25, with
// rows 25 to 41, and so does offset 500.
std::string BoardSitePage(const TGenForum& forum, const std::string& prefUrl, int code, int offset,
                          int perPage) {
  // PageIndex divides by perPage, so 0 or a negative number becomes 1 before anything uses it.
  perPage = std::max(1, perPage);
  const int total = static_cast<int>(forum.Discs.size());
  const int start = SiteOffset(total, offset, perPage);
  // Stops before the offset, because PageIndex and the links here each add their own
  // ".OFFSET.html".
  const std::string board = prefUrl + "index.php/board," + Num(code);
  const std::string& name = forum.Options.BoardName;

  TPage p;
  Head(p, prefUrl, name);
  // Board and category names go in as they are, so their options must already hold HTML, as the
  // default category does with its &amp;.
  p.Line(
      "<div class=\"nav\" style=\"font-size: smaller; margin-bottom: 2ex; margin-top: 2ex;\">"
      "<b><a href=\"" +
      prefUrl +
      "index.php\" class=\"nav\">Forum Lumivore</a></b>&nbsp;>"
      "&nbsp;<b><a href=\"" +
      prefUrl + "index.php#1\" class=\"nav\">" + forum.Options.CategoryName +
      "</a></b>&nbsp;>&nbsp;<b><a href=\"" + board + ".0.html\" class=\"nav\">" + name +
      "</a></b></div>");
  p.Line(
      "<table border=\"0\" width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" "
      "class=\"middletext\">");
  p.Line("\t<tr>");
  p.Line("\t\t<td class=\"middletext\">Pages: " + PageIndex(board, total, start, perPage) +
         "&nbsp;&nbsp;<a href=\"#bot\"><b>Bas de page</b></a></td>");
  p.Line("\t\t<td align=\"right\" style=\"padding-right: 1ex;\">");
  p.Line("\t\t\t<a href=\"" + prefUrl + "index.php?action=post;board=" + Num(code) +
         ".0\"><img src=\"" + prefUrl +
         "Themes/default/images/french/new_topic.gif\" "
         "alt=\"Nouveau sujet\" border=\"0\" /></a>");
  p.Line("\t\t</td>");
  p.Line("\t</tr>");
  p.Line("</table>");
  p.Line("<div class=\"tborder\" style=\"margin-bottom: 1ex;\">");
  p.Line(
      "\t<table border=\"0\" width=\"100%\" cellspacing=\"1\" cellpadding=\"4\" "
      "class=\"bordercolor\">");
  p.Line("\t\t<tr>");
  p.Line("\t\t\t<td width=\"9%\" colspan=\"2\" class=\"catbg3\"></td>");
  p.Line("\t\t\t<td class=\"catbg3\">Sujet</td>");
  p.Line("\t\t\t<td class=\"catbg3\" width=\"14%\">Auteur</td>");
  p.Line("\t\t\t<td class=\"catbg3\" width=\"4%\" align=\"center\">R&eacute;ponses</td>");
  p.Line("\t\t\t<td class=\"catbg3\" width=\"4%\" align=\"center\">Vus</td>");
  p.Line("\t\t\t<td class=\"catbg3\" width=\"22%\">Dernier message</td>");
  p.Line("\t\t</tr>");
  // The last page may be short. For an empty board start and end are both 0, and the page comes
  // out complete but without rows.
  const int end = std::min(total, start + perPage);
  for (int i = start; i < end; ++i) BoardRow(p, prefUrl, forum.Discs[static_cast<std::size_t>(i)]);
  p.Line("\t</table>");
  p.Line("</div>");
  p.Line("<a name=\"bot\"></a>");
  p.Line(
      "<table border=\"0\" width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" "
      "class=\"middletext\">");
  p.Line("\t<tr>");
  // Built from the same values as the index at the top, so the two agree.
  p.Line("\t\t<td class=\"middletext\">Pages: " + PageIndex(board, total, start, perPage) +
         "&nbsp;&nbsp;<a href=\"#top\"><b>Haut de page</b></a></td>");
  p.Line("\t</tr>");
  p.Line("</table>");
  Foot(p);
  return p.Text;
}

// Built like BoardSitePage, with the same rounding of the offset and the same lower limit on
// perPage, but its rows come from Message, and the subject stands where the board's name would.
std::string TopicSitePage(const TGenTopic& topic, const std::string& prefUrl, int topicId,
                          int offset, int perPage) {
  perPage = std::max(1, perPage);
  const int total = static_cast<int>(topic.Messages.size());
  // 41 messages by 20 with offset 45 give start 40 and a page with a single message.
  const int start = SiteOffset(total, offset, perPage);
  const std::string base = prefUrl + "index.php/topic," + Num(topicId);

  TPage p;
  Head(p, prefUrl, topic.SubjectHtml);
  p.Line(
      "<div class=\"nav\" style=\"font-size: smaller; margin-bottom: 2ex; margin-top: 2ex;\">"
      "<b><a href=\"" +
      prefUrl +
      "index.php\" class=\"nav\">Forum Lumivore</a></b>&nbsp;>"
      "&nbsp;<b><a href=\"" +
      base + ".0.html\" class=\"nav\">" + topic.SubjectHtml + "</a></b></div>");
  p.Line("<a name=\"top\"></a>");
  p.Line("<table width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\">");
  p.Line("\t<tr>");
  p.Line("\t\t<td class=\"middletext\" valign=\"bottom\" style=\"padding-bottom: 4px;\">Pages: " +
         PageIndex(base, total, start, perPage) +
         "&nbsp;&nbsp;<a href=\"#lastPost\"><b>Aller en bas</b></a></td>");
  p.Line("\t\t<td align=\"right\" style=\"padding-right: 1ex;\">");
  p.Line("\t\t\t<span class=\"buttonlist\"><a href=\"" + prefUrl + "index.php?action=post;topic=" +
         Num(topicId) + ".0;num_replies=" + Num(total - 1) + "\"><img src=\"" + prefUrl +
         "Themes/default/images/french/reply.gif\" alt=\"R&eacute;pondre\" border=\"0\" "
         "/></a></span>");
  p.Line("\t\t</td>");
  p.Line("\t</tr>");
  p.Line("</table>");
  p.Line("<div class=\"tborder\" style=\"border-bottom: 0;\">");
  p.Line(
      "<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"3\" "
      "class=\"bordercolor\">");
  p.Line("\t<tr class=\"titlebg\">");
  p.Line("\t\t<td valign=\"middle\" width=\"15%\" style=\"padding-left: 6px;\">Auteur</td>");
  // SubjectHtml is used here because it is already encoded; the plain Subject would put raw
  // characters into the page.
  p.Line(
      "\t\t<td valign=\"middle\" width=\"85%\" style=\"padding-left: 6px;\" "
      "id=\"top_subject\">Sujet: " +
      topic.SubjectHtml + " &nbsp;(Lu " + Num(topic.Views) + " fois)</td>");
  p.Line("\t</tr>");
  p.Line("</table>");
  p.Line("</div>");
  p.Line(
      "<table cellpadding=\"0\" cellspacing=\"0\" border=\"0\" width=\"100%\" "
      "class=\"bordercolor\">");
  const int end = std::min(total, start + perPage);
  for (int i = start; i < end; ++i) {
    // Goes before the topic's final message, not the final one of the page, so it appears on the
    // last page only. The extra line comes before the title line and so does not upset the
    // counting there.
    if (i + 1 == total) p.Line("\t<tr><td><a name=\"lastPost\"></a></td></tr>");
    Message(p, prefUrl, topicId, topic, static_cast<std::size_t>(i));
  }
  p.Line("</table>");
  p.Line("<a name=\"bot\"></a>");
  p.Line("<table width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\">");
  p.Line("\t<tr>");
  p.Line("\t\t<td class=\"middletext\">Pages: " + PageIndex(base, total, start, perPage) +
         "&nbsp;&nbsp;<a href=\"#top\"><b>Haut de page</b></a></td>");
  p.Line("\t</tr>");
  p.Line("</table>");
  Foot(p);
  return p.Text;
}

// Whole pages are joined, each with its own head and foot. 42 discussions by 25 give the pages at
// offsets 0 and 25; an empty board gives one page without rows.
std::string BoardFile(const TGenForum& forum, const std::string& prefUrl, int code, int perPage) {
  perPage = std::max(1, perPage);
  const int pages = SitePageCount(static_cast<int>(forum.Discs.size()), perPage);
  std::string out;
  for (int i = 0; i < pages; ++i) out += BoardSitePage(forum, prefUrl, code, i * perPage, perPage);
  return out;
}

// Pages go from last to first, but the messages inside each stay oldest first. 41 messages by 20
// give the pages at 40, 20 and 0. TopicFileOrder describes this same order, so a change here needs
// one there.
std::string TopicFile(const TGenTopic& topic, const std::string& prefUrl, int topicId,
                      int perPage) {
  perPage = std::max(1, perPage);
  const int pages = SitePageCount(static_cast<int>(topic.Messages.size()), perPage);
  std::string out;
  for (int page = pages; page >= 1; --page)
    out += TopicSitePage(topic, prefUrl, topicId, (page - 1) * perPage, perPage);
  return out;
}

}  // namespace qfb::gen

namespace qfb::gen {

// Only the seed varies. The steps depend on each other: the board must exist before a discussion
// can be chosen, and the topic's options must be final before the topic is generated.
TGenSamples LocalSamples(std::uint32_t seed) {
  TGenSamples s;
  s.PrefUrl = kDefaultPrefURL;
  // Today is not set, so it stays at the default day of TGenDay and the samples do not depend on
  // the clock.
  TGenForumOptions fo;
  fo.Seed = seed;
  fo.DiscCount = 42;
  s.Forum = GenerateForum(fo);
  s.BoardFile = BoardFile(s.Forum, s.PrefUrl, s.BoardCode, s.BoardPerPage);

  // The topic of the newest discussion that a member started with about 30
  // messages, so that the board's entry and the topic agree.
  std::size_t chosen = 0;
  // The board lists its discussions newest first, so the first match is the newest. If none
  // matches, chosen stays 0 and the newest discussion of all is used.
  for (std::size_t i = 0; i < s.Forum.Discs.size(); ++i) {
    const TGenDisc& d = s.Forum.Discs[i];
    // Replies leave out the opening message: 20 to 40 replies are 21 to 41 messages, which fill
    // two or three site pages of 20.
    if (d.Author.Registered() && d.Replies >= 20 && d.Replies <= 40) {
      chosen = i;
      break;
    }
  }
  TGenTopicOptions to = TopicOptionsFor(s.Forum, chosen, s.PrefUrl + "pics/");
  // The reader skips messages of guests, so with none of them it has every message of the sample
  // to read.
  to.GuestPercent = 0;
  // Mainly for the fallback to discussion 0, which may be of any length; 30 messages make two site
  // pages.
  if (to.MessageCount < 21 || to.MessageCount > 41) to.MessageCount = 30;
  s.Topic = GenerateTopic(to);
  s.TopicId = s.Forum.Discs[chosen].TopicId;
  s.TopicFile = TopicFile(s.Topic, s.PrefUrl, s.TopicId, s.TopicPerPage);
  return s;
}

}  // namespace qfb::gen
