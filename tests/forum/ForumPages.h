/*
 * Appends lines of board and topic pages to a list so that tests can parse pages with known
 * contents. What matters is where each line lands: AddBoardEntry and AddMessage take the current
 * end of the list as their base, put the meaningful lines at fixed distances and let Pad fill the
 * gaps. Calls can therefore be repeated to stack entries on one page.
 */
#pragma once
// Builders of small board and topic pages in the forum's markup.
#include <string>

#include "text/TextTools.h"

namespace qfb::test {

// Ends with a slash, since paths are appended to it directly.
inline const std::string kPref = "http://forum.test/";

// Fills up to index size - 1, so the next push_back lands at index size. A longer list is left as
// it is.
inline void Pad(TStringList& lines, std::size_t size) {
  while (lines.size() < size) lines.push_back("\t<td class=\"windowbg\">");
}

// One board entry: link line k, author k + 4, replies k + 7, date k + 15.
inline void AddBoardEntry(TStringList& lines, const std::string& title, const std::string& topic,
                          const std::string& authorLine, const std::string& replies,
                          const std::string& date, const std::string& pref = kPref) {
  // The pref argument changes the topic link only; LinkedAuthor builds its link with kPref.
  const std::size_t k = lines.size();
  lines.push_back("\t\t<span id=\"msg_" + topic + "\" title=\"Aper&ccedil;u de &quot;" + topic +
                  "&quot;\"><a href=\"" + pref + "index.php/topic," + topic + ".0.html\">" + title +
                  "</a></span>");
  Pad(lines, k + 4);
  lines.push_back(authorLine);
  Pad(lines, k + 7);
  lines.push_back("\t\t" + replies);
  Pad(lines, k + 15);
  lines.push_back("\t\t" + date);
  // An entry takes 18 lines, so after one at 0 the next link line is at 18.
  Pad(lines, k + 18);
}

inline std::string LinkedAuthor(const std::string& name) {
  return "\t\t\tPar <a href=\"" + kPref +
         "index.php?action=profile;u=7\" title=\"Voir le profil de " + name + "\">" + name + "</a>";
}

inline std::string AuthorLine(const std::string& name) {
  return "\t\t\t\t<b><a href=\"" + kPref +
         "index.php?action=profile;u=12\" title=\"Voir le profil de " + name + "\">" + name +
         "</a></b>";
}

inline std::string TitleLine(const std::string& title) {
  return "\t\t\t\t<div id=\"subject\">\t<a href=\"" + kPref + "index.php/topic,1234.msg5#msg5\">" +
         title + "</a>";
}

inline std::string DateLine(const std::string& date) {
  return "\t\t\t\t<div class=\"smalltext\">&#171; <b>R&eacute;ponse #1 le :</b> " + date +
         " &#187;</div></td>";
}

inline std::string AttachLine(const std::string& picture) {
  return "\t\t<a href=\"" + picture + "\" target=\"_blank\"><img src=\"" + picture +
         "\" alt=\"\" width=\"100\" border=\"0\" /></a><br />";
}

inline std::string LabelLine(const std::string& label) {
  return "\t\t<a href=\"" + kPref + "dl\"><img src=\"" + kPref +
         "Themes/clip.gif\" alt=\"*\" />&nbsp;" + label + "</a>";
}

// One message: author line, title line j at +1, date j + 2, body j + 7,
// attachment lines j + 16 and j + 18 with their labels below them.
struct TMessageLines {
  std::string Author;
  std::string Title = "Sujet";
  std::string Date =
      "d\xE9"
      "cembre 13, 2007, 14:23:45";
  std::string Body = "Bonjour";
  // An empty string makes AddMessage put a plain break line in that place, so the lines below keep
  // their positions.
  std::string Attach1, Label1, Attach2, Label2;
};

// The date comes before the title here, unlike in TMessageLines. Both are strings, so swapped
// arguments still compile.
inline TMessageLines Message(std::string author, std::string date, std::string title = "Sujet",
                             std::string body = "Bonjour") {
  TMessageLines m;
  m.Author = std::move(author);
  m.Date = std::move(date);
  m.Title = std::move(title);
  m.Body = std::move(body);
  return m;
}

inline void AddMessage(TStringList& lines, const TMessageLines& m) {
  lines.push_back(AuthorLine(m.Author));
  // In an empty list j is 1: the date lands at 3, the body at 8 and the attachment lines at 17 and
  // 19.
  const std::size_t j = lines.size();
  lines.push_back(TitleLine(m.Title));
  Pad(lines, j + 2);
  lines.push_back(DateLine(m.Date));
  Pad(lines, j + 7);
  lines.push_back("\t\t\t\t<div class=\"post\">" + m.Body + "</div>");
  Pad(lines, j + 16);
  lines.push_back(m.Attach1.empty() ? "\t\t<br />" : AttachLine(m.Attach1));
  lines.push_back(m.Label1.empty() ? "\t\t<br />" : LabelLine(m.Label1));
  lines.push_back(m.Attach2.empty() ? "\t\t<br />" : AttachLine(m.Attach2));
  lines.push_back(m.Label2.empty() ? "\t\t<br />" : LabelLine(m.Label2));
  // With its author line a message takes 23 lines.
  Pad(lines, j + 22);
}

}  // namespace qfb::test
