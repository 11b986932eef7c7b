/*
 * Pins down how TBigIniFile reads, edits and saves a settings file, mostly by comparing exact
 * bytes. A typical test puts chosen bytes on disk, builds a store that reads them into a list of
 * lines, reads or writes keys in memory, then saves and compares the file with the expected text.
 * Two rules run through the tests: bytes the store did not change come back as they were apart
 * from line ends, and a save that cannot be completed leaves the old file in place. The later
 * tests turn to files the store must refuse to write and to failures of the disk, with the riskier
 * ones run in a child process.
 */
#include "settings/BigIniFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ChildRun.h"
#include "support/TempDir.h"
#include "text/FileRead.h"

namespace fs = std::filesystem;

namespace qfb {
namespace {

using test::ReadAll;
using test::TempDir;
using test::WriteAll;
using Lines = std::vector<std::string>;

// Fixture for the tests below. They share one path, so a second Load in a test overwrites the file
// of the first, while the earlier store goes on with the lines it already holds.
class BigIniFileTest : public ::testing::Test {
 protected:
  // A store on a file holding `bytes`, saving only when asked.
  TBigIniFile Load(const std::string& bytes) {
    // The bytes must be on disk before the store is built, because the constructor is what reads
    // the file.
    WriteAll(path_, bytes);
    TBigIniFile ini(path_);
    // AutoSave starts out true, so without this line the first write in a test would already
    // rewrite the file.
    ini.AutoSave = false;
    return ini;
  }
  // Saves and returns the raw bytes on disk. The result of UpdateFile is dropped here, so a failed
  // save shows up as the old content in the caller's comparison.
  std::string Saved(TBigIniFile& ini) {
    ini.UpdateFile();
    return ReadAll(path_);
  }

