/*
 * Builds the program's state from its settings file and writes it back once at exit. The
 * constructor reads every setting, bringing some numbers into range through ReadBounded and
 * refusing forum codes that are no plain name; each such change is noted in Adjusted_. SaveAtExit
 * passes those settings through WriteKept, which puts the file's own text back if the value in use
 * has not changed since. Construction order matters: the settings file is opened before any read,
 * and the archive is made before its limit is applied.
 */
#include "settings/MainState.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "net/HttpBatch.h"

namespace fs = std::filesystem;

namespace qfb {

namespace {
std::string ForumKey(int i) { return "cURL" + std::to_string(i); }
}  // namespace

int LineHeightFromTable(int fontSize) {
  switch (fontSize) {
    case 8: return 13;
    case 9: return 14;
    case 10: return 17;
    case 11: return 18;
    case 12: return 20;
    default: return 0;
  }
}

// An empty folder means the current one; the other constructor does the work.
TMainState::TMainState(const std::string& programDir, LineSpacingFunc lineSpacing)
    : TMainState(FilesBeside(programDir.empty() ? "./" : programDir), std::move(lineSpacing)) {}

TMainState::TMainState(const TProgramFiles& files, LineSpacingFunc lineSpacing)
    : ProgramDir(files.ConfigDir), LineSpacing_(std::move(lineSpacing)) {
  CacheDir = files.CacheDir;
  LocalDir = files.LocalDir;
  std::error_code ec;
  fs::create_directories(CacheDir, ec);  // a failure shows later as failed downloads
  if (!files.Portable) fs::create_directories(ProgramDir, ec);  // for the settings at exit
  const std::string dataDir = files.DataDir.empty() ? ProgramDir : files.DataDir;
  if (!files.Portable) fs::create_directories(dataDir, ec);
  Seen = std::make_unique<TSeenStore>(dataDir + kSeenFileName);
  // The mere presence of the switch file turns the program to local mode; its content is not read.
  Online = !fs::exists(ProgramDir + kLocalSwitchFile, ec);
  CacheAllowed = true;

  IniFile = std::make_unique<TBigIniFile>(ProgramDir + kIniFileName);
  // Otherwise each write in SaveAtExit would rewrite the whole file; this way its single
  // UpdateFile saves them together.
  IniFile->AutoSave = false;

  for (int i = 0; i < kForumCount; ++i) {
    std::string code = IniFile->ReadString("URL", ForumKey(i), DefaultForumCode(i));
    // The code names cache files: anything but a plain name could reach
    // outside the cache folder.
    if (!code.empty() && !IsPlainName(code)) {
      // The forum runs with an empty code, and the refused text is remembered so that saving does
      // not erase it.
      Adjusted_[ForumKey(i)] = {std::string(), code};
      code.clear();
    }
    Forums.push_back(std::make_unique<TEnrForum>(code));
  }

  Params.PrefURL = IniFile->ReadString("URL", "cPrefURL", kDefaultPrefURL);
  CAFile = IniFile->ReadString("URL", "cCAFile", std::string());
  SetDefaultCAFile(CAFile);
  Params.NbDiscPForum = IniFile->ReadInteger("GENERAL", "nNbDiscPForum", 50);
  Params.NbMessPDisc = IniFile->ReadInteger("GENERAL", "nNbMessPDisc", 40);
  Params.AffImg = IniFile->ReadBool("GENERAL", "lAffImg", true);
  // The ranges the Options dialog accepts: a picture size past them costs
  // memory without bound, a font size past them makes text unreadable.
  Params.MaxLHImg = ReadBounded("nMaxLHImg", 200, 60, 360, 0);
  Params.TaillePolice = ReadBounded("nTaillePolice", 8, 8, 12, 8);
  Params.CheckMinutes = ReadBounded("nVerifMinutes", 10, 0, kMaxCheckMinutes, 0);
  Params.ReadDelay = ReadBounded("nDelaiLu", 2, 0, kMaxReadDelay, 0);
  ApplyFontSize();
  ArchiveLimitMb = ReadBounded("nTailleMaxArchive", kDefaultArchiveLimitMb, kMinArchiveLimitMb,
                               kMaxArchiveLimitMb, 0);
  Archive = std::make_unique<TArchive>(dataDir + kArchiveFileName);
  // A column out of range is no sort: the forum keeps its own.
  Resume.SortCol = IniFile->ReadInteger("GENERAL", "nTriColonne", 0);
  if (Resume.SortCol < kSortTitle || Resume.SortCol > kSortDate) Resume.SortCol = 0;
  Resume.SortDesc = IniFile->ReadBool("GENERAL", "lTriDecroissant", true);
  Resume.Topic = IniFile->ReadString("GENERAL", "cDiscussion", std::string());
  Resume.Message = IniFile->ReadString("GENERAL", "cMessage", std::string());
  ApplyArchiveLimit();
}

void TMainState::ApplyArchiveLimit() {
  // Widened before multiplying: 2048 MB is 2147483648 bytes, one more than a 32-bit int holds.
  Archive->SetLimit(static_cast<std::int64_t>(ArchiveLimitMb) * 1024 * 1024);
}

// outside: the value used for one out of range, 0 for the nearest bound.
int TMainState::ReadBounded(const char* key, int def, int low, int high, int outside) {
  // Text that is no integer comes back as def, so it is not noted in Adjusted_ when def is in
  // range.
  const int stored = IniFile->ReadInteger("GENERAL", key, def);
  if (stored >= low && stored <= high) return stored;
  // With nMaxLHImg=500 and bounds 60 to 360, 360 is used and Adjusted_ keeps "360" with "500". A
  // font size of 20 gives 8, its outside value, rather than the nearest bound 12.
  const int used = outside != 0 ? outside : stored < low ? low : high;
  Adjusted_[key] = {std::to_string(used), IniFile->ReadString("GENERAL", key, std::string())};
  return used;
}

void TMainState::WriteKept(const char* section, const std::string& key, const std::string& value) {
  // If 360 stands in for a stored 500 and is still 360 at exit, "500" is written back; changed to
  // 300, it is saved as "300". After TakeOptions there is nothing to look up, and the value in use
  // is written.
  const auto it = Adjusted_.find(key);
  IniFile->WriteString(
      section, key, it != Adjusted_.end() && it->second.Used == value ? it->second.Stored : value);
}

void TMainState::ApplyFontSize() {
  int h = LineHeightFromTable(Params.TaillePolice);
  // Outside the table the font's own line spacing keeps messages visible.
  if (h == 0 && LineSpacing_) h = LineSpacing_(Params.TaillePolice);
  // With no height from the table or the font, LineHeight keeps its earlier value.
  if (h > 0) LineHeight = h;
}

int TMainState::StoredForumIndex() { return IniFile->ReadInteger("GENERAL", "nNumForum", 0); }

bool TMainState::SaveAtExit(int activeForum) {
  if (Saved_) return true;
  // Set before the attempt, so a failed save is not tried again by a later call.
  Saved_ = true;
  TBigIniFile& ini = *IniFile;
  // Checked before the writes, so the lines in memory also stay as they were read.
  if (ini.ReadFailed() || ini.NotSettings()) return false;
  ini.WriteString("GENERAL", "kcVersion", kVersionText);
  for (int i = 0; i < static_cast<int>(Forums.size()); ++i)
    WriteKept("URL", ForumKey(i), Forums[i]->Code);
  ini.WriteString("URL", "cPrefURL", Params.PrefURL);
  ini.WriteInteger("GENERAL", "nNumForum", activeForum);
  ini.WriteInteger("GENERAL", "nNbDiscPForum", Params.NbDiscPForum);
  ini.WriteInteger("GENERAL", "nNbMessPDisc", Params.NbMessPDisc);
  ini.WriteBool("GENERAL", "lAffImg", Params.AffImg);
  WriteKept("GENERAL", "nMaxLHImg", std::to_string(Params.MaxLHImg));
  WriteKept("GENERAL", "nTaillePolice", std::to_string(Params.TaillePolice));
  WriteKept("GENERAL", "nVerifMinutes", std::to_string(Params.CheckMinutes));
  WriteKept("GENERAL", "nDelaiLu", std::to_string(Params.ReadDelay));
  WriteKept("GENERAL", "nTailleMaxArchive", std::to_string(ArchiveLimitMb));
  // With no sort chosen, sort lines already in the file are left alone.
  if (Resume.SortCol != 0) {
    ini.WriteInteger("GENERAL", "nTriColonne", Resume.SortCol);
    ini.WriteBool("GENERAL", "lTriDecroissant", Resume.SortDesc);
  }
  // No line for a point never set; one set before is emptied.
  const auto writeSet = [&ini](const char* key, const std::string& value) {
    // An empty topic with no stored text adds no line, while an empty topic over a stored "123"
    // writes "cDiscussion=", so the old point is not resumed.
    if (!value.empty() || !ini.ReadString("GENERAL", key, std::string()).empty())
      ini.WriteString("GENERAL", key, value);
  };
  writeSet("cDiscussion", Resume.Topic);
  writeSet("cMessage", Resume.Message);
  return ini.UpdateFile();
}

}  // namespace qfb
