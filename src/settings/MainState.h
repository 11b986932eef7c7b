#pragma once
// The main window's state that is not a widget: settings, forums, author
// lists, search memories, modes. The window owns one; tests drive it with a
// temporary program folder.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "forum/Catalogue.h"
#include "forum/ForumAddress.h"
#include "forum/Records.h"
#include "settings/Archive.h"
#include "settings/BigIniFile.h"
#include "settings/ProgramFiles.h"
#include "settings/SeenStore.h"
#include "text/TextTools.h"

namespace qfb {

inline constexpr const char* kVersionText = "v 1.00";

// The table of font sizes 8..12; 0 for any other size.
int LineHeightFromTable(int fontSize);

class TMainState final {
 public:
  // Gives the line spacing of the message font at a size outside the table.
  using LineSpacingFunc = std::function<int(int fontSize)>;

  // programDir: the program's folder, with or without a final separator.
  // Reads the settings, creates the cache folder and the 20 forum records.
  explicit TMainState(const std::string& programDir, LineSpacingFunc lineSpacing = nullptr);
  // The same with the folders chosen at start (ProgramDir is then the
  // folder of the settings and of local.txt).
  explicit TMainState(const TProgramFiles& files, LineSpacingFunc lineSpacing = nullptr);

  void ApplyFontSize();
  // nNumForum as stored, read at the first activation.
  int StoredForumIndex();
  // Every setting written back in the order of the settings file, then one
  // save. Runs once; later calls do nothing. False when the file was not
  // written: it could not be read at start, it is not a settings file, or
  // the save failed.
  bool SaveAtExit(int activeForum);
  // QFB.ini exists but could not be read: defaults are used and nothing is
  // ever written over it.
  bool SettingsUnreadable() const { return IniFile->ReadFailed(); }
  // QFB.ini is not a settings file (a link to another file): what it says
  // is read, and it is never written.
  bool SettingsForeign() const { return IniFile->NotSettings(); }
  // The Options dialog took its values: they are saved as they stand even
  // where a value from the file was brought into range.
  void TakeOptions() { Adjusted_.clear(); }

  std::string ProgramDir;  // ends with '/'
  TStringList DiscAuthors;
  TStringList MessAuthors;
  bool CacheAllowed = true;
  int CurrentForum = 0;
  int LineHeight = 0;
  TEnrParamRech DiscSearchMemory;
  TEnrParamRech MessSearchMemory;
  std::vector<std::unique_ptr<TEnrForum>> Forums;
  std::unique_ptr<TBigIniFile> IniFile;
  bool Online = true;
  std::string CacheDir;  // portable: ProgramDir + "Cache/"
  std::string LocalDir;  // portable: beside the cache folder, ProgramDir + "Local/"
  TEnrParam Params;
  // [URL] cCAFile: authorities trusted beside the system's, for a private
  // server; every transfer of the program uses it.
  std::string CAFile;
  // What was read, kept between sessions (QFB.db in the data folder).
  std::unique_ptr<TSeenStore> Seen;
  // Every discussion shown (Archive.db beside QFB.db), and its size limit
  // in megabytes (nTailleMaxArchive).
  std::unique_ptr<TArchive> Archive;
  int ArchiveLimitMb = kDefaultArchiveLimitMb;
  // Where the last session ended, in the forum of nNumForum (GENERAL:
  // nTriColonne, lTriDecroissant, cDiscussion, cMessage): its sort, the
  // discussion shown (topic id) and its current message (TEnrDisc::MessKey).
  // Set before SaveAtExit; SortCol 0 when none was stored.
  struct TResumePoint {
    std::int32_t SortCol = 0;
    bool SortDesc = true;
    std::string Topic;
    std::string Message;
  };
  TResumePoint Resume;
  // The limit as the archive counts it.
  void ApplyArchiveLimit();

 private:
  // A value from the file that could not be used as it stood: what is used
  // instead, and the text the file holds, written back while unchanged.
  struct TAdjusted {
    std::string Used;
    std::string Stored;
  };
  int ReadBounded(const char* key, int def, int low, int high, int outside);
  void WriteKept(const char* section, const std::string& key, const std::string& value);

  LineSpacingFunc LineSpacing_;
  bool Saved_ = false;
  std::map<std::string, TAdjusted> Adjusted_;
};

}  // namespace qfb
