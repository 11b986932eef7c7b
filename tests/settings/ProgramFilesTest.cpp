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

struct Case {
  const char* name;
  TStartFacts facts;
  bool portable;
  const char* config;
  const char* cache;
  const char* local;
};

TStartFacts Facts(const char* exeDir, bool writable, bool ini, bool samplesBeside,
                  bool samplesInstalled, const char* home = "/home/ana",
                  const char* xdgConfig = "", const char* xdgCache = "") {
  TStartFacts f;
  f.ExeDir = exeDir;
  f.ExeDirWritable = writable;
  f.IniBesideExe = ini;
  f.SamplesBesideExe = samplesBeside;
  f.SamplesInstalled = samplesInstalled;
  f.Home = home;
  f.XdgConfigHome = xdgConfig;
  f.XdgCacheHome = xdgCache;
  return f;
}

TEST(ProgramFilesTest, PortableOrInstalledByTheExecutablesFolder) {
  const Case cases[] = {
      {"build folder: writable, samples copied beside",
       Facts("/src/qfb/build/bin", true, false, true, false), true, "/src/qfb/build/bin/",
       "/src/qfb/build/bin/Cache/", "/src/qfb/build/bin/Local/"},
      {"read-only folder that already keeps QFB.ini stays portable",
       Facts("/opt/qfb/", false, true, true, false), true, "/opt/qfb/", "/opt/qfb/Cache/",
       "/opt/qfb/Local/"},
      {"installed under /usr",
       Facts("/usr/bin", false, false, false, true), false, "/home/ana/.config/QFB/",
       "/home/ana/.cache/QFB/", "/usr/share/qfb/Local/"},
      {"XDG folders from the environment",
       Facts("/usr/local/bin/", false, false, false, true, "/home/ana", "/cfg", "/var/c/"),
       false, "/cfg/QFB/", "/var/c/QFB/", "/usr/local/share/qfb/Local/"},
      {"relative XDG folders are ignored",
       Facts("/usr/bin", false, false, false, true, "/home/ana", "cfg", "./c"), false,
       "/home/ana/.config/QFB/", "/home/ana/.cache/QFB/", "/usr/share/qfb/Local/"},
      {"root may write into /usr/bin: still an installation",
       Facts("/usr/bin", true, false, false, true, "/root"), false, "/root/.config/QFB/",
       "/root/.cache/QFB/", "/usr/share/qfb/Local/"},
      {"installed into the user's own prefix",
       Facts("/home/ana/.local/bin", true, false, false, true), false,
       "/home/ana/.config/QFB/", "/home/ana/.cache/QFB/", "/home/ana/.local/share/qfb/Local/"},
      {"QFB.ini beside an installed reader keeps it portable",
       Facts("/usr/bin", true, true, false, true), true, "/usr/bin/", "/usr/bin/Cache/",
       "/usr/bin/Local/"},
      {"read-only copy without installed samples: samples still beside",
       Facts("/mnt/cd/qfb", false, false, true, false), false, "/home/ana/.config/QFB/",
       "/home/ana/.cache/QFB/", "/mnt/cd/qfb/Local/"},
      {"no home and no XDG folders: nowhere else to go",
       Facts("/usr/bin", false, false, false, true, ""), true, "/usr/bin/", "/usr/bin/Cache/",
       "/usr/bin/Local/"},
      {"no home, but both XDG folders set",
       Facts("/usr/bin", false, false, false, true, "", "/x/cfg", "/x/cache"), false,
       "/x/cfg/QFB/", "/x/cache/QFB/", "/usr/share/qfb/Local/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TProgramFiles f = ChooseProgramFiles(c.facts);
    EXPECT_EQ(f.Portable, c.portable);
    EXPECT_EQ(f.ConfigDir, c.config);
    EXPECT_EQ(f.CacheDir, c.cache);
    EXPECT_EQ(f.LocalDir, c.local);
  }
}

class ScopedEnv final {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v, had_ = true;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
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
  ScopedEnv cache("XDG_CACHE_HOME", "");

  TStartFacts f = GatherStartFacts(prefix.file("bin"));
  EXPECT_EQ(f.ExeDir, prefix.file("bin/"));
  EXPECT_FALSE(f.IniBesideExe);
  EXPECT_FALSE(f.SamplesBesideExe);
  EXPECT_TRUE(f.SamplesInstalled);
  EXPECT_EQ(f.Home, "/home/someone");
  EXPECT_EQ(f.XdgConfigHome, prefix.file("cfg"));
  EXPECT_EQ(f.XdgCacheHome, "");
  const TProgramFiles installed = ChooseProgramFiles(f);
  EXPECT_FALSE(installed.Portable);
  EXPECT_EQ(installed.LocalDir, prefix.file("share/qfb/Local/"));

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
  files.ConfigDir = home.file("config/QFB/");
  files.CacheDir = home.file("cache/QFB/");
  files.LocalDir = home.file("share/qfb/Local/");
  {
    TMainState state(files);
    EXPECT_TRUE(state.Online);
    EXPECT_EQ(state.CacheDir, files.CacheDir);
    EXPECT_EQ(state.LocalDir, files.LocalDir);
    EXPECT_TRUE(fs::is_directory(files.CacheDir));
    state.SaveAtExit(2);
  }
  EXPECT_NE(test::ReadAll(files.ConfigDir + kIniFileName).find("nNumForum=2"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(files.CacheDir + kIniFileName));

  WriteAll(files.ConfigDir + kLocalSwitchFile, "x");
  TMainState local(files);
  EXPECT_FALSE(local.Online);
  EXPECT_EQ(local.StoredForumIndex(), 2);  // read back from the configuration folder
}

}  // namespace
}  // namespace qfb
