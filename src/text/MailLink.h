#pragma once
// A mail link from a page is handed to the user's mail program, and some of
// those act on parts of the link beyond the message itself ("attach=" sends
// a file along). Only the address and the parts a message needs pass.
#include <string>
#include <string_view>

namespace qfb {

// "mailto:" links keep their address and their subject, body and cc parts;
// other parts and any fragment are dropped. Other addresses come back as
// they are.
std::string SafeMailLink(std::string_view url);

}  // namespace qfb
