#pragma once
// The small string toolkit every parser rests on. Texts are Windows-1252.
// Positions count from 1 where a function speaks of positions, on purpose:
// the parsers' rules are written that way, and translating each of them to
// 0 would be a chance to get one wrong.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/DateTime.h"

namespace qfb {

using TStringList = std::vector<std::string>;
using TColour = std::uint32_t;  // 0x00BBGGRR
constexpr TColour clWindowColour = 0x80000005u;

// Characters of code 32 or less are removed.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
// The same as views into s.
std::string_view TrimView(std::string_view s);
std::string_view TrimLeftView(std::string_view s);
std::string_view TrimRightView(std::string_view s);

std::string RightChars(std::string_view s, int n);
// Past the first marker in s, trimmed; false, s unchanged, without one.
bool SkipPast(std::string_view marker, std::string& s);
bool SkipPast(std::string_view marker, std::string_view& s);
void SplitList(TStringList& list, std::string_view s, std::string_view sep);
// The pieces SplitList gives, as views into s, handed to f in turn.
template <typename F>
void ForEachSplit(std::string_view s, std::string_view sep, F&& f) {
  if (!sep.empty()) {
    for (std::size_t p; (p = s.find(sep)) != std::string_view::npos;) {
      f(s.substr(0, p));
      s = TrimView(s.substr(p + sep.size()));
    }
  }
  if (!TrimView(s).empty()) f(s);
}
std::string DecodeEntities(std::string s);
// The same, reading a view: no copy of a text that has no reference.
std::string DecodeEntitiesOf(std::string_view s);
void AddUnique(TStringList& list, const std::string& s);

// Small steps the parsers, the scrapers and the fetch layer share.
bool EndsWith(std::string_view s, std::string_view tail);
// Ends with ".jpg", without regard to case: the address or name of a picture.
bool IsJpegAddress(std::string_view address);
// s without its last n characters; the empty text when n is below 0 or not
// below the length, so that it never reads outside the text.
std::string WithoutLast(std::string_view s, int n);
// A whole decimal integer with an optional sign and nothing around it, within
// 32 bits.
std::optional<int> ParseInteger(std::string_view s);

// Line splitting as the readers need it: a line ends at CR LF, a lone LF or
// a lone CR; a NUL byte reads as a space unless keepNul. No empty last line
// after a final break.
TStringList SplitLines(std::string_view text, bool keepNul = false);

// A name that stays one entry inside the folder it is joined to: not empty,
// not "." or "..", no separator, no NUL.
bool IsPlainName(std::string_view s);

}  // namespace qfb