  // Must stay declared before path_: members are initialised in declaration order and path_ is
  // computed from this one.
  TempDir dir_;
  std::string path_ = dir_.file("QFB.ini");
};

// --- Reading the file -------------------------------------------------------

struct SplitCase {
  // Printed when a row fails, to tell which one it was.
  const char* name;
  std::string bytes;
  Lines lines;
};

TEST_F(BigIniFileTest, LineBreaksOnRead) {
  // CR LF, a lone LF and a lone CR each end one line, and a final break does not start another
  // line. So "a\r\nb\r\n" and "a\r\nb" both give two lines, while "a\n\rb" gives three, the middle
  // one empty. Rows holding a NUL pass their length, since a string built from a bare literal
  // would stop at the NUL.
  const SplitCase cases[] = {
      {"crlf", "a\r\nb\r\n", {"a", "b"}},
      {"lone lf", "a\nb\n", {"a", "b"}},
      {"lone cr", "a\rb\r", {"a", "b"}},
      {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"no final break", "a\r\nb", {"a", "b"}},
      {"lf cr is two breaks", "a\n\rb", {"a", "", "b"}},
      {"blank lines kept", "a\r\n\r\n\r\nb\r\n", {"a", "", "", "b"}},
      {"single break", "\r\n", {""}},
      {"empty file", "", {}},
      // A NUL is a byte like any other: the lines after it must survive a save.
      {"nul kept", std::string("a\r\nb\0c\r\nd\r\n", 11), {"a", std::string("b\0c", 3), "d"}},
      {"nul first", std::string("\0a\r\n", 4), {std::string("\0a", 2)}},
      // A UTF-8 byte-order mark would hide the first section.
      {"byte-order mark", "\xEF\xBB\xBF[URL]\r\nx=1\r\n", {"[URL]", "x=1"}},
      {"mark alone", "\xEF\xBB\xBF", {}},
      {"mark not first", "a\r\n\xEF\xBB\xBF\r\n", {"a", "\xEF\xBB\xBF"}},
      {"bytes as they are", "\xE9t\xE9 ;x \t\r\n\x80\xFF", {"\xE9t\xE9 ;x \t", "\x80\xFF"}},
  };
  for (const auto& c : cases) {
    WriteAll(path_, c.bytes);
    TBigIniFile ini(path_);
    EXPECT_EQ(ini.Lines(), c.lines) << c.name;
  }
}

TEST_F(BigIniFileTest, HeadLinesAreNotTrimmed) {
  TBigIniFile ini = Load(
      "[A]\r\n"
      " [B]\r\n"
      "[C] \r\n"
      "[]\r\n"
      "[\r\n"
      "]\r\n"
      "[[d] e]\r\n"
      "[ f ]\r\n");
  // An ASSERT, because the indexing below would run past the end if fewer sections were found.
  ASSERT_EQ(ini.Sections().size(), 4u);
  EXPECT_EQ(ini.Sections()[0].Name, "A");
  EXPECT_EQ(ini.Sections()[0].HeadLine, 0);
  EXPECT_EQ(ini.Sections()[1].Name, "");
  EXPECT_EQ(ini.Sections()[1].HeadLine, 3);
  EXPECT_EQ(ini.Sections()[2].Name, "[d] e");
  EXPECT_EQ(ini.Sections()[2].HeadLine, 6);
  EXPECT_EQ(ini.Sections()[3].Name, " f ");
  // The lines that look like heads but are not belong to section A.
  WriteAll(path_, "[A]\r\n [B]\r\nk=1\r\n[]\r\nk=2\r\n");
  TBigIniFile again(path_);
  // k=1 follows " [B]", which is no head, so it still belongs to A. The k=2 after "[]" belongs to
  // the section with the empty name.
  EXPECT_EQ(again.ReadString("A", "k", "-"), "1");
  EXPECT_EQ(again.ReadString("B", "k", "-"), "-");
  EXPECT_EQ(again.ReadString("", "k", "-"), "2");
}

TEST_F(BigIniFileTest, ReadsNeverTouchTheDisk) {
  TBigIniFile ini = Load("[S]\r\nk=old\r\n");
  // Changing the file behind the store's back shows that values come from the lines loaded at
  // construction.
  WriteAll(path_, "[S]\r\nk=new\r\n");
  EXPECT_EQ(ini.ReadString("S", "k", ""), "old");
  fs::remove(path_);
  EXPECT_EQ(ini.ReadString("S", "k", ""), "old");
  EXPECT_FALSE(fs::exists(path_));
}

// --- Finding sections and keys ----------------------------------------------

TEST_F(BigIniFileTest, SectionNamesIgnoreCaseAccentsIncluded) {
  // The names are single-byte text: in Windows-1252, E9 and C9 are the small and capital e acute,
  // 9C and 8C the small and capital oe ligature. The first pair is 0x20 apart like ASCII letters,
  // but the second only 0x10, so folding case by one fixed offset would miss it.
  TBigIniFile ini = Load(
      "[general]\r\nnNumForum=3\r\nnnumforum=4\r\n"
      "[g\xE9n\xE9ral]\r\nk=\xE9\r\n"
      "[\x9C"
      "uvre]\r\nk=oe\r\n");
  // Only section names ignore case. The two keys here differ by case alone and keep separate
  // values, 3 and 4.
  EXPECT_EQ(ini.ReadInteger("GENERAL", "nNumForum", -1), 3);
  EXPECT_EQ(ini.ReadInteger("General", "nnumforum", -1), 4);
  EXPECT_EQ(ini.ReadString("G\xC9N\xC9RAL", "k", "-"), "\xE9");
  EXPECT_EQ(ini.ReadString("g\xE9n\xC9ral", "k", "-"), "\xE9");
  EXPECT_EQ(ini.ReadString("\x8C"
                           "UVRE",
                           "k", "-"),
            "oe");
  // Accents are not stripped: E does not match É.
  EXPECT_EQ(ini.ReadString("GENERAL", "k", "-"), "-");
}

TEST_F(BigIniFileTest, KeysMatchExactlyWithCase) {
  TBigIniFile ini = Load("[GENERAL]\r\nnnumforum=3\r\n");
  EXPECT_EQ(ini.ReadInteger("GENERAL", "nNumForum", -1), -1);
  // One letter short and one letter long: a comparison that accepted a common prefix would wrongly
  // find the key.
  EXPECT_EQ(ini.ReadString("GENERAL", "nnumforu", "-"), "-");
  EXPECT_EQ(ini.ReadString("GENERAL", "nnumforumx", "-"), "-");
}

TEST_F(BigIniFileTest, BlanksAroundEqualsDoNotMatchAndWriteAddsALine) {
  TBigIniFile ini = Load("[GENERAL]\r\nnNumForum = 3\r\nlAffImg=1\r\n[URL]\r\ncURL0=9\r\n");
  EXPECT_EQ(ini.ReadInteger("GENERAL", "nNumForum", -1), -1);
  // The key is everything before the first "=", its trailing blank included, and the value is
  // everything after it, so the blank before 3 is kept.
  EXPECT_EQ(ini.ReadString("GENERAL", "nNumForum ", "-"), " 3");
  // "nNumForum" is not the key "nNumForum ", so this write finds nothing to replace and adds a
  // line at the end of the section, just before [URL].
  ini.WriteInteger("GENERAL", "nNumForum", 5);
  EXPECT_EQ(Saved(ini),
            "[GENERAL]\r\nnNumForum = 3\r\nlAffImg=1\r\nnNumForum=5\r\n[URL]\r\ncURL0=9\r\n");
  EXPECT_EQ(ini.ReadInteger("GENERAL", "nNumForum", -1), 5);
}

TEST_F(BigIniFileTest, ValueKeepsFurtherEquals) {
  TBigIniFile ini = Load("[URL]\r\ncURL1=a=b\r\n;c=d\r\n==e\r\n");
  EXPECT_EQ(ini.ReadString("URL", "cURL1", ""), "a=b");
  EXPECT_EQ(ini.ReadString("URL", ";c", ""), "d");  // no comment syntax
  // "==e" splits at its first "=": the key is empty and the value is "=e".
  EXPECT_EQ(ini.ReadString("URL", "", ""), "=e");
}

TEST_F(BigIniFileTest, EmptyValueIsNotMissing) {
  TBigIniFile ini = Load("[GENERAL]\r\nlAffImg=\r\n");
  EXPECT_EQ(ini.ReadString("GENERAL", "lAffImg", "dflt"), "");
  // The key is found, but an empty text is no number, so the conversion falls back to the caller's
  // default. ReadString needs no conversion and returns the empty text.
  EXPECT_EQ(ini.ReadInteger("GENERAL", "lAffImg", 7), 7);
  EXPECT_TRUE(ini.ReadBool("GENERAL", "lAffImg", true));
  EXPECT_FALSE(ini.ReadBool("GENERAL", "lAffImg", false));
}

TEST_F(BigIniFileTest, FirstMatchingLineWins) {
  TBigIniFile ini = Load("[S]\r\nk=1\r\nk=2\r\n");
  EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
  // A write picks the same line a read would, the first match, and leaves the later duplicate
  // alone.
  ini.WriteString("S", "k", "3");
  EXPECT_EQ(ini.Lines(), (Lines{"[S]", "k=3", "k=2"}));
}

TEST_F(BigIniFileTest, DuplicateSectionsUseTheFirst) {
  TBigIniFile ini = Load("[S]\r\na=1\r\n[T]\r\n[s]\r\na=2\r\nb=2\r\n");
  EXPECT_EQ(ini.ReadString("S", "a", ""), "1");
  // b exists only in the second [s], and the search does not go on to it once the first section of
  // that name has been tried.
  EXPECT_EQ(ini.ReadString("S", "b", "-"), "-");
  ini.WriteString("S", "b", "new");
  ini.WriteString("s", "a", "x");
  EXPECT_EQ(Saved(ini), "[S]\r\na=x\r\nb=new\r\n[T]\r\n[s]\r\na=2\r\nb=2\r\n");
  ASSERT_EQ(ini.Sections().size(), 3u);
  EXPECT_EQ(ini.Sections()[1].HeadLine, 3);
  EXPECT_EQ(ini.Sections()[2].HeadLine, 4);
}

TEST_F(BigIniFileTest, KeysBeforeTheFirstHeadAreNeverFound) {
  TBigIniFile ini = Load("k=0\r\n[S]\r\nj=1\r\n");
  EXPECT_EQ(ini.ReadString("S", "k", "-"), "-");
  // Asking for the empty name does not reach these lines either: it stands for a literal "[]"
  // head, not for the part before the first section.
  EXPECT_EQ(ini.ReadString("", "k", "-"), "-");
}

// --- Writing ----------------------------------------------------------------

TEST_F(BigIniFileTest, ReplaceKeepsThePlaceOfTheLine) {
  TBigIniFile ini = Load("; top\n[S]\na=1\nb=2\n\n[T]\nc=3");
  ini.WriteString("S", "a", "10");
  // Writing an empty value keeps the line as "c=" and does not delete the key.
  ini.WriteString("T", "c", "");
  EXPECT_EQ(Saved(ini), "; top\r\n[S]\r\na=10\r\nb=2\r\n\r\n[T]\r\nc=\r\n");
}

TEST_F(BigIniFileTest, InsertGoesAfterTrailingBlanksBeforeNextHead) {
  TBigIniFile ini = Load("[A]\r\na=1\r\n\r\n\r\n[B]\r\nb=1\r\n[C]\r\n");
  ASSERT_EQ(ini.Sections()[1].HeadLine, 4);
  // The new line goes in at index 4, where [B] stood. Each head from there on moves down by one,
  // so B goes from 4 to 5 and C from 6 to 7, while A stays at 0.
  ini.WriteString("A", "new", "v");
  EXPECT_EQ(ini.Lines(), (Lines{"[A]", "a=1", "", "", "new=v", "[B]", "b=1", "[C]"}));
  EXPECT_EQ(ini.Sections()[0].HeadLine, 0);
  EXPECT_EQ(ini.Sections()[1].HeadLine, 5);
  EXPECT_EQ(ini.Sections()[2].HeadLine, 7);
  // The shifted records still lead the later writes to the right places.
  ini.WriteString("B", "b2", "2");
  ini.WriteString("C", "c", "3");
  ini.WriteString("B", "b", "9");
  EXPECT_EQ(Saved(ini), "[A]\r\na=1\r\n\r\n\r\nnew=v\r\n[B]\r\nb=9\r\nb2=2\r\n[C]\r\nc=3\r\n");
}

TEST_F(BigIniFileTest, InsertIntoTheLastSectionAppends) {
  TBigIniFile ini = Load("[A]\r\na=1\r\n\r\n");
  ini.WriteString("A", "b", "2");
  EXPECT_EQ(ini.Lines(), (Lines{"[A]", "a=1", "", "b=2"}));
  // Smallest case: a head with no line break and no keys after it. The section is the last one, so
  // the new line goes at the very end.
  TBigIniFile empty = Load("[A]");
  empty.WriteString("a", "k", "v");
  EXPECT_EQ(empty.Lines(), (Lines{"[A]", "k=v"}));
}

TEST_F(BigIniFileTest, NewSectionIsAppendedWithoutBlankLine) {
  TBigIniFile ini = Load("[GENERAL]\r\na=1\r\n\r\n");
  ini.WriteString("Bonus", "x", "1");
  // Finds the section just created in spite of the different case, and its head keeps the spelling
  // of the first write.
  ini.WriteString("BONUS", "y", "2");
  EXPECT_EQ(Saved(ini), "[GENERAL]\r\na=1\r\n\r\n[Bonus]\r\nx=1\r\ny=2\r\n");
  ASSERT_EQ(ini.Sections().size(), 2u);
  EXPECT_EQ(ini.Sections()[1].Name, "Bonus");
  EXPECT_EQ(ini.Sections()[1].HeadLine, 3);
}

TEST_F(BigIniFileTest, WriteIntegerAndBool) {
  TBigIniFile ini = Load("");
  ini.WriteInteger("S", "neg", -42);
  // INT_MIN has no positive counterpart in an int, so code that negated it and then printed or
  // parsed the digits would overflow. It is read back below to cover both directions.
  ini.WriteInteger("S", "min", INT_MIN);
  ini.WriteInteger("S", "zero", 0);
  ini.WriteBool("S", "t", true);
  ini.WriteBool("S", "f", false);
  EXPECT_EQ(ini.Lines(), (Lines{"[S]", "neg=-42", "min=-2147483648", "zero=0", "t=1", "f=0"}));
  EXPECT_EQ(ini.ReadInteger("S", "min", 0), INT_MIN);
  EXPECT_TRUE(ini.ReadBool("S", "t", false));
  EXPECT_FALSE(ini.ReadBool("S", "f", true));
}

TEST_F(BigIniFileTest, UntouchedLinesAreWrittenBackByteForByte) {
  // Holds what is easiest to lose in a rewrite: a byte-order mark, bytes that are not valid UTF-8,
  // text before any section, and blanks at both ends of a line.
  const std::string head =
      "\xEF\xBB\xBF; \xE9t\xE9 \x80\r\n"
      "# notes before any section\r\n"
      "\r\n"
      "  indented = value \t\r\n";
  const std::string body =
      "[GENERAL]\r\n"
      "nNumForum=3\r\n"
      "; comment\r\n"
      "[Autre \xC9]\r\n"
      "  k = v  \r\n"
      "\r\n";
  TBigIniFile ini = Load(head + body);
  // A save with no change made must reproduce the file exactly, which is possible here because
  // every line already ends in CR LF.
  EXPECT_EQ(Saved(ini), head + body);
  ini.WriteInteger("GENERAL", "nNumForum", 4);
  ini.WriteString("NEW", "k", "v");
  std::string out = Saved(ini);
  EXPECT_EQ(out.substr(0, head.size()), head);
  EXPECT_EQ(out.substr(head.size()),
            "[GENERAL]\r\nnNumForum=4\r\n; comment\r\n[Autre \xC9]\r\n  k = v  \r\n\r\n"
            "[NEW]\r\nk=v\r\n");
}

TEST_F(BigIniFileTest, EveryLineEndsWithCrLfOnWrite) {
  // The save writes CR LF after every line, the last one included, whatever break was read. So
  // "[A]\ra=1" gains both a changed break and a final one.
  const struct {
    std::string in, out;
  } cases[] = {
      {"[A]\na=1\n\n;b", "[A]\r\na=1\r\n\r\n;b\r\n"},
      {"[A]\ra=1", "[A]\r\na=1\r\n"},
      {std::string("x=\0y", 4), std::string("x=\0y\r\n", 6)},
      {"\n", "\r\n"},
  };
  for (const auto& c : cases) {
    TBigIniFile ini = Load(c.in);
    EXPECT_EQ(Saved(ini), c.out);
  }
}

// --- Integers and booleans --------------------------------------------------

TEST_F(BigIniFileTest, ReadIntegerConversions) {
  struct Case {
    std::string value;
    int expected;
  };
  // Doubles as the mark for "does not convert", so no row may hold a text that really means -99.
  const int def = -99;
  // Accepted are leading blanks, one optional sign and decimal digits, or "$" and hexadecimal
  // digits without a sign: $1F is 16 + 15 = 31. Anything left over, even one trailing blank,
  // rejects the whole text. Out-of-range values give the default and do not wrap: $80000000 is one
  // more than INT_MAX, so it is refused and not read as INT_MIN.
  const Case cases[] = {
      {"12", 12},
      {" 12", 12},
      {"   12", 12},
      {"+7", 7},
      {"-5", -5},
      {"-0", 0},
      {"007", 7},
      {"$1F", 31},
      {"$ff", 255},
      {"$7FFFFFFF", INT_MAX},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"2147483648", def},
      {"-2147483649", def},
      {"99999999999999999999", def},
      {"$80000000", def},
      {"$FFFFFFFF", def},
      {"12a", def},
      {"12 ", def},
      {"1 2", def},
      {"", def},
      {" ", def},
      {"+", def},
      {"-", def},
      {"$", def},
      {"-$1F", def},
      {"$-1", def},
      {"+-1", def},
      {"0x10", def},
      {"1.5", def},
      {"$1G", def},
      {"True", def},
  };
  for (const auto& c : cases) {
    TBigIniFile ini = Load("[S]\r\nk=" + c.value + "\r\n");
    EXPECT_EQ(ini.ReadInteger("S", "k", def), c.expected) << '"' << c.value << '"';
    int v = 12345;
    // Checks only the success flag of the conversion, derived from the same table: a row expecting
    // the default is one that must not convert.
    EXPECT_EQ(StrToIntStrict(c.value, v), c.expected != def) << '"' << c.value << '"';
  }
  TBigIniFile ini = Load("");
  EXPECT_EQ(ini.ReadInteger("S", "missing", def), def);
}

TEST_F(BigIniFileTest, ReadBoolConversions) {
  struct Case {
    std::string value;
    bool withFalseDefault;
    bool withTrueDefault;
  };
  // Each value is read with both defaults. Where the two results agree the text was converted, any
  // number but zero being true; where they differ the default came through, as for "True" and
  // "false", since words are not understood.
  const Case cases[] = {
      {"1", true, true},      {"0", false, false},  {"2", true, true},
      {"-1", true, true},     {"$0", false, false}, {"True", false, true},
      {"false", false, true}, {"", false, true},    {" ", false, true},
  };
  for (const auto& c : cases) {
    TBigIniFile ini = Load("[S]\r\nb=" + c.value + "\r\n");
    EXPECT_EQ(ini.ReadBool("S", "b", false), c.withFalseDefault) << '"' << c.value << '"';
    EXPECT_EQ(ini.ReadBool("S", "b", true), c.withTrueDefault) << '"' << c.value << '"';
  }
}

// --- Saving -----------------------------------------------------------------

TEST_F(BigIniFileTest, MissingFileGivesDefaultsAndFirstSaveCreatesIt) {
  TBigIniFile ini(path_);
  EXPECT_TRUE(ini.AutoSave);
  EXPECT_TRUE(ini.Lines().empty());
  EXPECT_EQ(ini.ReadString("GENERAL", "k", "d"), "d");
  EXPECT_EQ(ini.ReadInteger("GENERAL", "n", 50), 50);
  EXPECT_TRUE(ini.ReadBool("GENERAL", "b", true));
  // Loading and reading a missing file must not create it; the first write below does.
  EXPECT_FALSE(fs::exists(path_));
  ini.WriteInteger("GENERAL", "n", 40);
  EXPECT_EQ(ReadAll(path_), "[GENERAL]\r\nn=40\r\n");
  // The new text goes to a ".tmp" file that then takes the name of the real one, so none is left
  // after a good save.
  EXPECT_FALSE(fs::exists(path_ + ".tmp"));
}

TEST_F(BigIniFileTest, AutoSaveWritesAtOnceOnlyWhileSet) {
  WriteAll(path_, "[S]\na=1\n");
  TBigIniFile ini(path_);
  ini.WriteString("S", "a", "2");
  EXPECT_EQ(ReadAll(path_), "[S]\r\na=2\r\n");

  // With AutoSave off, the three writes pile up in memory and the disk keeps a=2 until UpdateFile
  // writes them all in one go.
  ini.AutoSave = false;
  ini.WriteString("S", "a", "3");
  ini.WriteString("S", "b", "4");
  ini.WriteString("T", "c", "5");
  EXPECT_EQ(ReadAll(path_), "[S]\r\na=2\r\n");
  ini.UpdateFile();
  EXPECT_EQ(ReadAll(path_), "[S]\r\na=3\r\nb=4\r\n[T]\r\nc=5\r\n");

  ini.AutoSave = true;
  ini.WriteBool("T", "c", false);
  EXPECT_EQ(ReadAll(path_), "[S]\r\na=3\r\nb=4\r\n[T]\r\nc=0\r\n");
}

TEST_F(BigIniFileTest, AutoSaveClearedNeverCreatesTheFile) {
  TBigIniFile ini(path_);
  ini.AutoSave = false;
  ini.WriteString("S", "a", "1");
  EXPECT_FALSE(fs::exists(path_));
  // Looks at the whole folder, so a stray temporary file would be noticed as well.
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(BigIniFileTest, NulAndByteOrderMarkSurviveReadingAndSaving) {
  // The lengths, 45 here and 52 below, carry the text past its NUL; the 7 extra bytes are "new=2"
  // and its CR LF.
  TBigIniFile ini =
      Load(std::string("\xEF\xBB\xBF[URL]\r\ncPrefURL=http://x/\r\nk=a\0b\r\nlast=1\r\n", 45));
  EXPECT_EQ(ini.ReadString("URL", "cPrefURL", "?"), "http://x/");
  EXPECT_EQ(ini.ReadString("URL", "last", "?"), "1");
  ini.WriteString("URL", "new", "2");
  EXPECT_EQ(
      Saved(ini),
      std::string("\xEF\xBB\xBF[URL]\r\ncPrefURL=http://x/\r\nk=a\0b\r\nlast=1\r\nnew=2\r\n", 52));
}

TEST_F(BigIniFileTest, FailedSaveIsSilentAndKeepsTheLines) {
  const std::string folder = dir_.file("later");
  const std::string path = folder + "/QFB.ini";
  TBigIniFile ini(path);
  ini.WriteString("S", "a", "1");  // saves at once, into a folder not there yet
  ini.WriteString("S", "b", "2");
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(ini.Lines(), (Lines{"[S]", "a=1", "b=2"}));

  fs::create_directory(folder);
  // The failed saves lost nothing: once the folder exists, one save writes both earlier changes.
  ini.UpdateFile();
  EXPECT_EQ(ReadAll(path), "[S]\r\na=1\r\nb=2\r\n");
  // Exactly one entry, the settings file itself, so no temporary file stayed beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(BigIniFileTest, ReadOnlyFolderLeavesTheFileAsItWas) {
  const std::string folder = dir_.file("ro");
  const std::string path = folder + "/QFB.ini";
  WriteAll(path, "[S]\na=1\n");
  // Without the write permission on the folder, no entry can be created or renamed in it, but the
  // file itself stays writable. A save that wrote straight into the file would therefore succeed
  // and fail this test.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  {
    // Permissions do not bind a privileged user.
    std::ofstream probe(folder + "/probe", std::ios::binary);
    if (probe) {
      probe.close();
      fs::remove(folder + "/probe");
      // GTEST_SKIP returns from the test at once, so the probe has to be removed and the
      // permissions put back before it.
      fs::permissions(folder, fs::perms::owner_all);
      GTEST_SKIP() << "folder permissions are not enforced for this user";
    }
  }
  TBigIniFile ini(path);
  ini.WriteString("S", "a", "2");
  ini.UpdateFile();
  EXPECT_EQ(ReadAll(path), "[S]\na=1\n");
  EXPECT_FALSE(fs::exists(path + ".tmp"));

  fs::permissions(folder, fs::perms::owner_all);
  // The change was kept in memory through both failed saves, so it reaches the disk as soon as the
  // folder can be written.
  ini.UpdateFile();
  EXPECT_EQ(ReadAll(path), "[S]\r\na=2\r\n");
}

TEST_F(BigIniFileTest, FailedRenameRemovesTheTemporaryFile) {
  // The settings path names a folder: it reads as empty and cannot be replaced.
  const std::string path = dir_.file("QFB.ini");
  // A regular file cannot be renamed onto a directory, so the save gets as far as its last step
  // and fails there, with the temporary file already written.
  fs::create_directories(path + "/inside");
  TBigIniFile ini(path);
  EXPECT_TRUE(ini.Lines().empty());
  ini.WriteString("S", "a", "1");
  EXPECT_TRUE(fs::is_directory(path + "/inside"));
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  EXPECT_EQ(ini.Lines(), (Lines{"[S]", "a=1"}));
}

TEST_F(BigIniFileTest, StaleTemporaryFileIsReplaced) {
  // Longer than the new text on purpose: if the old file were opened without being emptied, its
  // tail would end up in the settings.
  WriteAll(path_ + ".tmp", "left over from a cut save, much longer than the new text");
  TBigIniFile ini = Load("[S]\r\na=1\r\n");
  ini.WriteString("S", "a", "2");
  EXPECT_EQ(Saved(ini), "[S]\r\na=2\r\n");
  EXPECT_FALSE(fs::exists(path_ + ".tmp"));
}

TEST_F(BigIniFileTest, SaveKeepsALinkAndThePermissions) {
  const std::string real = dir_.file("real.ini");
  WriteAll(real, "[S]\r\na=1\r\n");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  // Renaming a new file onto the link's own name would replace the link and leave real.ini with
  // the old text. The save has to work on the file the link leads to.
  fs::create_symlink(real, path_);
  TBigIniFile ini(path_);
  ini.AutoSave = false;
  ini.WriteString("S", "a", "2");
  ini.UpdateFile();
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(ReadAll(real), "[S]\r\na=2\r\n");
  // The file that takes the place of the old one is a new file, so the owner-only permissions
  // survive only if the save copies them over.
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// --- Files that are not settings ---------------------------------------------

// A settings file that is somebody else's file (a link to a copy of the
// password file, a log, a picture) was rewritten with CR LF on every line
// and the settings appended. Its lines are still read as they stand; it is
// never written, by a save or by AutoSave.
TEST_F(BigIniFileTest, AFileThatIsNotSettingsIsNeverWritten) {
  // One line that is not blank, a comment, a section head or a text with "=" is enough to mark the
  // whole file. In the lone bracket row, "[GENERAL" is no head and has no "=", so it counts as
  // free text even though the next line is a proper setting.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"password file",
       "root:x:0:0:root:/root:/bin/bash\nuser:x:1000:1000:,,,:/home/user:/bin/bash\n"},
      {"free text inside a section", "[GENERAL]\nnNumForum=3\nhello\n"},
      {"free text before the first section", "notes\n[GENERAL]\nnNumForum=3\n"},
      {"a lone bracket", "[GENERAL\nnNumForum=3\n"},
      {"binary", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)},
      {"NUL line", std::string("[S]\r\na=1\r\nx\0y\r\n", 16)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string real = dir_.file("other");
    WriteAll(real, c.bytes);
    // Removes the link of the previous row, not its target; create_symlink fails if the name is
    // already taken.
    fs::remove(path_);
    fs::create_symlink(real, path_);
    TBigIniFile ini(path_);
    EXPECT_TRUE(ini.NotSettings());
    EXPECT_FALSE(ini.ReadFailed());
    // The default equals the value in the file, so the check holds both for rows where the key is
    // found and for rows where it is not.
    EXPECT_EQ(ini.ReadInteger("GENERAL", "nNumForum", 3), 3);
    ini.WriteString("GENERAL", "nNumForum", "4");  // AutoSave is set
    ini.WriteString("URL", "cPrefURL", "http://x/");
    // Here the default is -1, so 4 can only come from the lines held in memory.
    EXPECT_EQ(ini.ReadInteger("GENERAL", "nNumForum", -1), 4);  // in memory only
    EXPECT_FALSE(ini.UpdateFile());
    EXPECT_EQ(ReadAll(real), c.bytes);
    EXPECT_TRUE(fs::is_symlink(path_));
    // Both places are checked, because a save through a link could put its temporary file beside
    // the target or beside the link.
    EXPECT_FALSE(fs::exists(real + ".tmp"));
    EXPECT_FALSE(fs::exists(path_ + ".tmp"));
  }
}

