#pragma once
// Board pages: the discussions of one forum, all its site pages in one file.
#include <cstddef>
#include <string>

#include "forum/ForumText.h"
#include "forum/Records.h"

namespace qfb {

// What the window does after a board parse. When Found, the discussion grid
// is filled (and sorted) with DiscCount rows; otherwise it keeps its rows and
// the forum's page is hidden. Either way a search box that searches the
// discussions takes a copy of the new author list as its choices.
struct TBoardResult {
  bool Found = false;
  std::size_t DiscCount = 0;
};

// Releases the forum's discussions with their messages.
void ClearForum(TEnrForum& forum);

// Reads the entry whose link line is lines[k] into work and, when complete,
// appends a copy to forum. The author goes to discAuthors as soon as it is
// read, even when a later line fails.
bool ParseDiscussion(TEnrForum& forum, TEnrDisc& work, const TStringList& lines, std::size_t k,
                     const std::string& prefUrl, TStringList& discAuthors,
                     const TodayFunc& today = nullptr);

// Replaces the forum's discussions and discAuthors by those of the lines,
// discussions in file order.
TBoardResult ParseBoardLines(TEnrForum& forum, const TStringList& lines, const std::string& prefUrl,
                             TStringList& discAuthors, const TodayFunc& today = nullptr);
// The same from a file; an unreadable file reads as no lines.
TBoardResult ParseBoard(TEnrForum& forum, const std::string& fileName, const std::string& prefUrl,
                        TStringList& discAuthors, const TodayFunc& today = nullptr);

}  // namespace qfb
