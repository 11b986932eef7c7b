#include "settings/MainState.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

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

TMainState::TMainState(const std::string& programDir, LineSpacingFunc lineSpacing)
    : TMainState(FilesBeside(programDir.empty() ? "./" : programDir), std::move(lineSpacing)) {}

TMainState::TMainState(const TProgramFiles& files, LineSpacingFunc lineSpacing)
    : ProgramDir(files.ConfigDir), LineSpacing_(std::move(lineSpacing)) {
  CacheDir = files.CacheDir;
  LocalDir = files.LocalDir;
  std::error_code ec;
  fs::create_directories(CacheDir, ec);  // a failure shows later as failed downloads
  if (!files.Portable) fs::create_directories(ProgramDir, ec);  // for the settings at exit
  Online = !fs::exists(ProgramDir + kLocalSwitchFile, ec);
  CacheAllowed = true;

  IniFile = std::make_unique<TBigIniFile>(ProgramDir + kIniFileName);
  IniFile->AutoSave = false;

  for (int i = 0; i < kForumCount; ++i)
    Forums.push_back(std::make_unique<TEnrForum>(
        IniFile->ReadString("URL", ForumKey(i), DefaultForumCode(i))));

  Params.PrefURL = IniFile->ReadString("URL", "cPrefURL", kDefaultPrefURL);
  Params.NbDiscPForum = IniFile->ReadInteger("GENERAL", "nNbDiscPForum", 50);
  Params.NbMessPDisc = IniFile->ReadInteger("GENERAL", "nNbMessPDisc", 40);
  Params.AffImg = IniFile->ReadBool("GENERAL", "lAffImg", true);
  Params.MaxLHImg = IniFile->ReadInteger("GENERAL", "nMaxLHImg", 200);
  Params.TaillePolice = IniFile->ReadInteger("GENERAL", "nTaillePolice", 8);
  ApplyFontSize();
}

void TMainState::ApplyFontSize() {
  int h = LineHeightFromTable(Params.TaillePolice);
  // Outside the table the font's own line spacing keeps messages visible.
  if (h == 0 && LineSpacing_) h = LineSpacing_(Params.TaillePolice);
  if (h > 0) LineHeight = h;
}

int TMainState::StoredForumIndex() {
  return IniFile->ReadInteger("GENERAL", "nNumForum", 0);
}

void TMainState::SaveAtExit(int activeForum) {
  if (Saved_) return;
  Saved_ = true;
  TBigIniFile& ini = *IniFile;
  ini.WriteString("GENERAL", "kcVersion", kVersionText);
  for (int i = 0; i < static_cast<int>(Forums.size()); ++i)
    ini.WriteString("URL", ForumKey(i), Forums[i]->Code);
  ini.WriteString("URL", "cPrefURL", Params.PrefURL);
  ini.WriteInteger("GENERAL", "nNumForum", activeForum);
  ini.WriteInteger("GENERAL", "nNbDiscPForum", Params.NbDiscPForum);
  ini.WriteInteger("GENERAL", "nNbMessPDisc", Params.NbMessPDisc);
  ini.WriteBool("GENERAL", "lAffImg", Params.AffImg);
  ini.WriteInteger("GENERAL", "nMaxLHImg", Params.MaxLHImg);
  ini.WriteInteger("GENERAL", "nTaillePolice", Params.TaillePolice);
  ini.UpdateFile();
}

}  // namespace qfb
