#pragma once
// The forum's own base address: the default of the settings, and the address
// the local samples and the generated forum are written for.

namespace qfb {

inline constexpr const char* kDefaultPrefURL = "http://www.lumivore.fr/forum/";

}  // namespace qfb
