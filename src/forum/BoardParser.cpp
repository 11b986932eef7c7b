/*
 * Turns the lines of a board page into discussion records and a list of their authors. A line with
 * the right ending starts an entry, and the entry's other values are read at fixed distances below
 * it, so a change in the page's layout breaks the offsets first. Parsing a file builds a result
 * apart from any forum, which a second step then moves into the forum; parsing from lines fills
 * the forum directly.
 */
#include "forum/BoardParser.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_set>

#include "text/FileRead.h"
#include "text/Win1252.h"

namespace qfb {

namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr std::string_view kLinkLineEnd = "</a></span>";

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The authors of a board in first-seen order, each once without regard to
// case. A board of 150,000 discussions by thousands of members made the
// list's own lookup the slowest step of the parse.
class TAuthorSet final {
 public:
  // Names already in the list count as seen, so one-entry calls sharing a list add no duplicates.
  // The list must outlive this object and change only through Add.
  explicit TAuthorSet(TStringList& list) : List_(list) {
    for (const std::string& a : List_) Seen_.insert(UpperCase(a));
  }
  void Add(const std::string& author) {
    // The first spelling stays: "Bob" followed by "BOB" leaves only "Bob".
    if (Seen_.insert(UpperCase(author)).second) List_.push_back(author);
  }

 private:
  TStringList& List_;
  std::unordered_set<std::string> Seen_;
};

// The link line's marker is made once per board, not once per discussion.
bool ParseEntry(std::vector<std::unique_ptr<TEnrDisc>>& discs, TEnrDisc& work, const TLines& lines,
                std::size_t k, std::string_view linkMarker, TAuthorSet& authors,
                const TodayFunc& today) {
  if (k >= lines.size()) return false;
  std::string_view s = lines[k];
  if (!SkipPast("title=\"", s)) return false;
  const std::size_t mp = s.find(linkMarker);
  if (mp == npos) return false;
  work.Preview = DecodeEntities(std::string(s.substr(0, mp)));
  // work is reused from entry to entry, so a key left from an earlier use must not reach this
  // record.
  work.MessKey.clear();
  SkipPast(linkMarker, s);

  // The topic part of the address ("/topic,") takes the first 7 characters.
  const std::size_t dot = s.find(".0");
  if (dot == npos) return false;
  // For "/topic,4821.0" dot is 11, so 4 characters from position 7 give "4821". A dot at 7 or
  // before gives an empty id, which AllDigits refuses.
  const std::string_view topicId = dot > 7 ? s.substr(7, dot - 7) : std::string_view();
  work.TopicId = topicId;
  if (!AllDigits(topicId)) return false;

  const std::size_t gt = s.find("\">");
  if (gt == npos) return false;
  const std::size_t from = gt + 2;
  // ParseDiscussion does not check the line's ending, so a line shorter than the marker gives 0
  // here instead of wrapping round, and the title becomes empty.
  const std::size_t to = s.size() >= kLinkLineEnd.size() ? s.size() - kLinkLineEnd.size() : 0;
  work.Title = DecodeEntities(from < to ? std::string(s.substr(from, to - from)) : std::string());

  if (k + 4 >= lines.size()) return false;
  std::string_view a = lines[k + 4];
  if (SkipPast("\">", a)) {
    work.Author = DecodeEntities(WithoutLast(a, 4));
    work.AuthorLinked = true;
  } else {
    work.Author = DecodeEntitiesOf(TrimLeftView(a));
    work.AuthorLinked = false;
  }
  work.TextColour = AuthorColour(work.Author, true);
  authors.Add(work.Author);

  if (k + 7 >= lines.size()) return false;
  // Stores the replies plus one: 12 gives 13. The sum is made in 64 bits and capped, so the
  // largest 32-bit count cannot overflow; an unreadable number gives 0.
  if (const auto replies = ParseInteger(TrimLeftView(lines[k + 7])))
    work.NbMess = static_cast<std::int32_t>(std::min<std::int64_t>(
        std::int64_t{*replies} + 1, std::numeric_limits<std::int32_t>::max()));
  else
    work.NbMess = 0;

  if (k + 15 >= lines.size()) return false;
  const auto lastDate = ParseForumDate(std::string(lines[k + 15]), "<br />", 5, today);
  if (!lastDate) return false;
  work.LastDate = *lastDate;

  // Every field of the working record was set by this entry: it moves over.
  discs.push_back(std::make_unique<TEnrDisc>(std::move(work)));
  return true;
}

// The leading quote closes the title attribute, so one search finds both the preview's end and a
// link under prefUrl.
std::string LinkMarker(const std::string& prefUrl) {
  return "\"><a href=\"" + prefUrl + "index.php";
}

void ParseEntries(std::vector<std::unique_ptr<TEnrDisc>>& discs, const TLines& lines,
                  const std::string& prefUrl, TStringList& discAuthors, const TodayFunc& today,
                  const TParseWatch& watch = {}) {
  const std::string marker = LinkMarker(prefUrl);
  TAuthorSet authors(discAuthors);
  TEnrDisc work;
  // A board of 150,000 discussions has some 3 million lines: the watch is
  // asked every so many, not at each.
  constexpr std::size_t kWatchLines = std::size_t{1} << 16;
  const std::size_t n = lines.size();
  // Batches limit only where an entry may start: ParseEntry gets all the lines, so an entry at a
  // batch's end still reads its 15 following lines. Three million lines make 46 batches.
  for (std::size_t from = 0; from < n; from += kWatchLines) {
    // Entries already parsed stay in discs and nothing in the result marks the early end, so the
    // caller must remember that it stopped the parse.
    if (watch.Stopped && watch.Stopped()) return;
    if (watch.Progress) watch.Progress(from, n);
    const std::size_t to = std::min(n, from + kWatchLines);
    for (std::size_t k = from; k < to; ++k)
      if (EndsWith(lines[k], kLinkLineEnd))
        ParseEntry(discs, work, lines, k, marker, authors, today);
  }
  if (watch.Progress) watch.Progress(n, n);
}

}  // namespace