// Everything a settings file may hold: it is written as before.
TEST_F(BigIniFileTest, SettingsFilesOfEveryShapeAreWritten) {
  // Every row already ends its lines in CR LF, so the expected output is simply the same bytes
  // followed by the new section. Lines such as " [S] " and "=" are odd but still allowed.
  const std::string cases[] = {
      "",
      "\r\n  \t\r\n",
      "; comment\r\n# comment\r\n  ; indented\r\n",
      "k=before any section\r\n[S]\r\n",
      " [S] \r\n[S]\r\na = 1\r\n=\r\n",
      "[]\r\n[[x]]\r\n\r\n",
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes);
    TBigIniFile ini = Load(bytes);
    EXPECT_FALSE(ini.NotSettings());
    ini.WriteString("NEW", "k", "v");
    EXPECT_EQ(Saved(ini), bytes + "[NEW]\r\nk=v\r\n");
  }
}

// A settings file that is a pipe, a device or far too big reads as
// unreadable at once (no wait for a writer, no endless read) and is never
// written over.
TEST_F(BigIniFileTest, PipesDevicesAndHugeFilesReadAsUnreadable) {
  // Opening a pipe for reading normally waits until someone opens it for writing, and nobody does
  // here.
  ASSERT_EQ(mkfifo(dir_.file("fifo").c_str(), 0600), 0);
  // One byte past the limit, and made of ";" so that the content would pass as a comment: only the
  // size can be the reason for refusing it.
  WriteAll(dir_.file("huge"), std::string(kSettingsSizeLimit + 1, ';'));
  const struct {
    const char* name;
    std::string target;
  } cases[] = {
      {"pipe", dir_.file("fifo")},
      {"a device", test::ZeroDevice(dir_)},
      {"past the limit", dir_.file("huge")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(path_);
    fs::create_symlink(c.target, path_);
    // Run in a process apart, so that a blocked open or an endless read does not take the test
    // process with it.
    const test::TChildEnd end = test::RunInChild([this] {
      TBigIniFile ini(path_);
      ini.WriteString("S", "a", "1");
      // The only lines are those just written, which shows that nothing of the target was taken
      // in, and the save must report failure.
      return ini.ReadFailed() && ini.Lines() == Lines{"[S]", "a=1"} && !ini.UpdateFile();
    });
    EXPECT_EQ(end, test::TChildEnd::Passed) << test::ChildEndName(end);
  }
  // A save that renamed a new file over the target would have changed this size, or turned the
  // pipe into a regular file.
  EXPECT_EQ(fs::file_size(dir_.file("huge")), kSettingsSizeLimit + 1);
  EXPECT_TRUE(fs::is_fifo(dir_.file("fifo")));
}

// A disk that is full when the settings are saved: the save fails and the
// file stays as it was, with no piece of the new one beside it.
TEST_F(BigIniFileTest, AFullDiskLeavesTheFileAsItWas) {
  const std::string before = "[S]\r\na=1\r\n";
  WriteAll(path_, before);
  const test::TChildEnd end = test::RunInChild([this] {
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. Once it is
    // ignored, the write fails with an error instead, much as on a full disk.
    signal(SIGXFSZ, SIG_IGN);
    // This limit holds for the whole process, and an unprivileged process cannot raise its hard
    // limit again, so it is set in the child only.
    const rlimit cap{4096, 4096};  // files stop growing there
    if (setrlimit(RLIMIT_FSIZE, &cap) != 0) return false;
    TBigIniFile ini(path_);
    ini.AutoSave = false;
    // 65536 bytes of value against a limit of 4096: the save is sure to fail partway through
    // writing.
    ini.WriteString("S", "big", std::string(64 * 1024, 'x'));
    return !ini.UpdateFile() && !fs::exists(path_ + ".tmp");
  });
  EXPECT_EQ(end, test::TChildEnd::Passed) << test::ChildEndName(end);
  // Read by the parent after the child has ended, so it sees what is really on disk.
  EXPECT_EQ(ReadAll(path_), before);
}

}  // namespace
}  // namespace qfb
