#include "forum/TopicParser.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "forum/BodyParser.h"
#include "text/FileRead.h"

namespace qfb {

void ReleaseMessages(TEnrDisc& disc) { disc.Messages.clear(); }

std::int32_t MessageLinkKinds(const TEnrContDisc& message) {
  std::size_t pictures = message.Images.size(), others = 0;
  for (const auto& l : message.Links) {
    if (IsJpegAddress(l.Url))
      ++pictures;
    else
      ++others;
  }
  return (pictures > 0 ? 1 : 0) + (others > 0 ? 2 : 0);
}

void SortMessages(TEnrDisc& disc) {
  std::stable_sort(disc.Messages.begin(), disc.Messages.end(),
                   [](const auto& a, const auto& b) { return a->PostDate < b->PostDate; });
}

bool AgreesWithBoard(const TEnrDisc& disc) {
  constexpr TDateTime kSecond = 1.0 / 86400;
  return !disc.Messages.empty() && disc.NbMess == static_cast<std::int32_t>(disc.Messages.size()) &&
         std::abs(disc.Messages.back()->PostDate - disc.LastDate) < kSecond / 2;
}

namespace {

// A member's author line links to the profile; a guest's is the bold name
// alone, followed by the small-text block that says "Invité". The name is
// decoded as a title is.
bool AuthorOfLine(const TLines& lines, std::size_t i, std::string& author) {
  std::string_view s = lines[i];
  // The ending is checked first: it is cheap, and most lines, bodies
  // included, fail it.
  if (EndsWith(TrimRightView(s), "</a></b>") && SkipPast("profile;u=", s) &&
      EndsWith(s, "</a></b>") && SkipPast("\">", s)) {
    author = DecodeEntities(WithoutLast(s, 8));
    return true;
  }
  const std::string_view t = TrimView(lines[i]);
  if (t.size() <= 7 || t.substr(0, 3) != "<b>" || !EndsWith(t, "</b>") ||
      t.find('<', 3) != t.size() - 4 || i + 2 >= lines.size() ||
      TrimView(lines[i + 1]) != "<div class=\"smalltext\">")
    return false;
  const std::string_view guest = TrimView(lines[i + 2]);
  if (!guest.starts_with("Invit&eacute;") && !guest.starts_with("Invit\xE9")) return false;
  author = DecodeEntitiesOf(t.substr(3, t.size() - 7));
  return true;
}

}  // namespace

bool ParseTopicLines(TEnrDisc& disc, const TLines& lines, const std::string& prefUrl,
                     TStringList& authors, const TodayFunc& today) {
  const std::string titleMarker = "\t<a href=\"" + prefUrl;
  const std::size_t n = lines.size();
  TEnrContDisc work;
  std::size_t i = 0;
  while (i < n) {
    if (AuthorOfLine(lines, i, work.Author)) {
      work.TextColour = AuthorColour(work.Author, true);
      work.BackColour = AuthorColour(work.Author, false);
      AddUnique(authors, work.Author);
      if (i + 1 < n) {
        std::size_t j = i + 1;
        bool done = false;
        while (j < n && !done) {
          std::string_view t = lines[j];
          if (EndsWith(TrimRightView(t), "</a>") && SkipPast(titleMarker, t) &&
              EndsWith(t, "</a>") && SkipPast("\">", t)) {
            work.Title = DecodeEntities(WithoutLast(t, 4));
            std::string_view d = j + 2 < n ? lines[j + 2] : std::string_view();
            std::optional<TDateTime> date;
            if (j + 2 < n && SkipPast("</b> ", d) && j + 7 < n &&
                (date = ParseForumDate(std::string(d), " &#187;</div></td>", 5, today))) {
              work.PostDate = *date;
              std::string_view body = lines[j + 7];
              if (SkipPast("<div class=\"post\">", body)) {
                work.Texts.clear();
                work.Links.clear();
                work.Images.clear();
                ParseMessageBody(work, body, prefUrl, today);
                ReadAttachment(work, lines, j + 16);
                ReadAttachment(work, lines, j + 18);
                work.LinkKinds = MessageLinkKinds(work);
                work.PanelTop = 0;
                // Every field was set for this message: the record moves over.
                auto message = std::make_unique<TEnrContDisc>(std::move(work));
                disc.Messages.push_back(std::move(message));
                work.Texts.clear();
                work.Links.clear();
                work.Images.clear();
                done = true;
              }
            }
          }
          if (!done) ++j;
        }
        i = j;
      }
    }
    ++i;
  }
  return !disc.Messages.empty();
}

bool ParseTopicPage(TEnrDisc& disc, const std::string& fileName, const std::string& prefUrl,
                    TStringList& authors, const TodayFunc& today) {
  TLines lines;
  if (!ReadFileLines(fileName, lines)) return !disc.Messages.empty();
  return ParseTopicLines(disc, lines, prefUrl, authors, today);
}

}  // namespace qfb
