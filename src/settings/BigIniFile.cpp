/*
 * Keeps a settings file in memory as a list of lines plus an index of its section heads. Lookups
 * and writes both go through FindKey, which leaves a cursor (section, head line, last line, key
 * line) that ReadString and WriteString use straight afterwards, so no other lookup may come
 * between. Each HeadLine in Sections_ must stay the true index of its head in Lines_, in file
 * order, since a section's end is worked out from the next head. Loading sets the two flags that
 * make UpdateFile refuse to write.
 */
#include "settings/BigIniFile.h"

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "text/FileRead.h"
#include "text/TextTools.h"
#include "text/Win1252.h"

namespace fs = std::filesystem;

namespace qfb {

namespace {

bool IsHeadLine(const std::string& line) {
  return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

// A line a settings file may hold: blank, a comment, a key, or a section
// head (blanks around it allowed, though it is then no head).
bool IsSettingsLine(const std::string& line) {
  // "[URL" without "=" is refused, and so is a lone "[", where first and last are the same
  // character; "  [URL]  " passes.
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return true;
  const char c = line[first];
  if (c == ';' || c == '#') return true;
  if (line.find('=') != std::string::npos) return true;
  const std::size_t last = line.find_last_not_of(" \t");
  return c == '[' && line[last] == ']' && last > first;
}

int DigitValue(char c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9')
    d = c - '0';
  else if (c >= 'a' && c <= 'f')
    d = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    d = c - 'A' + 10;
  // A digit too large for the base counts as no digit: 'a' is 10, so it gives -1 in base 10.
  return d < base ? d : -1;
}

}  // namespace

// On failure value is left as it was. "$FF" gives 255, while "-$10" fails because after a sign the
// base stays 10. A blank after the digits also fails.
bool StrToIntStrict(std::string_view text, int& value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  int base = 10;
  if (i < text.size()) {
    if (text[i] == '+' || text[i] == '-') {
      negative = text[i] == '-';
      ++i;
    } else if (text[i] == '$') {
      base = 16;
      ++i;
    }
  }
  // Blank text, or a sign or "$" with no digits after it, is not a number.
  if (i == text.size()) return false;
  // One past INT_MAX so that INT_MIN still fits when negative.
  const std::int64_t limit = negative ? std::int64_t{INT_MAX} + 1 : INT_MAX;
  std::int64_t n = 0;
  for (; i < text.size(); ++i) {
    int d = DigitValue(text[i], base);
    if (d < 0) return false;
    n = n * base + d;
    // Tested after each digit, so n is within the limit before the next multiplication and the
    // 64-bit sum cannot overflow. "$80000000" is 2147483648, one past INT_MAX, and fails.
    if (n > limit) return false;
  }
  value = static_cast<int>(negative ? -n : n);
  return true;
}

TBigIniFile::TBigIniFile(std::string fileName) : FileName_(std::move(fileName)) {
  // A missing or unreadable file gives an empty store. A NUL byte is kept
  // as it is (lines after it must survive a save); a UTF-8 byte-order mark
  // would hide the first section.
  std::string bytes;
  if (ReadFileBytes(FileName_, bytes, kSettingsSizeLimit)) {
    std::string_view text = bytes;
    ByteOrderMark_ = text.substr(0, 3) == "\xEF\xBB\xBF";
    if (ByteOrderMark_) text.remove_prefix(3);
    Lines_ = SplitLines(text, /*keepNul=*/true);
  } else {
    std::error_code ec;
    // Tells a file that is there but unreadable from a missing one; a missing file leaves the flag
    // false, so the first save can create it.
    ReadFailed_ = fs::exists(FileName_, ec);
  }
  for (std::size_t i = 0; i < Lines_.size(); ++i) {
    const std::string& line = Lines_[i];
    if (IsHeadLine(line))
      Sections_.push_back({line.substr(1, line.size() - 2), static_cast<int>(i)});
    else if (!IsSettingsLine(line))
      NotSettings_ = true;
  }
}

// Section names compare without regard to case, and the first of two sections with the same name
// wins.
int TBigIniFile::FindSection(std::string_view name) const {
  const std::string wanted = UpperCase(name);
  for (std::size_t i = 0; i < Sections_.size(); ++i)
    if (UpperCase(Sections_[i].Name) == wanted) return static_cast<int>(i);
  return -1;
}

bool TBigIniFile::FindKey(std::string_view section, std::string_view key) {
  CurKeyLine_ = -1;
  CurSection_ = FindSection(section);
  if (CurSection_ < 0) {
    CurHeadLine_ = -1;
    return false;
  }
  CurHeadLine_ = Sections_[CurSection_].HeadLine;
  CurLastLine_ = CurSection_ + 1 < static_cast<int>(Sections_.size())
                     ? Sections_[CurSection_ + 1].HeadLine - 1
                     : static_cast<int>(Lines_.size()) - 1;
  for (int i = CurHeadLine_ + 1; i <= CurLastLine_; ++i) {
    std::string_view line = Lines_[i];
    // The key must start the line, match in case and be followed directly by "=", so "key =1" is
    // not found. The size test comes first to keep the index in range.
    if (line.size() > key.size() && line[key.size()] == '=' && line.substr(0, key.size()) == key) {
      CurKeyLine_ = i;
      return true;
    }
  }
  return false;
}

std::string TBigIniFile::ReadString(std::string_view section, std::string_view key,
                                    const std::string& def) {
  if (!FindKey(section, key)) return def;
  const std::string& line = Lines_[CurKeyLine_];
  // Cut at the first "=", so a value may itself hold "=": "k=a=b" gives "a=b".
  return line.substr(line.find('=') + 1);
}

int TBigIniFile::ReadInteger(std::string_view section, std::string_view key, int def) {
  int value = 0;
  // A missing key reads as an empty string, which does not convert, so it gives def just as
  // unusable text does.
  return StrToIntStrict(ReadString(section, key, std::string()), value) ? value : def;
}

bool TBigIniFile::ReadBool(std::string_view section, std::string_view key, bool def) {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TBigIniFile::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
  const bool found = FindKey(section, key);
  std::string line;
  line.reserve(key.size() + 1 + value.size());
  line.append(key).append("=").append(value);
  if (found) {
    Lines_[CurKeyLine_] = std::move(line);
  } else if (CurHeadLine_ < 0) {
    // No such section yet: its head and the key go at the end of the file, and the section joins
    // the index.
    std::string head;
    head.append("[").append(section).append("]");
    Lines_.push_back(std::move(head));
    Sections_.push_back({std::string(section), static_cast<int>(Lines_.size()) - 1});
    Lines_.push_back(std::move(line));
  } else {
    // The new key goes after the section's last line, blank lines included. Later heads have moved
    // down by one, so their indexes must follow: inserting at 4 turns a head at 4 into 5, and
    // without this FindKey would search the wrong lines.
    Lines_.insert(Lines_.begin() + (CurLastLine_ + 1), std::move(line));
    for (std::size_t i = CurSection_ + 1; i < Sections_.size(); ++i) ++Sections_[i].HeadLine;
  }
  if (AutoSave) UpdateFile();
}

void TBigIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TBigIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

bool TBigIniFile::UpdateFile() {
  if (ReadFailed_ || NotSettings_) return false;
  // Written beside the file and renamed over it, so that a save cut short
  // never leaves a truncated settings file behind. A settings file that is a
  // link keeps its link: the file it points to is replaced.
  std::error_code ec;
  std::string target = FileName_;
  if (fs::is_symlink(FileName_, ec)) {
    const fs::path resolved = fs::weakly_canonical(FileName_, ec);
    if (!ec) target = resolved.string();
  }
  // The temporary file sits in the target's own folder because a rename cannot cross file systems.
  const std::string tmpName = target + ".tmp";
  {
    std::ofstream out(tmpName, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    if (ByteOrderMark_) out.write("\xEF\xBB\xBF", 3);
    for (const std::string& line : Lines_) {
      out.write(line.data(), static_cast<std::streamsize>(line.size()));
      out.write("\r\n", 2);
    }
    // Closing flushes the buffer, so a full disk may show only here; the stream is tested after it
    // and before the old file is replaced.
    out.close();
    if (!out) {
      fs::remove(tmpName, ec);
      return false;
    }
  }
  const fs::file_status old = fs::status(target, ec);
  // The rename puts a new file in place, so the old one's permissions are copied first. A failure
  // here does not stop the save.
  if (!ec && fs::exists(old)) fs::permissions(tmpName, old.permissions(), ec);
  fs::rename(tmpName, target, ec);
  if (!ec) return true;
  fs::remove(tmpName, ec);
  return false;
}

}  // namespace qfb
