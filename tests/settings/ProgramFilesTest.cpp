/*
 * Tests the choice of the reader's folders in three stages. Made-up start facts go through
 * ChooseProgramFiles and the folders it returns are compared as text. Then GatherStartFacts reads
 * a real folder tree and the environment, and its result is handed to the same chooser, so the two
 * are also tested joined. Last, a TMainState is built on folders filled in by hand, to see which
 * file lands in which folder and that a second state finds them again.
 */
#include "settings/ProgramFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "settings/MainState.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace qfb {
namespace {

using test::TempDir;
using test::WriteAll;

// The facts of one start and the results expected from them. Rows are filled by position, so
// moving a field here changes what the rows below mean.
struct Case {
  const char* name;
  TStartFacts facts;
  bool portable;
  const char* config;
  const char* cache;
  const char* local;
  const char* data;
};

// The defaults describe a user with a home folder and no XDG variables, an empty string standing
// for unset. The four flags are plain bools in a row: two swapped in a call still compile and
// simply describe another start.
TStartFacts Facts(const char* exeDir, bool writable, bool ini, bool samplesBeside,
                  bool samplesInstalled, const char* home = "/home/ana", const char* xdgConfig = "",
                  const char* xdgCache = "", const char* xdgData = "") {
  TStartFacts f;
  f.ExeDir = exeDir;
  f.ExeDirWritable = writable;
  f.IniBesideExe = ini;
  f.SamplesBesideExe = samplesBeside;
  f.SamplesInstalled = samplesInstalled;
  f.Home = home;
  f.XdgConfigHome = xdgConfig;
  f.XdgCacheHome = xdgCache;
  f.XdgDataHome = xdgData;
  return f;
}

// The rows fix which fact wins. QFB.ini beside the executable gives portable even in /usr/bin;
// without it, installed samples give an installation even where the folder is writable. The
// samples' folder comes from the executable's parent: /usr/bin gives /usr/share/qfb/Local/. With
// no home, the data folder falls back on the configuration one, /x/cfg/QFB/. Expected folders end
// in '/' whether or not the input did.
TEST(ProgramFilesTest, PortableOrInstalledByTheExecutablesFolder) {
  const Case cases[] = {
      {"build folder: writable, samples copied beside",
       Facts("/src/qfb/build/bin", true, false, true, false), true, "/src/qfb/build/bin/",
       "/src/qfb/build/bin/Cache/", "/src/qfb/build/bin/Local/", "/src/qfb/build/bin/"},
      {"read-only folder that already keeps QFB.ini stays portable",
       Facts("/opt/qfb/", false, true, true, false), true, "/opt/qfb/", "/opt/qfb/Cache/",
       "/opt/qfb/Local/", "/opt/qfb/"},
      {"installed under /usr", Facts("/usr/bin", false, false, false, true), false,
       "/home/ana/.config/QFB/", "/home/ana/.cache/QFB/", "/usr/share/qfb/Local/",
       "/home/ana/.local/share/QFB/"},
      {"XDG folders from the environment",
       Facts("/usr/local/bin/", false, false, false, true, "/home/ana", "/cfg", "/var/c/", "/d"),
       false, "/cfg/QFB/", "/var/c/QFB/", "/usr/local/share/qfb/Local/", "/d/QFB/"},
      {"relative XDG folders are ignored",
       Facts("/usr/bin", false, false, false, true, "/home/ana", "cfg", "./c", "d/"), false,
       "/home/ana/.config/QFB/", "/home/ana/.cache/QFB/", "/usr/share/qfb/Local/",
       "/home/ana/.local/share/QFB/"},
      {"root may write into /usr/bin: still an installation",
       Facts("/usr/bin", true, false, false, true, "/root"), false, "/root/.config/QFB/",
       "/root/.cache/QFB/", "/usr/share/qfb/Local/", "/root/.local/share/QFB/"},
      {"installed into the user's own prefix",
       Facts("/home/ana/.local/bin", true, false, false, true), false, "/home/ana/.config/QFB/",
       "/home/ana/.cache/QFB/", "/home/ana/.local/share/qfb/Local/", "/home/ana/.local/share/QFB/"},
      {"QFB.ini beside an installed reader keeps it portable",
       Facts("/usr/bin", true, true, false, true), true, "/usr/bin/", "/usr/bin/Cache/",
       "/usr/bin/Local/", "/usr/bin/"},
      {"read-only copy without installed samples: samples still beside",
       Facts("/mnt/cd/qfb", false, false, true, false), false, "/home/ana/.config/QFB/",
       "/home/ana/.cache/QFB/", "/mnt/cd/qfb/Local/", "/home/ana/.local/share/QFB/"},
      {"no home and no XDG folders: nowhere else to go",
       Facts("/usr/bin", false, false, false, true, ""), true, "/usr/bin/", "/usr/bin/Cache/",
       "/usr/bin/Local/", "/usr/bin/"},
      {"no home, but both XDG folders set",
       Facts("/usr/bin", false, false, false, true, "", "/x/cfg", "/x/cache"), false, "/x/cfg/QFB/",
       "/x/cache/QFB/", "/usr/share/qfb/Local/", "/x/cfg/QFB/"},
      {"no home, all three XDG folders set",
       Facts("/usr/bin", false, false, false, true, "", "/x/cfg", "/x/cache", "/x/data/"), false,
       "/x/cfg/QFB/", "/x/cache/QFB/", "/usr/share/qfb/Local/", "/x/data/QFB/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TProgramFiles f = ChooseProgramFiles(c.facts);
    EXPECT_EQ(f.Portable, c.portable);
    EXPECT_EQ(f.ConfigDir, c.config);
    EXPECT_EQ(f.CacheDir, c.cache);
    EXPECT_EQ(f.LocalDir, c.local);
    EXPECT_EQ(f.DataDir, c.data);
  }
}

// Sets an environment variable for the object's lifetime, then puts back the old value. had_ tells
// a variable that was set but empty from one that was absent, which must be removed again. Only
// the pointer to the name is kept, so the name has to outlive the object, as a literal does.
class ScopedEnv final {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // Copied before setenv, which may invalidate the text getenv points to.
    if (const char* v = std::getenv(name)) old_ = v, had_ = true;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(ProgramFilesTest, FactsReadFromTheFolderAndTheEnvironment) {
  TempDir prefix;
  fs::create_directories(prefix.file("bin"));
  fs::create_directories(prefix.file("share/qfb/Local"));
  ScopedEnv home("HOME", "/home/someone");
  ScopedEnv config("XDG_CONFIG_HOME", prefix.file("cfg"));
  // Set to empty rather than left alone, so that the tester's own value cannot reach the facts.
  ScopedEnv cache("XDG_CACHE_HOME", "");
  ScopedEnv data("XDG_DATA_HOME", prefix.file("data"));

  // Passed without a final '/', which ExeDir is expected to gain.
  TStartFacts f = GatherStartFacts(prefix.file("bin"));
  EXPECT_EQ(f.ExeDir, prefix.file("bin/"));
  EXPECT_FALSE(f.IniBesideExe);
  EXPECT_FALSE(f.SamplesBesideExe);
  EXPECT_TRUE(f.SamplesInstalled);
  EXPECT_EQ(f.Home, "/home/someone");
  EXPECT_EQ(f.XdgConfigHome, prefix.file("cfg"));
  EXPECT_EQ(f.XdgCacheHome, "");
  EXPECT_EQ(f.XdgDataHome, prefix.file("data"));
  // No QFB.ini in bin and samples under share/qfb: an installation.
  const TProgramFiles installed = ChooseProgramFiles(f);
  EXPECT_FALSE(installed.Portable);
  EXPECT_EQ(installed.LocalDir, prefix.file("share/qfb/Local/"));
  EXPECT_EQ(installed.DataDir, prefix.file("data/QFB/"));

  // An empty file is enough, as its presence is what counts. The installed samples are still
  // there, so this also shows QFB.ini outweighing them.
  WriteAll(prefix.file("bin/") + kIniFileName, "");
  fs::create_directories(prefix.file("bin/Local"));
  f = GatherStartFacts(prefix.file("bin/"));
  EXPECT_TRUE(f.IniBesideExe);
  EXPECT_TRUE(f.SamplesBesideExe);
  EXPECT_TRUE(ChooseProgramFiles(f).Portable);
}

// The state of an installed reader: settings and local.txt in the
// configuration folder, the cache apart, nothing written beside the
// executable.
TEST(ProgramFilesTest, MainStateUsesTheChosenFolders) {
  TempDir home;
  TProgramFiles files;
  files.Portable = false;
  // File names are appended directly to these folders, so each needs its final '/'. The test
  // creates none of them beforehand.
  files.ConfigDir = home.file("config/QFB/");
  files.CacheDir = home.file("cache/QFB/");
  files.LocalDir = home.file("share/qfb/Local/");
  files.DataDir = home.file("data/QFB/");
  {
    // Scoped so that this state is gone before its files are examined and a second one opens the
    // same folders.
    TMainState state(files);
    EXPECT_TRUE(state.Online);
    EXPECT_EQ(state.CacheDir, files.CacheDir);
    EXPECT_EQ(state.LocalDir, files.LocalDir);
    EXPECT_TRUE(fs::is_directory(files.CacheDir));
    ASSERT_TRUE(state.Seen->IsOpen());
    EXPECT_EQ(state.Seen->Path(), files.DataDir + kSeenFileName);
    state.SaveAtExit(2);
  }
  EXPECT_NE(test::ReadAll(files.ConfigDir + kIniFileName).find("nNumForum=2"), std::string::npos);
  EXPECT_FALSE(fs::exists(files.CacheDir + kIniFileName));
  EXPECT_TRUE(fs::exists(files.DataDir + kSeenFileName));
  EXPECT_FALSE(fs::exists(files.ConfigDir + kSeenFileName));

  // The same folders now hold local.txt, which alone turns Online off; the forum index 2 saved
  // above must still be read.
  WriteAll(files.ConfigDir + kLocalSwitchFile, "x");
  TMainState local(files);
  EXPECT_FALSE(local.Online);
  EXPECT_EQ(local.StoredForumIndex(), 2);  // read back from the configuration folder
}

}  // namespace
}  // namespace qfb
