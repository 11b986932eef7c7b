#include "forum/BoardParser.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include "text/FileRead.h"

namespace qfb {

namespace {

constexpr std::size_t npos = std::string::npos;
constexpr std::string_view kLinkLineEnd = "</a></span>";

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

void ClearForum(TEnrForum& forum) { forum.Discs.clear(); }

bool ParseDiscussion(TEnrForum& forum, TEnrDisc& work, const TStringList& lines, std::size_t k,
                     const std::string& prefUrl, TStringList& discAuthors, const TodayFunc& today) {
  if (k >= lines.size()) return false;
  std::string s = lines[k];
  if (!SkipPast("title=\"", s)) return false;
  const std::string m = "\"><a href=\"" + prefUrl + "index.php";
  const std::size_t mp = s.find(m);
  if (mp == npos) return false;
  work.Preview = DecodeEntities(s.substr(0, mp));
  work.MessKey.clear();
  SkipPast(m, s);

  // The topic part of the address ("/topic,") takes the first 7 characters.
  const std::size_t dot = s.find(".0");
  if (dot == npos) return false;
  work.TopicId = dot > 7 ? s.substr(7, dot - 7) : std::string();
  if (!AllDigits(work.TopicId)) return false;

  const std::size_t gt = s.find("\">");
  if (gt == npos) return false;
  const std::size_t from = gt + 2;
  const std::size_t to = s.size() >= kLinkLineEnd.size() ? s.size() - kLinkLineEnd.size() : 0;
  work.Title = DecodeEntities(from < to ? s.substr(from, to - from) : std::string());

  if (k + 4 >= lines.size()) return false;
  std::string a = lines[k + 4];
  if (SkipPast("\">", a)) {
    work.Author = WithoutLast(a, 4);
    work.AuthorLinked = true;
  } else {
    work.Author = TrimLeft(a);
    work.AuthorLinked = false;
  }
  work.TextColour = AuthorColour(work.Author, true);
  AddUnique(discAuthors, work.Author);

  if (k + 7 >= lines.size()) return false;
  if (const auto replies = ParseInteger(TrimLeft(lines[k + 7])))
    work.NbMess = static_cast<std::int32_t>(std::min<std::int64_t>(
        std::int64_t{*replies} + 1, std::numeric_limits<std::int32_t>::max()));
  else
    work.NbMess = 0;

  if (k + 15 >= lines.size()) return false;
  const auto lastDate = ParseForumDate(lines[k + 15], "<br />", 5, today);
  if (!lastDate) return false;
  work.LastDate = *lastDate;

  // Every field of the working record was set by this entry: it moves over.
  auto disc = std::make_unique<TEnrDisc>(std::move(work));
  forum.Discs.push_back(std::move(disc));
  return true;
}

TBoardResult ParseBoardLines(TEnrForum& forum, const TStringList& lines, const std::string& prefUrl,
                             TStringList& discAuthors, const TodayFunc& today) {
  ClearForum(forum);
  discAuthors.clear();
  TEnrDisc work;
  for (std::size_t k = 0; k < lines.size(); ++k)
    if (EndsWith(lines[k], kLinkLineEnd))
      ParseDiscussion(forum, work, lines, k, prefUrl, discAuthors, today);
  TBoardResult result;
  result.DiscCount = forum.Discs.size();
  result.Found = result.DiscCount > 0;
  return result;
}

TBoardResult ParseBoard(TEnrForum& forum, const std::string& fileName, const std::string& prefUrl,
                        TStringList& discAuthors, const TodayFunc& today) {
  TStringList lines;
  if (!ReadFileLines(fileName, lines)) lines.clear();
  return ParseBoardLines(forum, lines, prefUrl, discAuthors, today);
}

}  // namespace qfb
