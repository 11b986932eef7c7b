/*
 * Filters a mail link down to its address and a short list of permitted parts. The query is cut at
 * each ampersand, the key of each part is decoded for comparison only, and parts that pass are
 * copied exactly as written, in their order.
 */
#include "text/MailLink.h"

#include <vector>

namespace qfb {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The key as a mail program reads it: percent escapes decoded, any case.
std::string DecodedKey(std::string_view key) {
  std::string out;
  for (std::size_t i = 0; i < key.size(); ++i) {
    // Both digits must be present; an incomplete or malformed escape stays as plain characters.
    if (key[i] == '%' && i + 2 < key.size()) {
      const int hi = HexValue(key[i + 1]), lo = HexValue(key[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // Lowered after decoding, so "%53ubject" compares as "subject".
        out += Lower(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out += Lower(key[i]);
  }
  return out;
}

}  // namespace

std::string SafeMailLink(std::string_view url) {
  constexpr std::string_view kScheme = "mailto:";
  if (url.size() < kScheme.size() || DecodedKey(url.substr(0, kScheme.size())) != kScheme)
    return std::string(url);
  url = url.substr(0, url.find('#'));
  const std::size_t question = url.find('?');
  std::string out(url.substr(0, question));
  if (question == std::string_view::npos) return out;
  std::string_view rest = url.substr(question + 1);
  char sep = '?';
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    const std::string_view part = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    // A part without an equals sign is all key.
    const std::string key = DecodedKey(part.substr(0, part.find('=')));
    if (key != "subject" && key != "body" && key != "cc") continue;
    out += sep;
    out += part;
    // Changes only once a part is kept: "?attach=f&subject=Hi" becomes "?subject=Hi", and no
    // question mark remains when nothing passes.
    sep = '&';
  }
  return out;
}

}  // namespace qfb