void ClearForum(TEnrForum& forum) { forum.Discs.clear(); }

bool ParseDiscussion(TEnrForum& forum, TEnrDisc& work, const TLines& lines, std::size_t k,
                     const std::string& prefUrl, TStringList& discAuthors, const TodayFunc& today) {
  TAuthorSet authors(discAuthors);
  return ParseEntry(forum.Discs, work, lines, k, LinkMarker(prefUrl), authors, today);
}

TBoardResult ParseBoardLines(TEnrForum& forum, const TLines& lines, const std::string& prefUrl,
                             TStringList& discAuthors, const TodayFunc& today) {
  ClearForum(forum);
  discAuthors.clear();
  ParseEntries(forum.Discs, lines, prefUrl, discAuthors, today);
  TBoardResult result;
  result.DiscCount = forum.Discs.size();
  result.Found = result.DiscCount > 0;
  return result;
}

TBoardParse ParseBoardFile(const std::string& fileName, const std::string& prefUrl,
                           const TodayFunc& today, const TParseWatch& watch) {
  TBoardParse parse;
  TLines lines;
  parse.Read = ReadFileLines(fileName, lines);
  ParseEntries(parse.Discs, lines, prefUrl, parse.Authors, today, watch);
  return parse;
}

TBoardResult TakeBoard(TEnrForum& forum, TBoardParse&& parse, TStringList& discAuthors) {
  ClearForum(forum);
  forum.Discs = std::move(parse.Discs);
  discAuthors = std::move(parse.Authors);
  TBoardResult result;
  result.DiscCount = forum.Discs.size();
  result.Found = result.DiscCount > 0;
  return result;
}

// The file is parsed before TakeBoard clears the forum, so the old discussions stay until the new
// ones are ready. Read is not passed on: an unreadable file looks like an empty board.
TBoardResult ParseBoard(TEnrForum& forum, const std::string& fileName, const std::string& prefUrl,
                        TStringList& discAuthors, const TodayFunc& today) {
  return TakeBoard(forum, ParseBoardFile(fileName, prefUrl, today), discAuthors);
}

}  // namespace qfb
