/*
 * Orders discussions through one comparison, CompareDiscussions, which both sort functions end up
 * using. ClickSortColumn only changes the forum's settings; the list keeps its order until
 * SortDiscussionList runs.
 */
#include "forum/DiscSort.h"

#include <algorithm>

#include "text/Win1252.h"

namespace qfb {

namespace {
template <typename T>
int Sign(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}
int CompareUpper(const std::string& a, const std::string& b) {
  const int c = CompareText(a, b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
}  // namespace

int CompareDiscussions(const TEnrDisc& a, const TEnrDisc& b, int sortCol, bool sortDesc) {
  // A column outside 1 to 4 leaves 0, so all discussions count as equal.
  int r = 0;
  switch (sortCol) {
    case kSortTitle: r = CompareUpper(a.Title, b.Title); break;
    case kSortAuthor: r = CompareUpper(a.Author, b.Author); break;
    case kSortMessages: r = Sign(a.NbMess, b.NbMess); break;
    case kSortDate: r = Sign(a.LastDate, b.LastDate); break;
  }
  return sortDesc ? -r : r;
}

void SortDiscussionList(TEnrForum& forum) {
  SortDiscussions(forum.Discs, forum.SortCol, forum.SortDesc);
}

void SortDiscussions(std::vector<std::unique_ptr<TEnrDisc>>& discs, int col, bool desc) {
  std::sort(discs.begin(), discs.end(),
            [col, desc](const std::unique_ptr<TEnrDisc>& a, const std::unique_ptr<TEnrDisc>& b) {
              // std::sort is not stable: discussions with equal keys may change places.
              return CompareDiscussions(*a, *b, col, desc) < 0;
            });
}

void ClickSortColumn(TEnrForum& forum, int column) {
  // Must come before SortCol is overwritten, since it compares the click with the old column.
  forum.SortDesc = (column == forum.SortCol) ? !forum.SortDesc : false;
  forum.SortCol = column;
}

}  // namespace qfb
