#pragma once
// Where the reader keeps its files, decided once at start. A copy that can
// write beside its executable (or already keeps QFB.ini there) is portable
// and keeps everything there; an installed one uses the user's folders.
#include <string>

namespace qfb {

inline constexpr const char* kIniFileName = "QFB.ini";
inline constexpr const char* kLocalSwitchFile = "local.txt";

struct TProgramFiles {
  bool Portable = true;
  std::string ConfigDir;  // QFB.ini and local.txt; ends with '/'
  std::string CacheDir;   // downloaded pages and pictures; ends with '/'
  std::string LocalDir;   // the samples of local mode; ends with '/'
  std::string DataDir;    // what was read, kept between sessions; ends with '/'
};

// What the start-up decision looks at.
struct TStartFacts {
  std::string ExeDir;             // the executable's folder
  bool ExeDirWritable = false;    // for this user
  bool IniBesideExe = false;      // ExeDir holds QFB.ini
  bool SamplesBesideExe = false;  // ExeDir holds Local/
  bool SamplesInstalled = false;  // the prefix's share/qfb/Local exists
  std::string Home;               // the user's home folder
  std::string XdgConfigHome;      // as set in the environment, maybe empty
  std::string XdgCacheHome;
  std::string XdgDataHome;
};

// The installed samples, relative to the executable's folder.
inline constexpr const char* kInstalledSamples = "../share/qfb/Local/";

// Everything in one folder, as a portable copy keeps it.
TProgramFiles FilesBeside(const std::string& dir);

TProgramFiles ChooseProgramFiles(const TStartFacts& facts);

// Reads the facts from the file system and the environment.
TStartFacts GatherStartFacts(const std::string& exeDir);

}  // namespace qfb
