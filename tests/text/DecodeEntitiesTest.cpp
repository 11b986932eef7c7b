/*
 * Checks DecodeEntities, which turns named and numeric entities into single Windows-1252 bytes and
 * decodes again what the result forms, so that "&amp;lt;" ends as "<". Two tables fix single cases
 * by hand. ReferenceDecode then does the same work in a slow, plain way, with ReferenceNumeric for
 * the numbers, and random lines must give the same result from both. Two very long lines at the
 * end check the result where repeated searching would cost the most.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <random>
#include <string>

#include "text/TextTools.h"
#include "text/Win1252.h"

namespace qfb {
namespace {

struct EntityCase {
  std::string in;
  std::string out;
};

class DecodeEntitiesTest : public testing::TestWithParam<EntityCase> {};

TEST_P(DecodeEntitiesTest, Decodes) { EXPECT_EQ(DecodeEntities(GetParam().in), GetParam().out); }

// A named entity needs its semicolon and its exact case, and an unknown one stays as text:
// "&Eacute;" is kept while "&eacute;" becomes \xE9. "&nbsp;" gives a plain space, not \xA0.
INSTANTIATE_TEST_SUITE_P(
    Named, DecodeEntitiesTest,
    testing::Values(EntityCase{"plain text", "plain text"}, EntityCase{"a&", "a&"},
                    EntityCase{"&", "&"}, EntityCase{"caf&eacute", "caf&eacute"},
                    EntityCase{"&lt;b&gt; &lt;i&gt;", "<b> <i>"},
                    EntityCase{"&quot;x&quot; &nbsp;&amp;", "\"x\"  &"},
                    EntityCase{"&eacute;&egrave;&ecirc;&icirc;&Ocirc;&iuml;&Ccedil;",
                               "\xE9\xE8\xEA\xEE\xD4\xEF\xC7"},
                    EntityCase{"&Eacute; &EACUTE;", "&Eacute; &EACUTE;"},
                    EntityCase{"&amp;lt;", "<"}, EntityCase{"&amp;amp;amp;", "&"},
                    EntityCase{"a & b && c &amp; d", "a & b && c & d"}));

// A number may lack its semicolon and ends at the first character that is no digit: "&#x41g" gives
// "Ag". Without digits the text stays. A code with no Windows-1252 character becomes '?', however
// long the number, and the whole entity is used up.
INSTANTIATE_TEST_SUITE_P(
    Numeric, DecodeEntitiesTest,
    testing::Values(EntityCase{"&#233;t&#233;", "\xE9t\xE9"}, EntityCase{"&#x41;", "A"},
                    EntityCase{"&#x4a;&#x4A;&#106;", "JJj"}, EntityCase{"&#8217;", "\x92"},
                    EntityCase{"l&#8217;objectif", "l\x92objectif"},
                    EntityCase{"&#8364; &#x20AC;", "\x80 \x80"},
                    EntityCase{"&#339;uvre &#x153;",
                               "\x9C"
                               "uvre \x9C"},
                    EntityCase{"&#150;", "\x96"}, EntityCase{"&#x4e2d; &#20013;", "? ?"},
                    EntityCase{"&#65", "A"}, EntityCase{"&#65 b", "A b"}, EntityCase{"&#65x", "Ax"},
                    EntityCase{"&#x41g", "Ag"}, EntityCase{"&#;", "&#;"},
                    EntityCase{"&#x;", "&#x;"}, EntityCase{"&#abc", "&#abc"},
                    EntityCase{"&#", "&#"}, EntityCase{"&#;&#65;", "&#;A"},
                    EntityCase{"&# &#233; &#x; &eacute; &#x41;", "&# \xE9 &#x; \xE9 A"},
                    EntityCase{"&#1114111;", "?"}, EntityCase{"&#1114112;", "?"},
                    EntityCase{"&#x110000;", "?"}, EntityCase{"&#99999999999999999999999;x", "?x"},
                    EntityCase{"&#xFFFFFFFFFFFFFFFFFFFF;x", "?x"},
                    EntityCase{"&#00000000000000000065;", "A"}, EntityCase{"&#38;lt;", "<"},
                    EntityCase{"&#38;#38;#65;", "A"}));

// The decoder keeps track of where each entity next occurs instead of
// searching the line again; this is the plain form it must agree with:
// passes in which every row replaces the first occurrence of its entity.
char ReferenceNumeric(const std::string& s, std::size_t p, std::size_t& length) {
  std::size_t i = p + 2;
  const bool hex = i < s.size() && s[i] == 'x';
  if (hex) ++i;
  std::string digits;
  while (i < s.size() && (hex ? std::isxdigit(static_cast<unsigned char>(s[i]))
                              : std::isdigit(static_cast<unsigned char>(s[i])))) {
    digits += s[i++];
  }
  // length stays 0, by which the caller knows that nothing was decoded. The returned 0 cannot tell
  // it, as "&#0;" gives the same byte with length 4.
  if (digits.empty()) return 0;
  if (i < s.size() && s[i] == ';') ++i;
  length = i - p;
  const std::size_t nonZero = digits.find_first_not_of('0');
  // Leading zeros go first, so that the count of digits measures the number: a long run of zeros
  // before 65 leaves "65". Up to 8 hex digits fit in 32 bits, so stoul cannot overflow and throw.
  digits = nonZero == std::string::npos ? "0" : digits.substr(nonZero);
  if (digits.size() > 8) return '?';
  const unsigned long code = std::stoul(digits, nullptr, hex ? 16 : 10);
  // Up to 255 the number is the byte itself, without a mapping: 150 gives \x96.
  if (code <= 255) return static_cast<char>(code);
  const int c = code > 0x10FFFF ? -1 : UnicodeToChar(static_cast<char32_t>(code));
  return c < 0 ? '?' : static_cast<char>(c);
}

std::string ReferenceDecode(std::string s) {
  static const std::pair<std::string, char> named[] = {
      {"&quot;", '"'},     {"&eacute;", '\xE9'}, {"&egrave;", '\xE8'}, {"&ecirc;", '\xEA'},
      {"&icirc;", '\xEE'}, {"&Ocirc;", '\xD4'},  {"&iuml;", '\xEF'},   {"&Ccedil;", '\xC7'},
      {"&gt;", '>'},       {"&lt;", '<'},        {"&amp;", '&'},       {"&nbsp;", ' '}};
  const std::size_t amp = s.find('&');
  if (amp == std::string::npos || amp + 1 == s.size()) return s;
  bool any = true;
  // Each replacement puts one byte for at least three, so the line shrinks and the passes end.
  // With "&amp;lt;" the first pass leaves "&lt;", whose row has already had its turn, and the
  // second gives "<".
  while (any) {
    any = false;
    for (const auto& [text, c] : named) {
      const std::size_t p = s.find(text);
      if (p != std::string::npos) {
        s.replace(p, text.size(), 1, c);
        any = true;
      }
    }
    for (std::size_t p = s.find("&#"); p != std::string::npos; p = s.find("&#", p + 1)) {
      std::size_t length = 0;
      const char c = ReferenceNumeric(s, p, length);
      if (length > 0) {
        s.replace(p, length, 1, c);
        any = true;
        // One number per pass, the leftmost that decodes, and the order shows in the result:
        // "&#3&#56;" gives byte 3 and "8", while the right one first would give "&#38" and then
        // "&".
        break;
      }
    }
  }
  return s;
}

TEST(DecodeEntities, AgreesWithPlainPassesOnRandomLines) {
  // Fragments that glue into entities, broken entities and entities that
  // only appear once another one is decoded.
  const char* const pieces[] = {"&",   "#",     "x",       "1",       "3",     "5",    "6",
                                "8",   "a",     "F",       ";",       " ",     "amp;", "lt;",
                                "gt;", "quot",  "quot;",   "eacute;", "&amp;", "&#",   "&#3",
                                "8;",  "nbsp;", "Ccedil;", "&lt",     "e",     "\xE9", "&#x"};
  std::mt19937 rng(20071213);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(pieces)) - 1);
  std::uniform_int_distribution<int> count(1, 16);
  for (int n = 0; n < 30000; ++n) {
    std::string line;
    for (int k = count(rng); k > 0; --k) line += pieces[pick(rng)];
    ASSERT_EQ(DecodeEntities(line), ReferenceDecode(line)) << "line: " << line;
  }
}

TEST(DecodeEntities, LongLinesFullOfEntities) {
  std::string line, expected;
  for (int i = 0; i < 3000; ++i) {
    line += "caf&eacute; &quot;cr&egrave;me&quot; &#8217;&amp;lt;x ";
    expected += "caf\xE9 \"cr\xE8me\" \x92<x ";
  }
  EXPECT_EQ(DecodeEntities(line), expected);
}

TEST(DecodeEntities, LongLinesOfEntitiesBornFromOthers) {
  // Each "&amp;lt;" becomes "&lt;" in one pass and "<" in the next: a "&lt;"
  // appears only when the "&amp;" before it is decoded, so a decoder that
  // searched the rest of the line for it in every pass would crawl here.
  std::string line, expected;
  for (int i = 0; i < 20000; ++i) {
    // The second part goes from "&#38;#38;#x41;" over "&#38;#x41;" and "&#x41;" to "A", and the
    // third over "&amp;quot;" and "&quot;" to a quote.
    line += "&amp;lt;&#38;#38;#x41;&amp;amp;quot;";
    expected += "<A\"";
  }
  EXPECT_EQ(DecodeEntities(line), expected);
}

}  // namespace
}  // namespace qfb
