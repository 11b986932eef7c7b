/*
 * Finds the next discussion or message that contains a text, ignoring case, and remembers the hit
 * so that a repeated search goes on from there. Both public searches hand RunLoop a test that
 * tries title, author and, for messages, the text segments. The test records the matching field in
 * the caller's TEnrParamRech, and RunLoop stores text, mask and item beside it.
 */
#include "forum/Search.h"

#include "text/Win1252.h"

namespace qfb {

namespace {

struct TStep {
  const std::string& Needle;  // upper case
  TEnrParamRech& Memory;
  bool Forward;
};

// A field already matched, or one before a field matched later, is skipped.
bool MatchSearchField(TStep& step, int code, const std::string& field) {
  // The codes rise in the order of the tests: title -2, author -1, segments from 0. After a hit in
  // the title (-2) the title is skipped and the author is still tried.
  if (step.Memory.FieldState >= code) return false;
  if (UpperCase(field).find(step.Needle) == std::string::npos) return false;
  step.Memory.FieldState = code;
  return true;
}

bool SearchTextSegments(TStep& step, const TEnrContDisc& m, int& textPos) {
  const int n = static_cast<int>(m.Texts.size());
  const int dir = step.Forward ? 1 : -1;
  int i;
  if (step.Memory.FieldState < 0) {
    i = step.Forward ? 0 : n - 1;
  } else {
    // Goes on with the segment after the last hit, or before it when searching backwards. A second
    // occurrence within one segment is therefore not reported.
    i = step.Memory.FieldState + dir;
    if (i < 0 || i >= n) return false;
  }
  for (; i >= 0 && i < n; i += dir) {
    const size_t p = UpperCase(m.Texts[i].Text).find(step.Needle);
    if (p == std::string::npos) continue;
    int offset = 0;
    // Each earlier segment counts two more characters for its line break. With segments of 5 and 3
    // characters, a match at 4 in the third gives 5 + 2 + 3 + 2 + 4 = 16.
    for (int j = 0; j < i; ++j) offset += static_cast<int>(m.Texts[j].Text.size()) + 2;
    textPos = offset + static_cast<int>(p);
    step.Memory.FieldState = i;
    return true;
  }
  step.Memory.FieldState = -3;
  return false;
}

// The loop shared by both searches: test items from the start one, going
// round the list at most once; the start item is tested again last, from
// its first field.
template <typename List, typename Test>
TSearchHit RunLoop(const List& items, int currentIndex, const std::string& text, int mask,
                   bool forward, TEnrParamRech& memory, Test test) {
  const std::string needle = UpperCase(text);
  const int count = static_cast<int>(items.size());
  int start =
      (needle == memory.LastText && mask == memory.LastMask) ? memory.LastIndex : currentIndex;
  // Covers a remembered item that is no longer in the list, and a current index of -1.
  if (start < 0 || start >= count) start = 0;
  // The tests write to memory as they go, so a failed search needs this copy to restore it.
  const TEnrParamRech before = memory;
  TStep step{needle, memory, forward};
  TSearchHit hit;
  int cur = start;
  bool goneRound = false;
  for (;;) {
    if (cur != start) memory.FieldState = -3;
    if (test(step, *items[cur], hit)) {
      hit.Found = true;
      hit.Index = cur;
      hit.Field = memory.FieldState;
      memory.LastText = needle;
      memory.LastMask = mask;
      memory.LastIndex = cur;
      return hit;
    }
    // Checked after the test, so that the start item gets its second turn: from item 1 of 3,
    // forward, the order is 1, 2, 0, 1.
    if (goneRound) break;
    cur = StepCyclic(cur, count, forward);
    if (cur == start) goneRound = true;
  }
  memory = before;  // no match changes nothing
  return TSearchHit{};
}

}  // namespace

int StepCyclic(int index, int count, bool forward) {
  if (count <= 0) return 0;
  if (forward) return index + 1 >= count ? 0 : index + 1;
  return index - 1 < 0 ? count - 1 : index - 1;
}

int SearchFieldMask(const TSearchFields& f, bool withText) {
  // The sum is compared with LastMask, so a change of fields makes the search start from the
  // current item.
  return (f.Title ? 1 : 0) + (f.Author ? 2 : 0) + (withText && f.Text ? 4 : 0);
}

TSearchHit SearchDiscussions(const std::vector<std::unique_ptr<TEnrDisc>>& discs, int currentIndex,
                             const std::string& text, const TSearchFields& fields, bool forward,
                             TEnrParamRech& memory) {
  if (discs.size() < 2) return {};
  return RunLoop(discs, currentIndex, text, SearchFieldMask(fields, false), forward, memory,
                 [&fields](TStep& step, const TEnrDisc& d, TSearchHit&) {
                   bool m = fields.Title && MatchSearchField(step, -2, d.Title);
                   if (!m && fields.Author) m = MatchSearchField(step, -1, d.Author);
                   return m;
                 });
}

TSearchHit SearchMessages(const std::vector<std::unique_ptr<TEnrContDisc>>& messages,
                          int currentIndex, const std::string& text, const TSearchFields& fields,
                          bool forward, TEnrParamRech& memory) {
  // RunLoop reads an item before it compares any count, so it must not get an empty list.
  if (messages.empty()) return {};
  return RunLoop(messages, currentIndex, text, SearchFieldMask(fields, true), forward, memory,
                 [&fields](TStep& step, const TEnrContDisc& m, TSearchHit& hit) {
                   bool found = fields.Title && MatchSearchField(step, -2, m.Title);
                   if (!found && fields.Author) found = MatchSearchField(step, -1, m.Author);
                   if (!found && fields.Text) found = SearchTextSegments(step, m, hit.TextPos);
                   return found;
                 });
}

}  // namespace qfb
