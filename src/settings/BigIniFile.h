#pragma once
// An INI file kept in memory as its lines. Reads never touch the disk; every
// line no write touches is written back byte for byte.
#include <string>
#include <string_view>
#include <vector>

namespace qfb {

struct TEnrSection {
  std::string Name;  // between the brackets, as written
  int HeadLine = 0;  // index in Lines
};

class TBigIniFile final {
 public:
  explicit TBigIniFile(std::string fileName);

  std::string ReadString(std::string_view section, std::string_view key, const std::string& def);
  int ReadInteger(std::string_view section, std::string_view key, int def);
  bool ReadBool(std::string_view section, std::string_view key, bool def);
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  void WriteBool(std::string_view section, std::string_view key, bool value);
  // False when the file could not be written; the lines stay in memory for
  // a later save.
  bool UpdateFile();

  // The file exists but could not be read: the store started empty, and
  // saving it would lose what the file holds.
  bool ReadFailed() const { return ReadFailed_; }
  // The file holds lines that are neither section heads, keys, comments nor
  // blank: somebody else's file (a link to it, a wrong name). It is read as
  // it stands but never written.
  bool NotSettings() const { return NotSettings_; }

  bool AutoSave = true;

  const std::string& FileName() const { return FileName_; }
  const std::vector<std::string>& Lines() const { return Lines_; }
  const std::vector<TEnrSection>& Sections() const { return Sections_; }

 private:
  int FindSection(std::string_view name) const;
  bool FindKey(std::string_view section, std::string_view key);

  std::string FileName_;
  bool ReadFailed_ = false;
  bool NotSettings_ = false;
  bool ByteOrderMark_ = false;  // written back as it came
  std::vector<std::string> Lines_;
  std::vector<TEnrSection> Sections_;
  // Cursor of the last lookup.
  int CurSection_ = -1;
  int CurHeadLine_ = -1;
  int CurLastLine_ = -1;
  int CurKeyLine_ = -1;
};

// The integer conversion of ReadInteger: blanks, optional sign or "$" for
// hexadecimal, digits to the end, signed 32-bit range.
bool StrToIntStrict(std::string_view text, int& value);

}  // namespace qfb
