/*
 * Pins down small text helpers that trim, cut, search, split and read files, on byte strings where
 * an accented letter is a single byte such as E9. Helpers with many edge cases run over tables,
 * and the two splitters over parameterised suites, so that each row is reported as its own test.
 * SkipPast, SplitList and AddUnique change the object they are given, so their tests care about
 * what it held before the call. The last test writes files to a temporary folder and expects the
 * same line rules from ReadFileLines as from SplitLines.
 */
#include "text/TextTools.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "text/FileRead.h"

namespace qfb {
namespace {

TEST(TextTools, Trims) {
  // Control bytes count as blanks: 01 goes from the front with the tab and spaces. 7F does not, so
  // it stops the trim at the end and shields the line break before it.
  const std::string s = "\t \x01 a b\r\n \x7F\x20";
  EXPECT_EQ(Trim(s), "a b\r\n \x7F");
  EXPECT_EQ(TrimLeft(s), "a b\r\n \x7F ");
  EXPECT_EQ(TrimRight(s), "\t \x01 a b\r\n \x7F");
  // Bytes above 127 are characters, not blanks (a signed char would say < 32).
  EXPECT_EQ(Trim("\xA0\xE9 "), "\xA0\xE9");
  EXPECT_EQ(Trim(" \t "), "");
  // The explicit length 3 keeps both NULs in the view; a plain literal would end at the first one
  // and be empty.
  EXPECT_EQ(Trim(std::string_view("\0x\0", 3)), "x");
}

TEST(TextTools, RightChars) {
  // A count beyond the text gives the whole text, and zero or a negative count gives nothing, so
  // callers need not clamp it.
  EXPECT_EQ(RightChars("abc", 5), "abc");
  EXPECT_EQ(RightChars("abc", 3), "abc");
  EXPECT_EQ(RightChars("abc", 2), "bc");
  EXPECT_EQ(RightChars("abc", 0), "");
  EXPECT_EQ(RightChars("abc", -4), "");
  EXPECT_EQ(RightChars("", 2), "");
}

TEST(TextTools, EndsWithAndJpegAddresses) {
  // Case counts here, an empty tail matches any text, and a tail longer than the text is simply no
  // match.
  struct {
    const char *S, *Tail;
    bool Ends;
  } const ends[] = {{"a</a>", "</a>", true}, {"</a>", "</a>", true}, {"/a>", "</a>", false},
                    {"x", "", true},         {"", "", true},         {"", "a", false},
                    {"</A>", "</a>", false}};
  for (const auto& c : ends) EXPECT_EQ(EndsWith(c.S, c.Tail), c.Ends) << c.S << " " << c.Tail;

  // The last four characters decide, in either case: .jPg alone is enough, while .jpeg, a trailing
  // blank or a query after the name is refused.
  struct {
    const char* S;
    bool Jpeg;
  } const pictures[] = {{"http://a/b.jpg", true},
                        {"http://a/B.JPG", true},
                        {".jPg", true},
                        {"http://a/b.jpeg", false},
                        {"jpg", false},
                        {"", false},
                        {"http://a/b.jpg ", false},
                        {"http://a/bxjpg", false},
                        {"http://a/b.jp\xE7", false},
                        {"a.jpg?x=1", false}};
  for (const auto& c : pictures) EXPECT_EQ(IsJpegAddress(c.S), c.Jpeg) << c.S;
}

TEST(TextTools, WithoutLastNeverReadsOutsideTheText) {
  // N is the number of characters dropped from the end. A count past the length, or a negative
  // one, gives an empty text instead of wrapping round.
  struct {
    const char* S;
    int N;
    const char* Out;
  } const cases[] = {
      {"abcdef", 2, "abcd"}, {"abcdef", 0, "abcdef"}, {"abc", 2, "a"}, {"abc", 3, ""},
      {"abc", 16, ""},       {"abc", -1, ""},         {"", 0, ""},     {"", 1, ""}};
  for (const auto& c : cases) EXPECT_EQ(WithoutLast(c.S, c.N), c.Out) << c.S << " " << c.N;
}

TEST(TextTools, ParseIntegerTakesWholeIntegersOnly) {
  // Value is compared only when Ok is true; the zeros in the refused rows are fillers. The
  // smallest int is written as a subtraction because 2147483648 does not fit an int literal.
  struct {
    const char* S;
    bool Ok;
    int Value;
  } const cases[] = {{"0", true, 0},
                     {"42", true, 42},
                     {"+7", true, 7},
                     {"-7", true, -7},
                     {"007", true, 7},
                     {"2147483647", true, 2147483647},
                     {"-2147483648", true, -2147483647 - 1},
                     {"2147483648", false, 0},
                     {"-2147483649", false, 0},
                     {"99999999999999999999", false, 0},
                     {"", false, 0},
                     {"-", false, 0},
                     {"+", false, 0},
                     {" 1", false, 0},
                     {"1 ", false, 0},
                     {"1x", false, 0},
                     {"--1", false, 0},
                     {"0x10", false, 0},
                     {"\xB2", false, 0}};
  for (const auto& c : cases) {
    const std::optional<int> value = ParseInteger(c.S);
    EXPECT_EQ(value.has_value(), c.Ok) << c.S;
    if (value) {
      EXPECT_EQ(*value, c.Value) << c.S;
    }
  }
}

TEST(TextTools, SkipPast) {
  // On success the text is cut through the marker and what is left is trimmed at both ends, so the
  // two blanks before Hier and the one after the closing tag all go.
  std::string s = "le <strong>  Hier</strong> ";
  EXPECT_TRUE(SkipPast("<strong>", s));
  EXPECT_EQ(s, "Hier</strong>");

  s = "a <b> x <b> y ";
  EXPECT_TRUE(SkipPast("<b>", s));  // the first occurrence
  EXPECT_EQ(s, "x <b> y");

  s = "le <STRONG> Hier";
  EXPECT_FALSE(SkipPast("<strong>", s));  // case counts
  EXPECT_EQ(s, "le <STRONG> Hier");
  // An empty marker counts as not found, and a failed search leaves the text as it was.
  EXPECT_FALSE(SkipPast("", s));
  EXPECT_EQ(s, "le <STRONG> Hier");

  s = "tail<br />";
  EXPECT_TRUE(SkipPast("<br />", s));
  EXPECT_EQ(s, "");
}

struct SplitCase {
  const char* text;
  const char* sep;
  TStringList expected;
};

class SplitListTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitListTest, Splits) {
  const SplitCase& c = GetParam();
  // Starts with an old entry to show that SplitList replaces the contents of the list and does not
  // append to them.
  TStringList list = {"stale"};
  SplitList(list, c.text, c.sep);
  EXPECT_EQ(list, c.expected);
}

// The first piece is kept as it stands, but the rest is trimmed after each separator and splitting
// ends once nothing is left. So " a ;; b ; " gives " a " and then "b ;", a double blank in a date
// makes no empty piece, and a final comma adds none. An empty separator gives the text as one
// piece.
INSTANTIATE_TEST_SUITE_P(Cases, SplitListTest,
                         testing::Values(SplitCase{"a, ,b", ",", {"a", "", "b"}},
                                         SplitCase{"  x  ", ",", {"  x  "}},
                                         SplitCase{"   ", ",", {}},
                                         // The piece before the first blank is kept, even empty.
                                         SplitCase{"   ", " ", {""}}, SplitCase{"", ",", {}},
                                         SplitCase{"d\xE9"
                                                   "cembre   13,  2007, 14:23:45<br />",
                                                   " ",
                                                   {"d\xE9"
                                                    "cembre",
                                                    "13,", "2007,", "14:23:45<br", "/>"}},
                                         SplitCase{" a ;; b ; ", ";;", {" a ", "b ;"}},
                                         SplitCase{"a,b,", ",", {"a", "b"}},
                                         SplitCase{",a", ",", {"", "a"}},
                                         SplitCase{"a b", "", {"a b"}}));

TEST(TextTools, AddUnique) {
  // The first spelling stays and later ones that differ only in case are dropped. The whole text
  // must match: Jea is added although Jean is there.
  TStringList list = {"Jean"};
  AddUnique(list, "JEAN");
  EXPECT_EQ(list, (TStringList{"Jean"}));
  AddUnique(list, "\xC9mile");
  AddUnique(list, "\xE9MILE");  // accented capitals compare equal too
  AddUnique(list, "Ana");
  AddUnique(list, "Jea");
  EXPECT_EQ(list, (TStringList{"Jean", "\xC9mile", "Ana", "Jea"}));
}

// The text is a std::string, not a pointer as in SplitCase, because some rows hold NULs and need
// their length.
struct LinesCase {
  std::string text;
  TStringList expected;
};

class SplitLinesTest : public testing::TestWithParam<LinesCase> {};

TEST_P(SplitLinesTest, Splits) { EXPECT_EQ(SplitLines(GetParam().text), GetParam().expected); }

// CR LF is one break, but LF CR is two and so leaves an empty line between them. A break at the
// very end closes the last line without opening another.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitLinesTest,
    testing::Values(LinesCase{"", {}}, LinesCase{"a", {"a"}},
                    LinesCase{"a\r\nb\nc\rd", {"a", "b", "c", "d"}}, LinesCase{"a\r\n", {"a"}},
                    LinesCase{"a\r\n\r\n", {"a", ""}}, LinesCase{"\r\n", {""}},
                    LinesCase{"\n\n", {"", ""}}, LinesCase{"a\n\rb", {"a", "", "b"}},
                    LinesCase{"a\r\rb\r", {"a", "", "b"}},
                    // A stray NUL reads as a space; the page goes on after it.
                    LinesCase{std::string("ab\ncd\0ef\ngh", 11), {"ab", "cd ef", "gh"}},
                    LinesCase{std::string("\0a", 2), {" a"}},
                    LinesCase{std::string("\0\0\r\n\0", 5), {"  ", " "}},
                    LinesCase{" x \t\r\n", {" x \t"}}));

