#include "text/FileRead.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "forum/BoardParser.h"
#include "support/ChildRun.h"
#include "support/ForumSite.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace qfb {
namespace {

using test::RunInChild;
using test::TChildEnd;
using test::TempDir;

// What is not a regular file reads as unreadable at once: a pipe without a
// writer never blocks, a device never floods the reader.
TEST(FileReadTest, OnlyRegularFilesAreRead) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir.file("zero-link"));
  fs::create_symlink(dir.file("fifo"), dir.file("fifo-link"));
  fs::create_directory(dir.file("folder"));
  const std::string paths[] = {
      dir.file("fifo"),      dir.file("fifo-link"), "/dev/zero",
      dir.file("zero-link"), dir.file("folder"),    dir.file("missing"),
  };
  for (const std::string& path : paths) {
    const TChildEnd end = RunInChild([&path] {
      std::string bytes = "kept";
      TStringList lines = {"kept"};
      TLines views{std::string("kept")};
      return !ReadFileBytes(path, bytes) && !ReadFileLines(path, lines) &&
             !ReadFileLines(path, views) && bytes == "kept" && lines == TStringList{"kept"} &&
             views.ToList() == TStringList{"kept"};
    });
    EXPECT_EQ(end, TChildEnd::Passed) << path << ": " << test::ChildEndName(end);
  }
}

TEST(FileReadTest, FilesPastTheLimitAreUnreadable) {
  TempDir dir;
  test::WriteAll(dir.file("f"), "0123456789");
  std::string bytes;
  EXPECT_TRUE(ReadFileBytes(dir.file("f"), bytes, 10));
  EXPECT_EQ(bytes, "0123456789");
  bytes = "kept";
  EXPECT_FALSE(ReadFileBytes(dir.file("f"), bytes, 9));
  EXPECT_EQ(bytes, "kept");
  TStringList lines;
  EXPECT_FALSE(ReadFileLines(dir.file("f"), lines, 9));
  // The limits themselves: settings are small, a board of 150,000
  // discussions (about 250 MB) is a page.
  EXPECT_LE(kSettingsSizeLimit, std::uint64_t{1} << 20);
  EXPECT_GE(kPageSizeLimit, std::uint64_t{512} << 20);
}

// A NUL byte in the middle of a board page once ended it there: half its
// discussions were lost without a word.
TEST(FileReadTest, NulInABoardPageKeepsEveryDiscussion) {
  const std::string pref = "http://forum.example/";
  std::string page = test::BoardPage(pref, "22", 1, 1, 42);
  TempDir dir;
  test::WriteAll(dir.file("clean.htm"), page);
  TEnrForum clean("22");
  TStringList authors;
  const std::size_t all = ParseBoard(clean, dir.file("clean.htm"), pref, authors).DiscCount;
  ASSERT_EQ(all, 42u);

  // At the end of a line between two discussions, and inside a line of one.
  const std::size_t between = page.find("Sujet 22-1-22");
  ASSERT_NE(between, std::string::npos);
  page.insert(page.rfind('\n', between - 1), 1, '\0');
  page.insert(page.find("Sujet 22-1-30") + 5, 1, '\0');
  test::WriteAll(dir.file("nul.htm"), page);
  TEnrForum forum("22");
  EXPECT_EQ(ParseBoard(forum, dir.file("nul.htm"), pref, authors).DiscCount, all);
  ASSERT_EQ(forum.Discs.size(), all);
  for (std::size_t i = 0; i < all; ++i)
    EXPECT_EQ(forum.Discs[i]->TopicId, clean.Discs[i]->TopicId) << i;
}

}  // namespace
}  // namespace qfb
