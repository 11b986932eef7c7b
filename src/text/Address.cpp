/*
 * Decides by syntax alone whether an address can be opened: mailto needs a recipient, http and
 * https need a host, and other schemes are refused.
 */
#include "text/Address.h"

namespace qfb {

namespace {

// The prefix must be given in lower case, as only s is folded, and only A to Z.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] - 'A' + 'a') : s[i];
    if (c != prefix[i]) return false;
  }
  return true;
}

bool HasBlankOrControl(std::string_view s) {
  // The cast keeps bytes above 127 from turning negative where char is signed, which would count
  // them as blanks.
  for (char c : s)
    if (static_cast<unsigned char>(c) <= 32 || c == '\x7F') return true;
  return false;
}

// The host of "user@host:port", brackets kept for an IPv6 literal.
std::string_view HostOf(std::string_view authority) {
  // The last @ ends the user part: "a@b@host" gives "host".
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (!authority.empty() && authority[0] == '[') {
    const std::size_t close = authority.find(']');
    // Brackets left open or empty, as in "[]", give no host.
    return close == std::string_view::npos || close < 2 ? std::string_view()
                                                        : authority.substr(0, close + 1);
  }
  return authority.substr(0, authority.find(':'));
}

}  // namespace

bool IsOpenableAddress(std::string_view address) {
  std::string_view rest;
  if (StartsWithNoCase(address, "mailto:")) {
    rest = address.substr(7);
    const std::string_view recipient = rest.substr(0, rest.find_first_of("?#"));
    return !recipient.empty() && !HasBlankOrControl(recipient);
  }
  if (StartsWithNoCase(address, "http://"))
    rest = address.substr(7);
  else if (StartsWithNoCase(address, "https://"))
    rest = address.substr(8);
  else
    return false;
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  const std::string_view host = HostOf(authority);
  // Blanks are looked for in the whole authority, user and port included, but not in the path;
  // ":80" alone fails for its empty host.
  return !host.empty() && !HasBlankOrControl(authority);
}

}  // namespace qfb