TEST(TextTools, ReadFiles) {
  test::TempDir dir;
  // The length 21 takes in the NUL and the word after it. The bytes mix all three line endings,
  // which ReadFileBytes must hand back unchanged.
  const std::string bytes("l1\r\nl\xE9 2\nl3\rl4\r\n\0tail", 21);
  test::WriteAll(dir.file("page.html"), bytes);

  std::string read = "old";
  ASSERT_TRUE(ReadFileBytes(dir.file("page.html"), read));
  EXPECT_EQ(read, bytes);

  TStringList lines = {"old"};
  ASSERT_TRUE(ReadFileLines(dir.file("page.html"), lines));
  EXPECT_EQ(lines, (TStringList{"l1", "l\xE9 2", "l3", "l4", " tail"}));

  test::WriteAll(dir.file("empty.txt"), "");
  ASSERT_TRUE(ReadFileBytes(dir.file("empty.txt"), read));
  EXPECT_EQ(read, "");

  // A failed read must leave the caller's old contents alone, unlike the empty file above, which
  // succeeds and clears them.
  read = "kept";
  lines = {"kept"};
  EXPECT_FALSE(ReadFileBytes(dir.file("missing.txt"), read));
  EXPECT_FALSE(ReadFileLines(dir.file("missing.txt"), lines));
  EXPECT_FALSE(ReadFileBytes(dir.path(), read));  // a folder
  EXPECT_EQ(read, "kept");
  EXPECT_EQ(lines, (TStringList{"kept"}));
}

}  // namespace
}  // namespace qfb
