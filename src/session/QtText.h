#pragma once
// The one crossing between the core's Windows-1252 text and QString.
#include <QString>
#include <string>
#include <string_view>

#include "text/Win1252.h"

namespace qfb {

inline QString ToQ(std::string_view s) {
  std::u16string u = ToUtf16(s);
  return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

inline std::string FromQ(const QString& s) {
  return FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()),
                                       static_cast<size_t>(s.size())));
}

}  // namespace qfb
