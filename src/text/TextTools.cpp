#include "text/TextTools.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <queue>
#include <vector>

#include "text/Win1252.h"

namespace qfb {

namespace {

inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// ---- Character references -------------------------------------------------

struct NamedEntity {
  std::string_view text;
  char replacement;
};

// In the order a pass tries them; the numeric reference comes last.
constexpr std::array<NamedEntity, 12> kNamed = {{
    {"&quot;", '"'},
    {"&eacute;", '\xE9'},
    {"&egrave;", '\xE8'},
    {"&ecirc;", '\xEA'},
    {"&icirc;", '\xEE'},
    {"&Ocirc;", '\xD4'},
    {"&iuml;", '\xEF'},
    {"&Ccedil;", '\xC7'},
    {"&gt;", '>'},
    {"&lt;", '<'},
    {"&amp;", '&'},
    {"&nbsp;", ' '},
}};
constexpr int kNumericRow = 12;
constexpr int kRows = 13;
constexpr std::size_t kLongestEntity = 8;

struct Match {
  int row = -1;
  std::size_t stop = 0;  // the first live character after the reference
  char replacement = 0;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The reference starting at the '&' at q of s, if any, reading only the
// positions next(i) gives (the first live one at or after i). A numeric
// reference without digits is no reference: it stays as written.
template <typename Next>
Match MatchReference(std::string_view line, std::size_t q, Next next) {
  Match m;
  const std::size_t n = line.size();
  std::size_t i = next(q + 1);
  if (i >= n) return m;
  if (line[i] == '#') {
    i = next(i + 1);
    const bool hex = i < n && line[i] == 'x';
    if (hex) i = next(i + 1);
    const int base = hex ? 16 : 10;
    bool digits = false, huge = false;
    unsigned long code = 0;
    while (i < n) {
      const int v =
          hex ? HexValue(line[i]) : (line[i] >= '0' && line[i] <= '9' ? line[i] - '0' : -1);
      if (v < 0) break;
      digits = true;
      if (!huge) {
        code = code * base + static_cast<unsigned long>(v);
        if (code > 0x10FFFF) huge = true;
      }
      i = next(i + 1);
    }
    if (!digits) return m;
    if (i < n && line[i] == ';') i = next(i + 1);
    m.row = kNumericRow;
    m.stop = i;
    if (huge) {
      m.replacement = '?';
    } else if (code <= 255) {
      m.replacement = static_cast<char>(code);
    } else {
      const int c = UnicodeToChar(static_cast<char32_t>(code));
      m.replacement = c < 0 ? '?' : static_cast<char>(c);
    }
    return m;
  }
  for (int r = 0; r < static_cast<int>(kNamed.size()); ++r) {
    const std::string_view text = kNamed[r].text;
    std::size_t j = i, k = 1;
    while (k < text.size() && j < n && line[j] == text[k]) {
      j = next(j + 1);
      ++k;
    }
    if (k == text.size()) {
      m.row = r;
      m.stop = j;
      m.replacement = kNamed[r].replacement;
      return m;
    }
  }
  return m;
}

// A line under decoding. A replaced reference leaves its tail as dead
// characters instead of moving the rest of the line, so positions never
// change; dead runs are skipped through links that shorten as they are
// followed (union-find), which keeps each step about constant.
class TEntityLine final {
 public:
  explicit TEntityLine(std::string s)
      : Text_(std::move(s)), Next_(Text_.size() + 1), Prev_(Text_.size() + 1) {
    for (std::size_t i = 0; i <= Text_.size(); ++i) Next_[i] = Prev_[i] = i;
  }

  std::size_t size() const { return Text_.size(); }
  char at(std::size_t i) const { return Text_[i]; }

  // The first live position at or after i (size() when none).
  std::size_t NextLive(std::size_t i) {
    while (Next_[i] != i) {
      Next_[i] = Next_[Next_[i]];
      i = Next_[i];
    }
    return i;
  }

  // The last live position before i, or size() when none. Prev_ is shifted
  // by one: Prev_[i + 1] stands for position i, Prev_[0] for "none".
  std::size_t PrevLive(std::size_t i) {
    std::size_t k = i;
    while (Prev_[k] != k) {
      Prev_[k] = Prev_[Prev_[k]];
      k = Prev_[k];
    }
    return k == 0 ? Text_.size() : k - 1;
  }

