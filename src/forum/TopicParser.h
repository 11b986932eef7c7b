#pragma once
// Topic pages: the messages of one discussion, all its site pages in one file.
#include <cstdint>
#include <string>

#include "forum/ForumText.h"
#include "forum/Records.h"
#include "text/Lines.h"

namespace qfb {

void ReleaseMessages(TEnrDisc& disc);

// Appends one message per recognised message of the lines, in their order,
// and adds their authors to authors. True when disc has messages afterwards.
bool ParseTopicLines(TEnrDisc& disc, const TLines& lines, const std::string& prefUrl,
                     TStringList& authors, const TodayFunc& today = nullptr);
// The same from a file; false, with nothing added, when it cannot be read.
bool ParseTopicPage(TEnrDisc& disc, const std::string& fileName, const std::string& prefUrl,
                    TStringList& authors, const TodayFunc& today = nullptr);

// Oldest first.
void SortMessages(TEnrDisc& disc);

// Whether the messages read (sorted) are those the board's entry announces:
// as many, the last one of its last date (to the second).
bool AgreesWithBoard(const TEnrDisc& disc);

// 1 when the message has a picture (or a link to a ".jpg"), plus 2 when it
// has another link.
std::int32_t MessageLinkKinds(const TEnrContDisc& message);

}  // namespace qfb
