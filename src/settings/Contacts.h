#pragma once
// Who is behind the program, in one place: the About box and the Bonus
// window's suggestion link read these.
namespace qfb {

inline constexpr const char* kAuthorName = "L'\xE9quipe QFB";
inline constexpr const char* kAuthorMail = "qfb@lumivore.fr";
inline constexpr const char* kProjectPage = "http://www.lumivore.fr/qfb/";
inline constexpr const char* kSuggestionMail = "qfb-bonus@lumivore.fr";

}  // namespace qfb
