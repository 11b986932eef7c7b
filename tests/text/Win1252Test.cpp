#include "text/Win1252.h"

#include <gtest/gtest.h>

namespace qfb {
namespace {

struct CasePair {
  unsigned char lower;
  unsigned char upper;
};

TEST(Win1252, CasePairsGoBothWays) {
  const CasePair pairs[] = {
      {'a', 'A'},           {'z', 'Z'},           {0xE9, 0xC9} /* é */, {0xE0, 0xC0} /* à */,
      {0xE7, 0xC7} /* ç */, {0xF4, 0xD4} /* ô */, {0xFE, 0xDE} /* þ */, {0x9C, 0x8C} /* œ */,
      {0x9A, 0x8A} /* š */, {0x9E, 0x8E} /* ž */, {0xFF, 0x9F} /* ÿ */,
  };
  for (const CasePair& p : pairs) {
    SCOPED_TRACE(testing::Message() << "lower 0x" << std::hex << int(p.lower));
    EXPECT_EQ(static_cast<unsigned char>(UpperChar(static_cast<char>(p.lower))), p.upper);
    EXPECT_EQ(static_cast<unsigned char>(LowerChar(static_cast<char>(p.upper))), p.lower);
    EXPECT_EQ(static_cast<unsigned char>(UpperChar(static_cast<char>(p.upper))), p.upper);
    EXPECT_EQ(static_cast<unsigned char>(LowerChar(static_cast<char>(p.lower))), p.lower);
  }
}

TEST(Win1252, CharactersWithoutCaseStay) {
  // ß and µ have no one-byte capital; ÷ and × are not letters; ƒ has no
  // capital in the code page; digits and signs stay.
  const unsigned char fixed[] = {0xDF, 0xB5, 0xF7, 0xD7, 0x83, '1', '@', '[', '`', '{', 0xA0, 0x80};
  for (unsigned char c : fixed) {
    SCOPED_TRACE(testing::Message() << "0x" << std::hex << int(c));
    EXPECT_EQ(static_cast<unsigned char>(UpperChar(static_cast<char>(c))), c);
    EXPECT_EQ(static_cast<unsigned char>(LowerChar(static_cast<char>(c))), c);
  }
}

TEST(Win1252, CaseIsAnInvolutionOverTheWholeTable) {
  for (int i = 0; i < 256; ++i) {
    const char c = static_cast<char>(i);
    EXPECT_EQ(LowerChar(UpperChar(LowerChar(c))), LowerChar(c)) << i;
    if (UpperChar(c) != c) {
      EXPECT_EQ(LowerChar(UpperChar(c)), c) << i;
    }
  }
}

TEST(Win1252, StringCaseAndComparison) {
  EXPECT_EQ(UpperCase("d\xE9"
                      "cembre \x9C"
                      "uvre"),
            "D\xC9"
            "CEMBRE \x8C"
            "UVRE");
  EXPECT_EQ(LowerCase("F\xC9VRIER"), "f\xE9vrier");
  EXPECT_TRUE(SameText("\xC9t\xE9", "\xE9T\xC9"));
  EXPECT_FALSE(SameText("abc", "abcd"));
  EXPECT_FALSE(SameText("e", "\xE9"));
  EXPECT_EQ(CompareText("abc", "ABC"), 0);
  EXPECT_LT(CompareText("abc", "abd"), 0);
  EXPECT_GT(CompareText("b", "A"), 0);
  EXPECT_LT(CompareText("ab", "AB c"), 0);
  EXPECT_GT(CompareText("abc", "ab"), 0);
  // Accented letters sort after ASCII ones (bytes compared unsigned).
  EXPECT_GT(CompareText("\xE9", "z"), 0);
}

TEST(Win1252, CodePoints) {
  struct Row {
    unsigned char byte;
    char32_t cp;
  };
  const Row rows[] = {{'A', U'A'},    {0x80, 0x20AC}, {0x82, 0x201A}, {0x8C, 0x0152},
                      {0x92, 0x2019}, {0x96, 0x2013}, {0x99, 0x2122}, {0x9C, 0x0153},
                      {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
                      {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090},
                      {0x9D, 0x009D}};
  for (const Row& r : rows) {
    EXPECT_EQ(CharToUnicode(r.byte), r.cp) << int(r.byte);
    EXPECT_EQ(UnicodeToChar(r.cp), r.byte) << int(r.byte);
  }
  // Every byte goes to a code point and back.
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(UnicodeToChar(CharToUnicode(static_cast<unsigned char>(i))), i);
  }
  // C1 controls the code page reuses, and characters it lacks.
  EXPECT_EQ(UnicodeToChar(0x0080), -1);
  EXPECT_EQ(UnicodeToChar(0x0092), -1);
  EXPECT_EQ(UnicodeToChar(0x0100), -1);
  EXPECT_EQ(UnicodeToChar(0x4E2D), -1);
  EXPECT_EQ(UnicodeToChar(0x1F600), -1);
}

TEST(Win1252, Utf8) {
  EXPECT_EQ(ToUtf8("caf\xE9 \x80 \x92"), "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x99");
  EXPECT_EQ(FromUtf8("caf\xC3\xA9 \xE2\x82\xAC \xC5\x93"), "caf\xE9 \x80 \x9C");

  std::string all;
  for (int i = 1; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(FromUtf8(ToUtf8(all)), all);

  struct Row {
    const char* utf8;
    const char* expected;
  };
  const Row rows[] = {
      {"\xE4\xB8\xAD", "?"},        // a CJK character
      {"\xF0\x9F\x98\x80!", "?!"},  // outside the BMP
      {"a\xFF"
       "b",
       "a?b"},                    // a byte that never starts a sequence
      {"a\xC3", "a?"},            // cut at the end
      {"\xC3(", "?("},            // lead without continuation
      {"\x80x", "?x"},            // stray continuation
      {"\xC0\xAF", "??"},         // overlong lead
      {"\xE0\x80\xAF", "?"},      // overlong three-byte form
      {"\xED\xA0\x80", "?"},      // encoded surrogate
      {"\xF4\x90\x80\x80", "?"},  // beyond U+10FFFF
      {"\xE2\x82"
       "A",
       "?A"},  // broken in the middle
  };
  for (const Row& r : rows) EXPECT_EQ(FromUtf8(r.utf8), r.expected) << r.utf8;
}

TEST(Win1252, Utf16) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  const std::u16string wide = ToUtf16(all);
  ASSERT_EQ(wide.size(), 256u);
  EXPECT_EQ(wide[0x80], u'\u20AC');
  EXPECT_EQ(wide[0xE9], u'\u00E9');
  EXPECT_EQ(FromUtf16(wide), all);

  EXPECT_EQ(FromUtf16(u"\u0153uvre \u2019 \u4E2D"),
            "\x9C"
            "uvre \x92 ?");
  // A surrogate pair is one character; lone halves are unmappable too.
  EXPECT_EQ(FromUtf16(u"a\U0001F600b"), "a?b");
  const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0};
  EXPECT_EQ(FromUtf16(lone), "a?b?");
  const char16_t cut[] = {u'x', 0xD83D, 0};
  EXPECT_EQ(FromUtf16(cut), "x?");
}

}  // namespace
}  // namespace qfb
