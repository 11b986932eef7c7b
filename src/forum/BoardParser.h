#pragma once
// Board pages: the discussions of one forum, all its site pages in one file.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forum/ForumText.h"
#include "forum/Records.h"
#include "text/Lines.h"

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
bool ParseDiscussion(TEnrForum& forum, TEnrDisc& work, const TLines& lines, std::size_t k,
                     const std::string& prefUrl, TStringList& discAuthors,
                     const TodayFunc& today = nullptr);

// Replaces the forum's discussions and discAuthors by those of the lines,
// discussions in file order.
TBoardResult ParseBoardLines(TEnrForum& forum, const TLines& lines, const std::string& prefUrl,
                             TStringList& discAuthors, const TodayFunc& today = nullptr);

// The records of a board's file, ready to be handed to its forum.
struct TBoardParse {
  bool Read = false;  // the file could be read
  std::vector<std::unique_ptr<TEnrDisc>> Discs;
  TStringList Authors;
};

// What a long parse reports on its way, from its own thread; either may be
// empty. Progress gets the lines read of all, a few dozen times at most;
// once Stopped says so, the parse ends early and its result is to be
// dropped.
struct TParseWatch {
  std::function<void(std::size_t done, std::size_t total)> Progress;
  std::function<bool()> Stopped;
};

// Reads and parses a board's file touching nothing but its arguments, so
// that it can run on a worker while the window stays live (today, when
// given, is called from that thread). The file's text is released before it
// returns: only the records are kept. An unreadable file reads as no lines.
TBoardParse ParseBoardFile(const std::string& fileName, const std::string& prefUrl,
                           const TodayFunc& today = nullptr, const TParseWatch& watch = {});
// Replaces the forum's discussions and discAuthors by those of a parse,
// without copying a record.
TBoardResult TakeBoard(TEnrForum& forum, TBoardParse&& parse, TStringList& discAuthors);

// Both at once.
TBoardResult ParseBoard(TEnrForum& forum, const std::string& fileName, const std::string& prefUrl,
                        TStringList& discAuthors, const TodayFunc& today = nullptr);

}  // namespace qfb
