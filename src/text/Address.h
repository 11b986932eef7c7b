#pragma once
// Which addresses may be handed to the system's browser or mail program. A
// page's link must never start a program or open a local file, so only web
// and mail addresses pass. They pass as written, never repaired: an address
// with blanks before its scheme is refused, so that what is judged is exactly
// what would be opened, wherever the address comes from.
#include <string_view>

namespace qfb {

// "http://" or "https://" followed by a host, or "mailto:" followed by a
// recipient; the scheme in any case and nothing before it.
bool IsOpenableAddress(std::string_view address);

}  // namespace qfb
