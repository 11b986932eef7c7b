#pragma once
// Windows-1252 text: page text and record strings are bytes in this code
// page. Case rules and conversions are fixed tables, never the C locale.
#include <string>
#include <string_view>

namespace qfb {

char UpperChar(char c);
char LowerChar(char c);
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);

// <0, 0, >0 like strcmp, after upper-casing both sides.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);

// The Unicode code point of one Windows-1252 byte (undefined bytes map to
// the C1 control of the same value, as Windows does).
char32_t CharToUnicode(unsigned char c);
// The Windows-1252 byte for a code point, or -1 when the code page lacks it.
int UnicodeToChar(char32_t cp);

std::string ToUtf8(std::string_view s);
std::u16string ToUtf16(std::string_view s);
// Characters Windows-1252 lacks become '?'.
std::string FromUtf16(std::u16string_view s);
std::string FromUtf8(std::string_view s);

}  // namespace qfb
