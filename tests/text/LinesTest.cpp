// Lines as views into one buffer: cut exactly as the list of strings is,
// kept valid when the object moves or is copied, and read from a file
// without changing it.
#include "text/Lines.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TempDir.h"
#include "text/FileRead.h"

namespace qfb {
namespace {

struct TViewCase {
  std::string text;
  TStringList expected;
};

// The case's text in the test's name, not its bytes in memory.
void PrintTo(const TViewCase& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class LinesCutTest : public testing::TestWithParam<TViewCase> {};

TEST_P(LinesCutTest, AsSplitLines) {
  const TLines lines{GetParam().text};
  EXPECT_EQ(lines.ToList(), GetParam().expected);
  EXPECT_EQ(lines.ToList(), SplitLines(GetParam().text));
  ASSERT_EQ(lines.size(), GetParam().expected.size());
  // Indexing and iterating agree, forwards and backwards.
  std::size_t i = 0;
  for (std::string_view line : lines) EXPECT_EQ(line, lines[i++]);
  i = lines.size();
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) EXPECT_EQ(*it, lines[--i]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinesCutTest,
    testing::Values(
        TViewCase{"", {}}, TViewCase{"a", {"a"}}, TViewCase{"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        TViewCase{"a\r\n", {"a"}}, TViewCase{"a\r\n\r\n", {"a", ""}}, TViewCase{"\r\n", {""}},
        TViewCase{"\r", {""}}, TViewCase{"\n\n", {"", ""}}, TViewCase{"a\n\rb", {"a", "", "b"}},
        TViewCase{"a\r\rb\r", {"a", "", "b"}}, TViewCase{"\r\r\n\n\r", {"", "", "", ""}},
        TViewCase{"a\rb\r\nc\rd\n", {"a", "b", "c", "d"}},
        TViewCase{std::string("ab\ncd\0ef\ngh", 11), {"ab", "cd ef", "gh"}},
        TViewCase{std::string("\0a", 2), {" a"}},
        TViewCase{std::string("\0\0\r\n\0", 5), {"  ", " "}},
        TViewCase{std::string("a\r\0\nb", 5), {"a", " ", "b"}}, TViewCase{" x \t\r\n", {" x \t"}},
        TViewCase{std::string("a\0", 2), {"a "}},
        // Breaks on both sides of the 16-byte blocks the scan reads.
        TViewCase{std::string(15, 'x') + "\r\n" + std::string(14, 'y') + "\r" +
                      std::string("\0", 1) + std::string(17, 'z') + "\n\r",
                  {std::string(15, 'x'), std::string(14, 'y'), " " + std::string(17, 'z'), ""}}));

// A short text lives inside its string: views kept as addresses would point
// into the object that was moved from.
TEST(Lines, MovesAndCopiesKeepTheirLines) {
  TLines a{std::string("ab\r\ncd")};
  TLines b = std::move(a);
  const TLines c = b;
  TLines d;
  d = c;
  b = TLines{std::string("x")};
  EXPECT_EQ(c.ToList(), (TStringList{"ab", "cd"}));
  EXPECT_EQ(d.ToList(), (TStringList{"ab", "cd"}));
  EXPECT_EQ(b.ToList(), TStringList{"x"});
}

TEST(Lines, ListJoinedAsAFile) {
  EXPECT_EQ(LinesOf({}).size(), 0u);
  EXPECT_EQ(LinesOf({"", "a", ""}).ToList(), (TStringList{"", "a", ""}));
  EXPECT_EQ(LinesOf({"a\rb"}).ToList(), (TStringList{"a", "b"}));
}

// The file is mapped: a NUL reads as a space in the lines and stays a NUL
// in the file, and the lines outlive every copy and the file itself.
TEST(Lines, ReadFromAFileLeavesItAsItWas) {
  test::TempDir dir;
  const std::string bytes("l1\r\nl\xE9 2\nl3\rl4\r\n\0tail", 21);
  test::WriteAll(dir.file("page.html"), bytes);
  TLines lines{std::string("old")};
  ASSERT_TRUE(ReadFileLines(dir.file("page.html"), lines));
  TLines copy = lines;
  lines = TLines();
  std::remove(dir.file("page.html").c_str());
  EXPECT_EQ(copy.ToList(), (TStringList{"l1", "l\xE9 2", "l3", "l4", " tail"}));

  test::WriteAll(dir.file("again.html"), bytes);
  ASSERT_TRUE(ReadFileLines(dir.file("again.html"), lines));
  std::string after;
  ASSERT_TRUE(ReadFileBytes(dir.file("again.html"), after));
  EXPECT_EQ(after, bytes);

  test::WriteAll(dir.file("empty.txt"), "");
  ASSERT_TRUE(ReadFileLines(dir.file("empty.txt"), lines));
  EXPECT_TRUE(lines.empty());

  lines = TLines{std::string("kept")};
  EXPECT_FALSE(ReadFileLines(dir.file("missing.txt"), lines));
  EXPECT_FALSE(ReadFileLines(dir.path(), lines));
  EXPECT_FALSE(ReadFileLines(dir.file("again.html"), lines, 20));  // past the limit
  EXPECT_EQ(lines.ToList(), TStringList{"kept"});
}

}  // namespace
}  // namespace qfb
