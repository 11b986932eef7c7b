#include "net/Cache.h"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace qfb {

namespace {

bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A message or picture number: a picture opened from a link of a message
// gets -1.
bool Number(std::string_view s) {
  if (!s.empty() && s[0] == '-') s.remove_prefix(1);
  return AllDigits(s);
}

// "<topic>.htm" and its validators "<topic>.val"
bool IsTopicFile(std::string_view name) {
  return (EndsWith(name, ".htm") || EndsWith(name, ".val")) &&
         AllDigits(name.substr(0, name.size() - 4));
}

// "<topic>_<m>_<p>.jpg", or its ".part.jpg" while it downloads.
bool IsPictureFile(std::string_view name) {
  if (!EndsWith(name, ".jpg")) return false;
  name.remove_suffix(4);
  if (EndsWith(name, ".part")) name.remove_suffix(5);
  const std::size_t second = name.rfind('_');
  if (second == std::string_view::npos) return false;
  const std::size_t first = name.rfind('_', second == 0 ? 0 : second - 1);
  if (first == std::string_view::npos || first >= second) return false;
  return AllDigits(name.substr(0, first)) && Number(name.substr(first + 1, second - first - 1)) &&
         Number(name.substr(second + 1));
}

// What an entry is, without following a link.
fs::file_type TypeOf(const fs::directory_entry& entry) {
  std::error_code ec;
  const fs::file_status st = entry.symlink_status(ec);
  return ec ? fs::file_type::none : st.type();
}

// A file of ours that a link replaced is no file of ours any more, but the
// link goes: that does not touch what it points to.
bool IsFileOrLink(fs::file_type type) {
  return type == fs::file_type::regular || type == fs::file_type::symlink;
}

}  // namespace

std::string CacheFileName(const std::string& cacheDir, TPageKind kind, const std::string& code,
                          const std::string& name, int messNo, int picNo) {
  if (kind == TPageKind::kBoard) return cacheDir + code + ".htm";
  if (kind == TPageKind::kTopic) return cacheDir + code + "/" + name + ".htm";
  return cacheDir + code + "/" + name + "_" + std::to_string(messNo) + "_" + std::to_string(picNo) +
         ".jpg";
}

std::string ValidatorFileName(const std::string& cacheFile) {
  const std::string stem =
      EndsWith(cacheFile, ".htm") ? cacheFile.substr(0, cacheFile.size() - 4) : cacheFile;
  return stem + ".val";
}

void ClearCache(const std::string& cacheDir) {
  // "Cache/" names what a link there points to: ask about the name itself.
  fs::path folder(cacheDir);
  while (folder.has_relative_path() && !folder.has_filename()) folder = folder.parent_path();
  std::error_code ec;
  if (fs::symlink_status(folder, ec).type() != fs::file_type::directory) return;

  std::vector<fs::path> files;
  std::vector<fs::path> forums;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    const fs::file_type type = TypeOf(*it);
    if (type == fs::file_type::directory)
      forums.push_back(it->path());
    else if (IsFileOrLink(type) && (EndsWith(name, ".htm") || EndsWith(name, ".val")))
      files.push_back(it->path());
  }
  for (const fs::path& forum : forums) {
    ec.clear();
    for (fs::directory_iterator it(forum, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (IsFileOrLink(TypeOf(*it)) && (IsTopicFile(name) || IsPictureFile(name)))
        files.push_back(it->path());
    }
  }
  for (const fs::path& f : files) fs::remove(f, ec);
}

}  // namespace qfb
