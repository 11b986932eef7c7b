#pragma once
// How the forum pages its boards and topics, read from its markup: the page
// index, the discussions of a board, the date lines of a topic. The fetch
// gets these rules through ForumPaging().
#include <string>

#include "net/FetchPage.h"
#include "text/TextTools.h"

namespace qfb {

// Number of site pages a downloaded first page announces in its page index;
// 1 when it has none.
int CountPages(const TStringList& lines);
int CountPagesOfFile(const std::string& path);

// The next discussion of a board after line `position` (-1 before the first):
// its title and reply count as one key. Gives the new position, -1 when there
// is no further discussion.
int NextBoardKey(const TStringList& lines, int position, std::string& key);

// True when a newly downloaded first page brings nothing new over the cached
// board or topic.
bool SameAsCached(int kind, const TStringList& newPage, const TStringList& cached);

// The rules above, for FetchPage.
const IPagingPolicy& ForumPaging();

}  // namespace qfb
