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

// What the user chose for a discussion. Kept in QFB.db: the values never
// change.
enum class TFollow : int {
  kNone = 0,
  kFollowed = 1,  // marked in the grid, its news notified
  kIgnored = 2,   // greyed, its news never count
};

// A forum's choices by topic id; a discussion without one is absent.
using TFollows = std::unordered_map<std::string, TFollow>;

}  // namespace qfb
