#include "settings/ArchiveStore.h"

#include <set>
#include <vector>

namespace qfb {

namespace {

bool IsWordByte(unsigned char c) {
  // Bytes of UTF-8 letters, and ASCII letters and digits: the tokenizer
  // decides the rest, inside quotes where it cannot be read as syntax.
  return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void AddTerm(std::string& out, std::string_view term, bool prefix) {
  bool any = false;
  for (char c : term) any = any || IsWordByte(static_cast<unsigned char>(c));
  if (!any) return;
  if (!out.empty()) out += ' ';
  out += '"';
  for (char c : term) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  if (prefix) out += '*';
}

}  // namespace

std::string ArchiveMatchExpression(std::string_view words, bool* cut) {
  // Each term once, and no more than kMaxQueryWords of them: the index
  // looks each one up, and a pasted page of text made a search of minutes.
  std::vector<std::string> terms;
  std::set<std::string> seen;
  bool over = false;
  const auto add = [&](std::string_view term, bool prefix) {
    std::string one;
    AddTerm(one, term, prefix);
    if (one.empty()) return;
    std::string key = one;
    for (char& c : key)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!seen.insert(key).second) return;
    if (static_cast<int>(terms.size()) >= kMaxQueryWords) {
      over = true;
      return;
    }
    terms.push_back(std::move(one));
  };
  std::size_t i = 0;
  const std::size_t n = words.size();
  while (i < n) {
    const char c = words[i];
    if (c == '"') {
      // A phrase, to its closing quote or the end.
      const std::size_t end = words.find('"', i + 1);
      const std::size_t stop = end == std::string_view::npos ? n : end;
      add(words.substr(i + 1, stop - i - 1), false);
      i = stop == n ? n : stop + 1;
      continue;
    }
    if (!IsWordByte(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < n && IsWordByte(static_cast<unsigned char>(words[j]))) ++j;
    const bool prefix = j < n && words[j] == '*';
    add(words.substr(i, j - i), prefix);
    i = prefix ? j + 1 : j;
  }
  if (cut) *cut = over;
  std::string out;
  for (const std::string& t : terms) out += (out.empty() ? "" : " ") + t;
  return out;
}

std::string FoldedName(std::string_view name) {
  // Windows-1252 letters with their accents, and ligatures, as the index
  // folds them.
  static const char* const kHigh[128] = {
      "",  "",  "",  "",  "",  "",  "",   "",  "",  "",  "s", "",  "oe", "",  "z", "",
      "",  "",  "",  "",  "",  "",  "",   "",  "",  "",  "s", "",  "oe", "",  "z", "y",
      " ", "",  "",  "",  "",  "",  "",   "",  "",  "",  "",  "",  "",   "",  "",  "",
      "",  "",  "",  "",  "",  "",  "",   "",  "",  "",  "",  "",  "",   "",  "",  "",
      "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i",  "i", "i", "i",
      "d", "n", "o", "o", "o", "o", "o",  "",  "o", "u", "u", "u", "u",  "y", "",  "ss",
      "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i",  "i", "i", "i",
      "d", "n", "o", "o", "o", "o", "o",  "",  "o", "u", "u", "u", "u",  "y", "",  "y"};
  std::string out;
  out.reserve(name.size());
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80)
      out += kHigh[c - 0x80][0] ? kHigh[c - 0x80] : std::string(1, ch);
    else
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return out;
}

}  // namespace qfb
