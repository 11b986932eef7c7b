/*
 * Picks an author's colours from the bytes of the name and reads the two date forms of the forum's
 * pages. ParseForumDate first checks the end marker, then takes the day from a relative word or
 * from a French date, and leaves in timePos where the eight characters of the time begin. ReadTime
 * checks these, and the time is added to the day.
 */
#include "forum/ForumText.h"

#include <array>

#include "text/Win1252.h"

namespace qfb {

namespace {

// The last name is split in two literals because a hex escape takes every hex digit that follows:
// the "ce" after \xE9 would become part of it.
constexpr std::array<std::string_view, 12> kMonths = {"janvier",
                                                      "f\xE9vrier",
                                                      "mars",
                                                      "avril",
                                                      "mai",
                                                      "juin",
                                                      "juillet",
                                                      "ao\xFBt",
                                                      "septembre",
                                                      "octobre",
                                                      "novembre",
                                                      "d\xE9"
                                                      "cembre"};

// Accepts digits only, so a sign or a blank gives no number. The limit of six digits keeps the
// value at 999999 or less, far from overflow.
std::optional<int> ReadNumber(std::string_view s) {
  if (s.empty() || s.size() > 6) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// "HH:MM:SS" exactly.
std::optional<TDateTime> ReadTime(std::string_view t) {
  // The length and both colons are checked before the slices are taken; "9:05:00" has only seven
  // characters and is refused.
  if (t.size() != 8 || t[2] != ':' || t[5] != ':') return std::nullopt;
  const auto h = ReadNumber(t.substr(0, 2));
  const auto m = ReadNumber(t.substr(3, 2));
  const auto s = ReadNumber(t.substr(6, 2));
  if (!h || !m || !s || !IsValidTime(*h, *m, *s)) return std::nullopt;
  return EncodeTime(*h, *m, *s);
}

// substr throws when start lies beyond the end; here a line that is too short gives an empty view,
// which ReadTime rejects.
std::string_view Copy(std::string_view s, std::size_t start, std::size_t count) {
  if (start >= s.size()) return {};
  return s.substr(start, count);
}

}  // namespace

TColour AuthorColour(std::string_view name, bool textColour) {
  static constexpr std::array<TColour, 8> kText = {0x000000, 0xFF0000, 0x00A000, 0xA0A000,
                                                   0x0000FF, 0xB000B0, 0x009090, 0x808080};
  static constexpr std::array<TColour, 8> kBack = {0xD0D0D0, 0xFFD0D0, 0xD0FFD0, 0xFFFFD0,
                                                   0xD0D0FF, 0xFFD0FF, 0xD0FFFF, clWindowColour};
  // Both tables use the same index, so a name's text and block colours belong together. "Bob" sums
  // to 66 + 111 + 98 = 275, and 275 % 8 = 3 gives 0xA0A000 on 0xFFFFD0.
  unsigned sum = 0;
  for (char c : name) sum += static_cast<unsigned char>(c);
  const unsigned i = sum % 8;
  return textColour ? kText[i] : kBack[i];
}

std::optional<TDateTime> ParseForumDate(std::string s, std::string_view endMarker, int wordCount,
                                        const TodayFunc& today) {
  if (s.size() < endMarker.size() ||
      std::string_view(s).substr(s.size() - endMarker.size()) != endMarker)
    return std::nullopt;

  TDateTime date = 0;
  std::size_t timePos = 0;  // from 0
  if (s.find("<strong>") != std::string::npos) {
    SkipPast("<strong>", s);
    const std::size_t end = s.find("</strong>");
    if (end == std::string::npos) return std::nullopt;
    const std::string_view word = std::string_view(s).substr(0, end);
    // Has to be midnight, because the time read from the line is added to it.
    const TDateTime now = today ? today() : Today();
    if (word == "Aujourd'hui") {
      date = now;
    } else if (word == "Hier") {
      // Dates count in days, so one less is the day before.
      date = now - 1;
    } else {
      return std::nullopt;
    }
    // "</strong> &agrave; " stands between the word and the time.
    timePos = word.size() + 19;
  } else {
    TStringList words;
    SplitList(words, TrimLeft(s), " ");
    // The lower limit of 3 guards the reads of words[0] to words[2] below.
    if (wordCount < 3 || words.size() != static_cast<std::size_t>(wordCount)) return std::nullopt;
    const std::string month = LowerCase(words[0]);
    int monthNo = 0;
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
      if (month == kMonths[i]) {
        monthNo = static_cast<int>(i) + 1;
        break;
      }
    }
    if (monthNo == 0) return std::nullopt;
    // The forum writes "13," and "2007,": the last character goes, whatever it is.
    const std::string_view dayWord(words[1]);
    const std::string_view yearWord(words[2]);
    if (dayWord.empty() || yearWord.empty()) return std::nullopt;
    const auto day = ReadNumber(dayWord.substr(0, dayWord.size() - 1));
    const auto year = ReadNumber(yearWord.substr(0, yearWord.size() - 1));
    if (!day || !year || !EncodeDate(*year, monthNo, *day, date)) return std::nullopt;
    // Counting from the end puts the time at position 0 whatever the length of the month name:
    // with a marker of 18 characters, the last 26 are kept.
    s = RightChars(s, static_cast<int>(endMarker.size()) + 8);
    timePos = 0;
  }

  const auto time = ReadTime(Copy(s, timePos, 8));
  return time ? date + *time : 0;
}

}  // namespace qfb
