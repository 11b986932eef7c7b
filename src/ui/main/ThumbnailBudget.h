#pragma once
// How many decoded thumbnails are kept, and which go beyond that: the
// message panel and the contact sheet hold theirs under the same budget.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qfb {

// A thumbnail held decoded: picture K of message I, and its bytes.
struct THeldThumbnail {
  int I = 0;
  int K = 0;
  std::int64_t Bytes = 0;
};

// Which of the held thumbnails to drop so that at most budget bytes stay:
// the farthest from the messages near the view first, never one of those.
// Positions in held.
std::vector<std::size_t> ThumbnailsToDrop(const std::vector<THeldThumbnail>& held, int nearFirst,
                                          int nearLast, std::int64_t budget);

// Decoded thumbnails kept at most, in bytes.
inline constexpr std::int64_t kThumbnailBudget = 48 << 20;

}  // namespace qfb
