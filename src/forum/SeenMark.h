#pragma once
// What the reader keeps of a discussion it has shown.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "text/DateTime.h"

namespace qfb {

struct TSeenMark {
  TDateTime Date = 0;      // the newest message seen
  std::int32_t Count = 0;  // messages the discussion had then
};

// A forum's marks by topic id.
using TSeenMarks = std::unordered_map<std::string, TSeenMark>;

}  // namespace qfb
