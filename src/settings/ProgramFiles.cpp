#include "settings/ProgramFiles.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qfb {

namespace {

std::string WithSlash(std::string dir) {
  if (dir.empty()) dir = ".";
  if (dir.back() != '/') dir += '/';
  return dir;
}

// An XDG base folder: the variable when it holds an absolute path (relative
// ones are to be ignored), else the default under the home folder.
std::string XdgBase(const std::string& variable, const std::string& home, const char* fallback) {
  if (!variable.empty() && variable.front() == '/') return WithSlash(variable);
  if (home.empty() || home.front() != '/') return {};
  return WithSlash(home) + fallback;
}

}  // namespace

TProgramFiles FilesBeside(const std::string& dir) {
  TProgramFiles f;
  f.Portable = true;
  f.ConfigDir = WithSlash(dir);
  f.CacheDir = f.ConfigDir + "Cache/";
  f.LocalDir = f.ConfigDir + "Local/";
  f.DataDir = f.ConfigDir;
  return f;
}

TProgramFiles ChooseProgramFiles(const TStartFacts& facts) {
  const TProgramFiles beside = FilesBeside(facts.ExeDir);
  if (facts.IniBesideExe) return beside;
  // A prefix that holds the installed samples and no samples beside the
  // executable is an installation, even where this user (root) may write.
  const bool installLayout = facts.SamplesInstalled && !facts.SamplesBesideExe;
  if (facts.ExeDirWritable && !installLayout) return beside;

  const std::string config = XdgBase(facts.XdgConfigHome, facts.Home, ".config/");
  const std::string cache = XdgBase(facts.XdgCacheHome, facts.Home, ".cache/");
  const std::string data = XdgBase(facts.XdgDataHome, facts.Home, ".local/share/");
  // No home to write into: stay beside the executable, where writes fail
  // quietly as for any settings file that cannot be written.
  if (config.empty() || cache.empty()) return beside;

  TProgramFiles f;
  f.Portable = false;
  f.ConfigDir = config + "QFB/";
  f.CacheDir = cache + "QFB/";
  // Without a data folder what was read stays beside the settings.
  f.DataDir = data.empty() ? f.ConfigDir : data + "QFB/";
  f.LocalDir =
      facts.SamplesInstalled
          ? WithSlash(fs::path(beside.ConfigDir + kInstalledSamples).lexically_normal().string())
          : beside.LocalDir;
  return f;
}

TStartFacts GatherStartFacts(const std::string& exeDir) {
  TStartFacts facts;
  facts.ExeDir = WithSlash(exeDir);
  std::error_code ec;
  facts.ExeDirWritable = access(facts.ExeDir.c_str(), W_OK) == 0;
  facts.IniBesideExe = fs::exists(facts.ExeDir + kIniFileName, ec);
  facts.SamplesBesideExe = fs::is_directory(facts.ExeDir + "Local/", ec);
  facts.SamplesInstalled = fs::is_directory(facts.ExeDir + kInstalledSamples, ec);
  auto env = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v ? v : "");
  };
  facts.Home = env("HOME");
  if (facts.Home.empty())
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) facts.Home = pw->pw_dir;
  facts.XdgConfigHome = env("XDG_CONFIG_HOME");
  facts.XdgCacheHome = env("XDG_CACHE_HOME");
  facts.XdgDataHome = env("XDG_DATA_HOME");
  return facts;
}

}  // namespace qfb
