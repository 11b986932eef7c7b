#pragma once
// The screen's colour profile as an X11 desktop publishes it: the root
// window's _ICC_PROFILE property, which colour-managed programs read.
#include <string>

namespace qfb {

// The profile's bytes, or empty: not X11, no profile published, or one
// larger than any profile we would use.
std::string ReadScreenProfile();

// Reads it once and makes it the target of the pictures' colours.
void UseScreenProfile();

}  // namespace qfb