  Match MatchAt(std::size_t q) {
    return MatchReference(Text_, q, [this](std::size_t i) { return NextLive(i); });
  }

  // The reference at q becomes its character; the rest of it dies.
  void Replace(std::size_t q, const Match& m) {
    Text_[q] = m.replacement;
    for (std::size_t i = NextLive(q + 1); i < m.stop; i = NextLive(i + 1)) {
      Next_[i] = i + 1;
      Prev_[i + 1] = i;
    }
  }

  std::string Take() && {
    std::string out;
    out.reserve(Text_.size());
    for (std::size_t i = NextLive(0); i < Text_.size(); i = NextLive(i + 1)) out += Text_[i];
    return out;
  }

 private:
  std::string Text_;
  std::vector<std::size_t> Next_;
  std::vector<std::size_t> Prev_;
};

}  // namespace

std::string_view TrimLeftView(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return s.substr(i);
}

std::string_view TrimRightView(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  return s.substr(0, n);
}

std::string_view TrimView(std::string_view s) { return TrimRightView(TrimLeftView(s)); }

std::string Trim(std::string_view s) { return std::string(TrimRightView(TrimLeftView(s))); }
std::string TrimLeft(std::string_view s) { return std::string(TrimLeftView(s)); }
std::string TrimRight(std::string_view s) { return std::string(TrimRightView(s)); }

std::string RightChars(std::string_view s, int n) {
  if (n <= 0) return {};
  if (static_cast<std::size_t>(n) >= s.size()) return std::string(s);
  return std::string(s.substr(s.size() - static_cast<std::size_t>(n)));
}

bool SkipPast(std::string_view marker, std::string& s) {
  if (marker.empty()) return false;
  const std::size_t p = s.find(marker);
  if (p == std::string::npos) return false;
  s = Trim(std::string_view(s).substr(p + marker.size()));
  return true;
}

bool SkipPast(std::string_view marker, std::string_view& s) {
  if (marker.empty()) return false;
  const std::size_t p = s.find(marker);
  if (p == std::string_view::npos) return false;
  s = TrimView(s.substr(p + marker.size()));
  return true;
}

void SplitList(TStringList& list, std::string_view s, std::string_view sep) {
  list.clear();
  ForEachSplit(s, sep, [&list](std::string_view piece) { list.emplace_back(piece); });
}

namespace {

// A character that can be part of a reference: a reference decoded to it
// could make another one, or change where one ends.
bool CanBeInReference(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#' ||
         c == ';' || c == '&';
}

// When no reference of s decodes to such a character, the references never
// touch one another: the passes below come to what one scan from the left
// gives, without their bookkeeping. Most lines of a page are like that.
std::optional<std::string> DecodeInOneScan(std::string_view s, std::size_t amp) {
  std::string out;
  out.reserve(s.size());
  std::size_t from = 0;
  for (std::size_t q = amp; q < s.size(); q = s.find('&', q)) {
    const Match m = MatchReference(s, q, [](std::size_t i) { return i; });
    if (m.row < 0) {
      ++q;
      continue;
    }
    if (CanBeInReference(m.replacement)) return std::nullopt;
    out.append(s, from, q - from);
    out += m.replacement;
    from = q = m.stop;
  }
  out.append(s, from, std::string::npos);
  return out;
}

}  // namespace

namespace {
std::string DecodeInPasses(std::string s, std::size_t amp);
}  // namespace

// Pass after pass, each row replaces the first occurrence of its entity,
// until a pass changes nothing. Searching the line again for every row after
// every replacement is quadratic on long lines of entities, so each row keeps
// the positions where it may occur, smallest first, and checks them when it
// takes one. A replacement at p can only make references that start at most
// kLongestEntity - 1 live characters before p, or at p itself.
std::string DecodeEntities(std::string s) {
  const std::size_t amp = s.find('&');
  if (amp == std::string::npos || amp + 1 == s.size()) return s;
  if (std::optional<std::string> once = DecodeInOneScan(s, amp)) return std::move(*once);
  return DecodeInPasses(std::move(s), amp);
}

std::string DecodeEntitiesOf(std::string_view s) {
  const std::size_t amp = s.find('&');
  if (amp == std::string_view::npos || amp + 1 == s.size()) return std::string(s);
  if (std::optional<std::string> once = DecodeInOneScan(s, amp)) return std::move(*once);
  return DecodeInPasses(std::string(s), amp);
}

namespace {

std::string DecodeInPasses(std::string s, std::size_t amp) {
  TEntityLine line(std::move(s));
  const std::size_t n = line.size();
  using Heap = std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>>;
  std::array<Heap, kRows> candidates;
  bool any = false;
  for (std::size_t q = amp; q < n; ++q) {
    if (line.at(q) != '&') continue;
    const Match m = line.MatchAt(q);
    if (m.row < 0) continue;
    candidates[m.row].push(q);
    any = true;
  }
  if (!any) return std::move(line).Take();

  bool replaced = true;
  while (replaced) {
    replaced = false;
    for (int r = 0; r < kRows; ++r) {
      Heap& heap = candidates[r];
      Match m;
      std::size_t p = n;
      while (!heap.empty()) {
        const std::size_t q = heap.top();
        if (line.at(q) == '&') {
          m = line.MatchAt(q);
          if (m.row == r) {
            p = q;
            break;
          }
        }
        heap.pop();
      }
      if (p == n) continue;
      heap.pop();
      line.Replace(p, m);
      replaced = true;
      std::size_t from = p;
      for (std::size_t k = 1; k < kLongestEntity; ++k) {
        const std::size_t before = line.PrevLive(from);
        if (before == n) break;
        from = before;
      }
      for (std::size_t q = from; q <= p; q = line.NextLive(q + 1)) {
        if (line.at(q) != '&') continue;
        const Match born = line.MatchAt(q);
        if (born.row >= 0) candidates[born.row].push(q);
      }
    }
  }
  return std::move(line).Take();
}

}  // namespace

void AddUnique(TStringList& list, const std::string& s) {
  for (const std::string& entry : list) {
    if (SameText(entry, s)) return;
  }
  list.push_back(s);
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool IsJpegAddress(std::string_view address) {
  if (address.size() < 4) return false;
  const std::string_view tail = address.substr(address.size() - 4);
  return tail[0] == '.' && (tail[1] | 0x20) == 'j' && (tail[2] | 0x20) == 'p' &&
         (tail[3] | 0x20) == 'g';
}

std::string WithoutLast(std::string_view s, int n) {
  if (n < 0 || static_cast<std::size_t>(n) >= s.size()) return {};
  return std::string(s.substr(0, s.size() - static_cast<std::size_t>(n)));
}

std::optional<int> ParseInteger(std::string_view s) {
  std::size_t i = 0;
  const bool negative = !s.empty() && s[0] == '-';
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) ++i;
  if (i == s.size()) return std::nullopt;
  // One past INT_MAX so that INT_MIN still fits.
  constexpr std::int64_t kLimit = std::int64_t{INT32_MAX} + 1;
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
    if (v > kLimit) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) return std::nullopt;
  return static_cast<int>(v);
}

TStringList SplitLines(std::string_view text, bool keepNul) {
  TStringList lines;
  // A NUL in a page is a stray byte, not its end: what follows it is read.
  const bool blankNul = !keepNul && text.find('\0') != std::string_view::npos;
  const std::size_t n = text.size();
  // Counted first: a list grown line by line copies itself over and over and
  // holds half as much again while it does, on pages of many megabytes.
  std::size_t count = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  for (std::size_t p = text.find('\r'); p != std::string_view::npos; p = text.find('\r', p + 1))
    if (p + 1 == n || text[p + 1] != '\n') ++count;
  if (n > 0 && text[n - 1] != '\r' && text[n - 1] != '\n') ++count;
  lines.reserve(count);
  std::size_t start = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < n) lines.emplace_back(text.substr(start));
  if (blankNul)
    for (std::string& line : lines) std::replace(line.begin(), line.end(), '\0', ' ');
  return lines;
}

bool IsPlainName(std::string_view s) {
  constexpr std::string_view kForbidden("/\\\0", 3);
  return !s.empty() && s != "." && s != ".." &&
         s.find_first_of(kForbidden) == std::string_view::npos;
}

}  // namespace qfb
