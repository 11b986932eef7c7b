#pragma once
// How the forum pages its boards and topics, read from its markup: the page
// index, the discussions of a board, the date lines of a topic. The fetch
// gets these rules through ForumPaging().
#include <optional>
#include <string>

#include "net/FetchPage.h"
#include "text/Lines.h"
#include "text/TextTools.h"

namespace qfb {

// Number of site pages a downloaded first page announces in its page index;
// 1 when it has none.
int CountPages(const TLines& lines);
int CountPagesOfFile(const std::string& path);

// A discussion of a board: its title and reply count as one key, and the
// line of its reply count.
struct TBoardKey {
  int Line = -1;
  std::string Key;
};

// The next discussion of a board after line `position` (-1 before the
// first); none when there is no further discussion.
std::optional<TBoardKey> NextBoardKey(const TLines& lines, int position);

// True when a newly downloaded first page brings nothing new over the cached
// board or topic.
bool SameAsCached(TPageKind kind, const TLines& newPage, const TLines& cached);

// The rules above, for FetchPage.
const IPagingPolicy& ForumPaging();

}  // namespace qfb
