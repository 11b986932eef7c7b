// The generator's random engine, and site paging as the board software does it.
#include "forumgen/ForumGen.h"

#include <algorithm>

namespace qfb::gen {

// A range of one value or none returns lo without drawing, so it does not shift the numbers that
// follow.
int TGenRandom::Range(int lo, int hi) {
  if (hi <= lo) return lo;
  const auto span = static_cast<std::uint32_t>(hi - lo) + 1u;
  return lo + static_cast<int>(Engine() % span);
}

// ---------------------------------------------------------------- paging

int SitePageCount(int total, int perPage) {
  // No messages still make one page. Otherwise it rounds up: 40 by 20 is 2, 41 is 3.
  if (perPage <= 0 || total <= 0) return 1;
  return (total + perPage - 1) / perPage;
}

int SiteOffset(int total, int offset, int perPage) {
  if (perPage <= 0 || offset <= 0) return 0;
  // With 41 messages by 20, offset 99 gives 40 and offset 25 gives 20.
  if (offset >= total) return (SitePageCount(total, perPage) - 1) * perPage;
  return offset - offset % perPage;
}

// For 41 messages by 20: 40, then 20 to 39, then 0 to 19. Must match the page loop of TopicFile.
std::vector<std::size_t> TopicFileOrder(const TGenTopic& topic, int perPage) {
  const int total = static_cast<int>(topic.Messages.size());
  const int pages = SitePageCount(total, perPage);
  std::vector<std::size_t> order;
  for (int page = pages; page >= 1; --page) {
    const int first = (page - 1) * perPage;
    const int last = std::min(total, first + perPage);
    for (int i = first; i < last; ++i) order.push_back(static_cast<std::size_t>(i));
  }
  return order;
}

}  // namespace qfb::gen
