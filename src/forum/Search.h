#pragma once
// Stepping through discussions or messages for a text, one match at a time,
// forward or backward with wrap-around, remembering where the last match was.
#include <memory>
#include <string>
#include <vector>

#include "forum/Records.h"

namespace qfb {

// index + 1 forward (count wraps to 0), index - 1 backward (-1 wraps to count - 1).
int StepCyclic(int index, int count, bool forward);

struct TSearchFields {
  bool Title = true;
  bool Author = false;
  bool Text = false;  // messages only
};

// Title 1, author 2, text 4 (only when withText).
int SearchFieldMask(const TSearchFields& fields, bool withText);

struct TSearchHit {
  bool Found = false;
  int Index = -1;    // item found
  int Field = -3;    // -2 title, -1 author, 0.. the text segment
  int TextPos = -1;  // text match: 0-based offset in the message's shown text
};

// currentIndex: the item of the grid's current row (-1 for none: the first).
// Discussions: nothing happens with fewer than two.
TSearchHit SearchDiscussions(const std::vector<std::unique_ptr<TEnrDisc>>& discs, int currentIndex,
                             const std::string& text, const TSearchFields& fields, bool forward,
                             TEnrParamRech& memory);
// Messages: nothing happens without any.
TSearchHit SearchMessages(const std::vector<std::unique_ptr<TEnrContDisc>>& messages,
                          int currentIndex, const std::string& text, const TSearchFields& fields,
                          bool forward, TEnrParamRech& memory);

}  // namespace qfb
