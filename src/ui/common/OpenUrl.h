#pragma once
// The one way an address leaves the program: the system's default browser or
// mail program gets it only when IsOpenableAddress allows it, and a mail link
// first loses the parts a message does not need.
#include <QString>
#include <functional>
#include <string_view>

#include "text/Address.h"

namespace qfb {

// False, and nothing done, for an address that may not be opened.
bool OpenAddress(const QString& address);
// Windows-1252 bytes, as the records hold them.
bool OpenAddress(std::string_view address);
inline bool OpenAddress(const char* address) { return OpenAddress(std::string_view(address)); }

// Seam for tests: while set, it gets the address in place of the system.
std::function<void(const QString&)>& AddressOpener();

}  // namespace qfb
