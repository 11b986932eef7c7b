#include "settings/BigIniFile.h"

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace qfb {

namespace {

// Stand-in for the text toolkit's UpperCase until it is available here:
// Windows-1252 capitals, accented letters included.
char UpperByte(char c) {
  auto u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 0x20);
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 0x20);
  switch (u) {
    case 0x9A: return '\x8A';
    case 0x9C: return '\x8C';
    case 0x9E: return '\x8E';
    case 0xFF: return '\x9F';
    default: return c;
  }
}

std::string UpperText(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperByte(c);
  return out;
}

bool IsHeadLine(const std::string& line) {
  return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  if (auto nul = text.find('\0'); nul != std::string_view::npos)
    text = text.substr(0, nul);
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      ++i;
      if (c == '\r' && i < text.size() && text[i] == '\n') ++i;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

int DigitValue(char c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9') d = c - '0';
  else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
  return d < base ? d : -1;
}

}  // namespace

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
  if (i == text.size()) return false;
  // One past INT_MAX so that INT_MIN still fits when negative.
  const std::int64_t limit = negative ? std::int64_t{INT_MAX} + 1 : INT_MAX;
  std::int64_t n = 0;
  for (; i < text.size(); ++i) {
    int d = DigitValue(text[i], base);
    if (d < 0) return false;
    n = n * base + d;
    if (n > limit) return false;
  }
  value = static_cast<int>(negative ? -n : n);
  return true;
}

TBigIniFile::TBigIniFile(std::string fileName) : FileName_(std::move(fileName)) {
  std::ifstream in(FileName_, std::ios::binary);
  if (!in) return;
  // istream::read turns a failing read (a folder, an I/O error) into badbit
  // where a streambuf iterator would throw.
  std::string text;
  char block[65536];
  while (in.read(block, sizeof block) || in.gcount() > 0)
    text.append(block, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return;  // unreadable: an empty store
  Lines_ = SplitLines(text);
  for (std::size_t i = 0; i < Lines_.size(); ++i) {
    const std::string& line = Lines_[i];
    if (IsHeadLine(line))
      Sections_.push_back({line.substr(1, line.size() - 2), static_cast<int>(i)});
  }
}

int TBigIniFile::FindSection(std::string_view name) const {
  const std::string wanted = UpperText(name);
  for (std::size_t i = 0; i < Sections_.size(); ++i)
    if (UpperText(Sections_[i].Name) == wanted) return static_cast<int>(i);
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
    if (line.size() > key.size() && line[key.size()] == '=' &&
        line.substr(0, key.size()) == key) {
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
  return line.substr(line.find('=') + 1);
}

int TBigIniFile::ReadInteger(std::string_view section, std::string_view key, int def) {
  int value = 0;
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
    std::string head;
    head.append("[").append(section).append("]");
    Lines_.push_back(std::move(head));
    Sections_.push_back({std::string(section), static_cast<int>(Lines_.size()) - 1});
    Lines_.push_back(std::move(line));
  } else {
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

void TBigIniFile::UpdateFile() {
  // Written beside the file and renamed over it, so that a save cut short
  // never leaves a truncated settings file behind.
  const std::string tmpName = FileName_ + ".tmp";
  std::error_code ec;
  {
    std::ofstream out(tmpName, std::ios::binary | std::ios::trunc);
    if (!out) return;
    for (const std::string& line : Lines_) {
      out.write(line.data(), static_cast<std::streamsize>(line.size()));
      out.write("\r\n", 2);
    }
    out.close();
    if (!out) {
      fs::remove(tmpName, ec);
      return;
    }
  }
  fs::rename(tmpName, FileName_, ec);
  if (ec) fs::remove(tmpName, ec);
}

}  // namespace qfb
