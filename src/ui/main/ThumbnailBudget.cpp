/*
 * Adds up what is held and, beyond the budget, gives up the farthest thumbnails until the rest
 * fits. Those in the near range are not candidates, even if the total then stays over budget.
 */
#include "ui/main/ThumbnailBudget.h"

#include <algorithm>
#include <utility>

namespace qfb {

std::vector<std::size_t> ThumbnailsToDrop(const std::vector<THeldThumbnail>& held, int nearFirst,
                                          int nearLast, std::int64_t budget) {
  std::int64_t total = 0;
  std::vector<std::pair<int, std::size_t>> far;  // distance, position
  for (std::size_t n = 0; n < held.size(); ++n) {
    total += held[n].Bytes;
    const int i = held[n].I;
    // For a range of 10 to 14, message 7 is 3 away, 16 is 2 away and 12 is 0.
    const int d = i < nearFirst ? nearFirst - i : i > nearLast ? i - nearLast : 0;
    if (d > 0) far.push_back({d, n});
  }
  std::vector<std::size_t> drop;
  if (total <= budget) return drop;
  std::stable_sort(far.begin(), far.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [d, n] : far) {
    if (total <= budget) break;
    drop.push_back(n);
    total -= held[n].Bytes;
  }
  return drop;
}

}  // namespace qfb
