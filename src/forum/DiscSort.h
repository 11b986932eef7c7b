#pragma once
// Order of a forum's discussions in its grid.
#include <memory>
#include <vector>

#include "forum/Records.h"

namespace qfb {

// -1, 0 or 1 for a before, equal to or after b by column sortCol (1 title,
// 2 author, both upper-cased; 3 message count; 4 last date), negated when
// sortDesc.
int CompareDiscussions(const TEnrDisc& a, const TEnrDisc& b, int sortCol, bool sortDesc);
// Sorts the forum's discussions by its SortCol and SortDesc.
void SortDiscussionList(TEnrForum& forum);
// The same order on discussions not yet handed to their forum (a board
// parsed on a worker).
void SortDiscussions(std::vector<std::unique_ptr<TEnrDisc>>& discs, int sortCol, bool sortDesc);
// The sort settings after a click on column c (1..4): the same column again
// turns the order round, another one sorts it ascending.
void ClickSortColumn(TEnrForum& forum, int column);

}  // namespace qfb
