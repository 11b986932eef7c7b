/*
 * Turns picture addresses into plain file names, one for each address and in the same order. Each
 * address is cut, decoded, cleaned and given a JPEG ending on its own, and only then compared with
 * the names already given out. That comparison relies on the ending: the number goes in before the
 * last dot, so a name must have one.
 */
#include "image/PictureNames.h"

#include <algorithm>
#include <set>

#include "text/Win1252.h"

namespace qfb {

namespace {

// Longest name kept, extension included: far below any file system's limit.
constexpr std::size_t kMaxName = 120;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A '%' without two hex digits after it stays as it is. Decoded text is not read again:
    // "%2541" gives "%41", not "A".
    const int hi = i + 2 < s.size() && s[i] == '%' ? HexValue(s[i + 1]) : -1;
    const int lo = hi >= 0 ? HexValue(s[i + 2]) : -1;
    if (lo >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string AfterLastSlash(const std::string& s) {
  const std::size_t slash = s.find_last_of("/\\");
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

bool EndsWithJpeg(const std::string& name) {
  const std::string lower = LowerCase(name);
  const auto ends = [&lower](const std::string& e) {
    return lower.size() > e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0;
  };
  return ends(".jpg") || ends(".jpeg");
}

}  // namespace

std::string SavedPictureName(const std::string& address) {
  // Cut before decoding, so that an encoded "%3F" stays part of the name and does not start a
  // query.
  std::string path = address.substr(0, address.find_first_of("?#"));
  // Slashes encoded in the address are folders too.
  std::string name = AfterLastSlash(PercentDecoded(AfterLastSlash(path)));
  // UTF-8 in an address is the usual case; bytes that are not stay as they are.
  const std::string decoded = FromUtf8(name);
  // More '?' than before means characters were lost in the conversion, and the bytes are then kept
  // unconverted.
  if (std::count(decoded.begin(), decoded.end(), '?') == std::count(name.begin(), name.end(), '?'))
    name = decoded;
  std::string clean;
  for (char c : name) {
    // As a signed char, an accented letter would be negative and dropped as a control character.
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) continue;
    clean += std::string_view("<>:\"|?*").find(c) == std::string_view::npos ? c : '_';
  }
  // No hidden file, no "." or "..", no name that Windows would trim.
  const auto trimmed = [](char c) { return c == '.' || c == ' '; };
  while (!clean.empty() && trimmed(clean.front())) clean.erase(clean.begin());
  while (!clean.empty() && trimmed(clean.back())) clean.pop_back();
  if (clean.empty()) clean = "image";
  if (!EndsWithJpeg(clean)) clean += ".jpg";
  if (clean.size() > kMaxName) {
    // The ending is ".jpg" or ".jpeg" by now, so a dot is found and at least 115 bytes of the stem
    // remain.
    const std::size_t dot = clean.rfind('.');
    const std::string ext = clean.substr(dot);
    clean = clean.substr(0, kMaxName - ext.size()) + ext;
  }
  return clean;
}

std::vector<std::string> SavedPictureNames(const std::vector<std::string>& addresses,
                                           const std::function<bool(const std::string&)>& taken) {
  std::vector<std::string> names;
  std::set<std::string> used;  // upper-cased: a folder may not tell case apart
  for (const std::string& address : addresses) {
    const std::string base = SavedPictureName(address);
    const std::size_t dot = base.rfind('.');
    std::string name = base;
    // "a.jpg", "A.JPG", "a.jpg" become "a.jpg", "A (2).JPG", "a (3).jpg": each address counts from
    // 2 again until a name is free.
    for (int n = 2; used.count(UpperCase(name)) || (taken && taken(name)); ++n)
      name = base.substr(0, dot) + " (" + std::to_string(n) + ")" + base.substr(dot);
    used.insert(UpperCase(name));
    names.push_back(name);
  }
  return names;
}

}  // namespace qfb
