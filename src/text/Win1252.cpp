/*
 * Converts bytes of the code page to and from UTF-8 and UTF-16, and folds their case. Two tables
 * drive it: kHighTable for code points, read forwards by CharToUnicode and searched backwards by
 * UnicodeToChar, and kCase, worked out at compile time, for upper and lower case. The string
 * functions pass one character at a time through these. Text going out loses nothing, since the
 * 256 bytes have distinct code points; text coming in gets '?' for what has no byte.
 */
#include "text/Win1252.h"

#include <array>

namespace qfb {

namespace {

// Code points of 0x80..0x9F; the five holes of the code page keep the C1
// control of the same value, as Windows does.
constexpr std::array<char16_t, 32> kHighTable = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

struct CaseTables {
  std::array<unsigned char, 256> upper{};
  std::array<unsigned char, 256> lower{};
};

// Every byte starts as its own upper and lower form, so digits, signs and letters without a
// partner, such as 0xDF, pass through unchanged; pair then overwrites both directions at once.
constexpr CaseTables MakeCaseTables() {
  CaseTables t;
  for (int i = 0; i < 256; ++i) {
    t.upper[i] = static_cast<unsigned char>(i);
    t.lower[i] = static_cast<unsigned char>(i);
  }
  auto pair = [&t](int lowerCode, int upperCode) {
    t.upper[lowerCode] = static_cast<unsigned char>(upperCode);
    t.lower[upperCode] = static_cast<unsigned char>(lowerCode);
  };
  for (int c = 'a'; c <= 'z'; ++c) pair(c, c - 32);
  // Latin-1 letters: 0xE0..0xFE pair with 0xC0..0xDE, except the
  // division and multiplication signs.
  for (int c = 0xE0; c <= 0xFE; ++c) {
    if (c != 0xF7) pair(c, c - 32);
  }
  pair(0x9A, 0x8A);  // š Š
  pair(0x9C, 0x8C);  // œ Œ
  pair(0x9E, 0x8E);  // ž Ž
  pair(0xFF, 0x9F);  // ÿ Ÿ
  return t;
}

constexpr CaseTables kCase = MakeCaseTables();

// Three bytes are enough here: the only caller passes code points of the table or below 0x100, the
// highest being 0x2122. The euro, 0x20AC, comes out as E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char ToChar(char32_t cp) {
  int c = UnicodeToChar(cp);
  return c < 0 ? '?' : static_cast<char>(c);
}

}  // namespace

char UpperChar(char c) { return static_cast<char>(kCase.upper[static_cast<unsigned char>(c)]); }

char LowerChar(char c) { return static_cast<char>(kCase.lower[static_cast<unsigned char>(c)]); }

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = UpperChar(c);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = LowerChar(c);
  return r;
}

int CompareText(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    // The table values are unsigned, so bytes of 0x80 and up sort after ASCII whatever the sign of
    // char.
    int ca = kCase.upper[static_cast<unsigned char>(a[i])];
    int cb = kCase.upper[static_cast<unsigned char>(b[i])];
    if (ca != cb) return ca - cb;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

char32_t CharToUnicode(unsigned char c) {
  if (c >= 0x80 && c <= 0x9F) return kHighTable[c - 0x80];
  return c;
}

int UnicodeToChar(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  // The holes are found too, so U+0081 gives 0x81, but U+0080 gives -1 because byte 0x80 is the
  // euro.
  for (int i = 0; i < 32; ++i) {
    if (kHighTable[i] == cp) return 0x80 + i;
  }
  return -1;
}

std::string ToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 8);
  for (char c : s) AppendUtf8(out, CharToUnicode(static_cast<unsigned char>(c)));
  return out;
}

std::u16string ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (char c : s) out += static_cast<char16_t>(CharToUnicode(static_cast<unsigned char>(c)));
  return out;
}

std::string FromUtf16(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char16_t u = s[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      // A supplementary character is never in the code page: one '?' for
      // the pair, not two.
      ++i;
      out += '?';
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      out += '?';
    } else {
      out += ToChar(u);
    }
  }
  return out;
}

std::string FromUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    int extra;
    char32_t cp;
    char32_t min;
    // Lead bytes 0xC0 and 0xC1 could only start overlong forms, and those above 0xF4 only values
    // past 0x10FFFF, so they fall, with stray continuation bytes, to the single '?' below. min is
    // the least value that needs the given length.
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1, cp = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3, cp = b & 0x07, min = 0x10000;
    } else {
      out += '?';
      ++i;
      continue;
    }
    // Take continuation bytes while they fit; a broken sequence becomes one
    // '?' and scanning resumes at the first byte that did not belong to it.
    std::size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < extra; ++k, ++j) {
      // E2 82 41 stops at 41: one '?' is written and the next round reads 41 as 'A'.
      if (j >= n || (static_cast<unsigned char>(s[j]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (static_cast<unsigned char>(s[j]) & 0x3F);
    }
    // E0 80 80 has the right shape but decodes to 0, below its min of 0x800, and becomes '?'.
    if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    out += ok ? ToChar(cp) : '?';
    i = j;
  }
  return out;
}

}  // namespace qfb
