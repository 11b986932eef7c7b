#include "settings/MainState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "net/HttpBatch.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace qfb {
namespace {

using test::ReadAll;
using test::TempDir;
using test::WriteAll;

TEST(MainStateTest, FirstExitWritesEverySettingInFileOrder) {
  TempDir dir;
  const std::string ini = dir.file(kIniFileName);
  {
    TMainState state(dir.path());
    EXPECT_FALSE(fs::exists(ini));  // nothing is written before the exit
    state.SaveAtExit(3);
    state.SaveAtExit(5);  // runs once
  }
  std::string expected =
      "[GENERAL]\r\n"
      "kcVersion=v 1.00\r\n"
      "nNumForum=3\r\n"
      "nNbDiscPForum=50\r\n"
      "nNbMessPDisc=40\r\n"
      "lAffImg=1\r\n"
      "nMaxLHImg=200\r\n"
      "nTaillePolice=8\r\n"
      "nVerifMinutes=10\r\nnDelaiLu=2\r\n"
      "nTailleMaxArchive=500\r\n"
      "[URL]\r\n";
  const char* codes[kForumCount] = {"9",  "22", "24", "25", "8",  "19", "6", "4", "35", "36",
                                    "14", "33", "34", "37", "38", "5",  "7", "3", "17", "2"};
  for (int i = 0; i < kForumCount; ++i)
    expected += "cURL" + std::to_string(i) + "=" + codes[i] + "\r\n";
  expected += std::string("cPrefURL=") + kDefaultPrefURL + "\r\n";
  EXPECT_EQ(ReadAll(ini), expected);
  EXPECT_TRUE(fs::is_directory(dir.file("Cache")));
}

TEST(MainStateTest, DefaultsWithoutSettingsFile) {
  TempDir dir;
  TMainState state(dir.path().substr(0, dir.path().size() - 1));  // no final '/'
  EXPECT_EQ(state.ProgramDir, dir.path());
  EXPECT_EQ(state.CacheDir, dir.path() + "Cache/");
  ASSERT_EQ(state.Forums.size(), static_cast<size_t>(kForumCount));
  EXPECT_EQ(state.Forums[7]->Code, "4");
  EXPECT_EQ(state.Params.PrefURL, kDefaultPrefURL);
  EXPECT_EQ(state.Params.NbDiscPForum, 50);
  EXPECT_EQ(state.Params.NbMessPDisc, 40);
  EXPECT_TRUE(state.Params.AffImg);
  EXPECT_EQ(state.Params.MaxLHImg, 200);
  EXPECT_EQ(state.Params.TaillePolice, 8);
  EXPECT_EQ(state.LineHeight, 13);
  EXPECT_EQ(state.StoredForumIndex(), 0);
  EXPECT_TRUE(state.Online);
  EXPECT_FALSE(state.IniFile->AutoSave);
}

TEST(MainStateTest, StoredSettingsAreUsedUnchanged) {
  TempDir dir;
  WriteAll(dir.file(kIniFileName),
           "; mine\r\n"
           "[general]\r\nnNumForum=99\r\nnNbDiscPForum=25\r\nlAffImg=0\r\n"
           "nMaxLHImg=1000\r\nnTaillePolice=10\r\n"
           "[URL]\r\ncURL7=77\r\ncPrefURL=http://example.org/f/\r\n");
  TMainState state(dir.path());
  EXPECT_EQ(state.StoredForumIndex(), 99);
  EXPECT_EQ(state.Forums[7]->Code, "77");
  EXPECT_EQ(state.Forums[0]->Code, "9");
  EXPECT_EQ(state.Params.PrefURL, "http://example.org/f/");
  EXPECT_EQ(state.Params.NbDiscPForum, 25);
  EXPECT_EQ(state.Params.NbMessPDisc, 40);
  EXPECT_FALSE(state.Params.AffImg);
  // Brought into the range Options accepts; the file keeps its own text.
  EXPECT_EQ(state.Params.MaxLHImg, 360);
  EXPECT_EQ(state.LineHeight, 17);

  state.SaveAtExit(2);
  // Known keys are replaced in place, missing ones join the end of their section.
  std::string expected =
      "; mine\r\n[general]\r\nnNumForum=2\r\nnNbDiscPForum=25\r\nlAffImg=0\r\n"
      "nMaxLHImg=1000\r\nnTaillePolice=10\r\nkcVersion=v 1.00\r\nnNbMessPDisc=40\r\n"
      "nVerifMinutes=10\r\nnDelaiLu=2\r\n"
      "nTailleMaxArchive=500\r\n"
      "[URL]\r\ncURL7=77\r\ncPrefURL=http://example.org/f/\r\n";
  for (int i = 0; i < kForumCount; ++i)
    if (i != 7) expected += "cURL" + std::to_string(i) + "=" + DefaultForumCode(i) + "\r\n";
  EXPECT_EQ(ReadAll(dir.file(kIniFileName)), expected);
}

// Where the session ended: kept for the next one, and emptied once gone.
TEST(MainStateTest, ResumePointKeptBetweenSessions) {
  TempDir dir;
  {
    TMainState state(dir.path());
    EXPECT_EQ(state.Resume.SortCol, 0);
    EXPECT_TRUE(state.Resume.Topic.empty());
    state.Resume = {kSortAuthor, false, "1000017", "Jean-Fran\xE7ois01/02/2009 10:11:12"};
    state.SaveAtExit(7);
  }
  EXPECT_NE(ReadAll(dir.file(kIniFileName))
                .find("nTailleMaxArchive=500\r\nnTriColonne=2\r\nlTriDecroissant=0\r\n"
                      "cDiscussion=1000017\r\ncMessage=Jean-Fran\xE7ois01/02/2009 10:11:12\r\n"),
            std::string::npos);
  {
    TMainState state(dir.path());
    EXPECT_EQ(state.Resume.SortCol, kSortAuthor);
    EXPECT_FALSE(state.Resume.SortDesc);
    EXPECT_EQ(state.Resume.Topic, "1000017");
    EXPECT_EQ(state.Resume.Message, "Jean-Fran\xE7ois01/02/2009 10:11:12");
    state.Resume.Topic.clear();
    state.Resume.Message.clear();
    state.SaveAtExit(7);
  }
  EXPECT_NE(ReadAll(dir.file(kIniFileName)).find("cDiscussion=\r\ncMessage=\r\n"),
            std::string::npos);
  // A column the grid does not have sorts nothing.
  for (const char* column : {"0", "5", "-1", "x"}) {
    TempDir other;
    WriteAll(other.file(kIniFileName), std::string("[GENERAL]\r\nnTriColonne=") + column + "\r\n");
    EXPECT_EQ(TMainState(other.path()).Resume.SortCol, 0) << column;
  }
}

// The authorities' file of a private server reaches every transfer, and the
// file keeps its line at exit.
TEST(MainStateTest, CAFileOfTheSettingsIsTrustedByEveryTransfer) {
  TempDir dir;
  const std::string ini = "[URL]\r\ncCAFile=/etc/qfb/ca.pem\r\ncPrefURL=https://example.org/f/\r\n";
  WriteAll(dir.file(kIniFileName), ini);
  {
    TMainState state(dir.path());
    EXPECT_EQ(state.CAFile, "/etc/qfb/ca.pem");
    EXPECT_EQ(DefaultCAFile(), "/etc/qfb/ca.pem");
    state.SaveAtExit(0);
  }
  EXPECT_NE(ReadAll(dir.file(kIniFileName)).find("[URL]\r\ncCAFile=/etc/qfb/ca.pem\r\n"),
            std::string::npos);
  TempDir other;
  TMainState without(other.path());
  EXPECT_EQ(without.CAFile, "");
  EXPECT_EQ(DefaultCAFile(), "");
}

// Values the Options dialog would refuse are used within its ranges; the
// file keeps what it held until Options takes new values.
TEST(MainStateTest, OutOfRangeValuesAreBoundedButKeptInTheFile) {
  struct Case {
    std::string lines;
    int picture, font, lineHeight;
    std::string code0;
    int archiveMb = 500;
  };
  const Case cases[] = {
      {"nMaxLHImg=3000\r\nnTaillePolice=1000\r\n", 360, 8, 13, "9"},
      {"nMaxLHImg=-5\r\nnTaillePolice=7\r\n", 60, 8, 13, "9"},
      {"nMaxLHImg=59\r\nnTaillePolice=14\r\n", 60, 8, 13, "9"},
      {"nMaxLHImg=360\r\nnTaillePolice=12\r\n", 360, 12, 20, "9"},
      {"[URL]\r\ncURL0=../../ESCAPED\r\n", 200, 8, 13, ""},
      {"[URL]\r\ncURL0=a/b\r\n", 200, 8, 13, ""},
      {"[URL]\r\ncURL0=..\r\n", 200, 8, 13, ""},
      {"[URL]\r\ncURL0=\r\n", 200, 8, 13, ""},
      {"nTailleMaxArchive=2000\r\n", 200, 8, 13, "9", 2000},
      {"nTailleMaxArchive=0\r\n", 200, 8, 13, "9", 10},
      {"nTailleMaxArchive=999999999\r\n", 200, 8, 13, "9", 100000},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string text = "[GENERAL]\r\n" + c.lines;
    WriteAll(dir.file(kIniFileName), text);
    int asked = 0;
    TMainState state(dir.path(), [&](int size) { return ++asked, 99; });
    EXPECT_EQ(state.Params.MaxLHImg, c.picture) << c.lines;
    EXPECT_EQ(state.Params.TaillePolice, c.font) << c.lines;
    EXPECT_EQ(state.LineHeight, c.lineHeight) << c.lines;
    EXPECT_EQ(asked, 0) << c.lines;
    EXPECT_EQ(state.Forums[0]->Code, c.code0) << c.lines;
    EXPECT_EQ(state.ArchiveLimitMb, c.archiveMb) << c.lines;
    EXPECT_EQ(state.Archive->Limit(), c.archiveMb * std::int64_t{1024 * 1024}) << c.lines;
    ASSERT_TRUE(state.SaveAtExit(0));
    const std::string saved = ReadAll(dir.file(kIniFileName));
    EXPECT_NE(saved.find(c.lines), std::string::npos) << saved;
  }
  // Taken through Options, the values in use are saved.
  TempDir dir;
  WriteAll(dir.file(kIniFileName), "[GENERAL]\r\nnMaxLHImg=3000\r\n[URL]\r\ncURL0=../x\r\n");
  TMainState state(dir.path());
  state.TakeOptions();
  ASSERT_TRUE(state.SaveAtExit(0));
  TBigIniFile saved(dir.file(kIniFileName));
  EXPECT_EQ(saved.ReadInteger("GENERAL", "nMaxLHImg", -1), 360);
  EXPECT_EQ(saved.ReadString("URL", "cURL0", "?"), "");
}

// A settings file that exists but cannot be read is never written over.
TEST(MainStateTest, UnreadableSettingsAreNeverOverwritten) {
  TempDir dir;
  fs::create_directories(dir.file(kIniFileName));  // reading a folder fails as a file would
  {
    TMainState state(dir.path());
    EXPECT_TRUE(state.SettingsUnreadable());
    EXPECT_EQ(state.Params.PrefURL, kDefaultPrefURL);
    EXPECT_FALSE(state.SaveAtExit(0));
  }
  EXPECT_TRUE(fs::is_directory(dir.file(kIniFileName)));
  EXPECT_FALSE(fs::exists(dir.file(kIniFileName) + ".tmp"));

  // A missing file is no fault: it is created at exit.
  TempDir fresh;
  TMainState state(fresh.path());
  EXPECT_FALSE(state.SettingsUnreadable());
  EXPECT_TRUE(state.SaveAtExit(0));
  EXPECT_TRUE(fs::is_regular_file(fresh.file(kIniFileName)));
}

// A QFB.ini that is a link to a file that is not settings (here a copy of
// the password file) once got that file rewritten at exit: CR LF on every
// line and the settings appended. A whole start and exit leave it as it was.
TEST(MainStateTest, SettingsLinkToAnotherFileIsLeftAsItWas) {
  TempDir dir;
  const std::string passwd =
      "root:x:0:0:root:/root:/bin/bash\n"
      "daemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n"
      "user:x:1000:1000:Us Er,,,:/home/user:/bin/bash\n";
  WriteAll(dir.file("passwd"), passwd);
  fs::create_symlink(dir.file("passwd"), dir.file(kIniFileName));
  {
    TMainState state(dir.path());
    EXPECT_TRUE(state.SettingsForeign());
    EXPECT_FALSE(state.SettingsUnreadable());
    EXPECT_EQ(state.Params.PrefURL, kDefaultPrefURL);
    state.Params.TaillePolice = 10;
    state.TakeOptions();
    EXPECT_FALSE(state.SaveAtExit(4));
  }
  EXPECT_EQ(ReadAll(dir.file("passwd")), passwd);
  EXPECT_TRUE(fs::is_symlink(dir.file(kIniFileName)));
  EXPECT_FALSE(fs::exists(dir.file("passwd.tmp")));

  // A settings file of our own stays ours.
  TempDir own;
  WriteAll(own.file(kIniFileName), "; mine\r\n[GENERAL]\r\nnNumForum=2\r\n");
  TMainState state(own.path());
  EXPECT_FALSE(state.SettingsForeign());
  EXPECT_TRUE(state.SaveAtExit(4));
  EXPECT_NE(ReadAll(own.file(kIniFileName)).find("nNumForum=4\r\n"), std::string::npos);
}

// A save that cannot be written says so.
TEST(MainStateTest, FailedSaveIsReported) {
  TempDir dir;
  TMainState state(dir.path());
  // The folder disappears under the program.
  fs::remove_all(dir.path());
  EXPECT_FALSE(state.SaveAtExit(0));
}

TEST(MainStateTest, LineHeightTable) {
  const int sizes[] = {7, 8, 9, 10, 11, 12, 13};
  const int heights[] = {0, 13, 14, 17, 18, 20, 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(LineHeightFromTable(sizes[i]), heights[i]) << sizes[i];
}

TEST(MainStateTest, LocalSwitchFileTurnsOnlineOff) {
  TempDir dir;
  EXPECT_TRUE(TMainState(dir.path()).Online);
  WriteAll(dir.file(kLocalSwitchFile), "");
  EXPECT_FALSE(TMainState(dir.path()).Online);
}

}  // namespace
}  // namespace qfb
