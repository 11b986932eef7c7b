#include "forum/Search.h"

#include <gtest/gtest.h>

namespace qfb {
namespace {

std::vector<std::unique_ptr<TEnrDisc>> Discs(
    std::initializer_list<std::pair<const char*, const char*>> rows) {
  std::vector<std::unique_ptr<TEnrDisc>> v;
  for (const auto& [title, author] : rows) {
    auto d = std::make_unique<TEnrDisc>();
    d->Title = title;
    d->Author = author;
    v.push_back(std::move(d));
  }
  return v;
}

std::unique_ptr<TEnrContDisc> Message(const char* title, const char* author,
                                      std::initializer_list<const char*> texts) {
  auto m = std::make_unique<TEnrContDisc>();
  m->Title = title;
  m->Author = author;
  for (const char* t : texts) m->Texts.push_back(TEnrTexte{1, t, 0, 0});
  return m;
}

TEST(StepCyclic, WrapsBothWays) {
  struct {
    int index, count;
    bool forward;
    int expected;
  } cases[] = {
      {0, 3, true, 1}, {2, 3, true, 0}, {0, 3, false, 2}, {1, 3, false, 0}, {0, 1, true, 0}};
  for (const auto& c : cases) EXPECT_EQ(StepCyclic(c.index, c.count, c.forward), c.expected);
}

TEST(SearchFieldMask, TextCountsOnlyWhenAsked) {
  EXPECT_EQ(SearchFieldMask({true, true, true}, false), 3);
  EXPECT_EQ(SearchFieldMask({true, true, true}, true), 7);
  EXPECT_EQ(SearchFieldMask({false, true, true}, true), 6);
}

// Title then author of the same row, then the next rows; wrap at the end.
TEST(SearchDiscussions, StepsFieldByFieldThenRowByRow) {
  auto discs = Discs({{"Objectif macro", "Paul"},
                      {"Flash MACRO", "macrophile"},
                      {"Tirage", "Jean"},
                      {"Sacs", "Macro"}});
  TEnrParamRech mem;
  const TSearchFields both{true, true, false};
  struct {
    int index, field;
  } expected[] = {{1, -2}, {1, -1}, {3, -1}, {0, -2}, {1, -2}};
  for (const auto& e : expected) {
    const TSearchHit hit = SearchDiscussions(discs, 1, "macro", both, true, mem);
    ASSERT_TRUE(hit.Found);
    EXPECT_EQ(hit.Index, e.index);
    EXPECT_EQ(hit.Field, e.field);
  }
  EXPECT_EQ(mem.LastText, "MACRO");
  EXPECT_EQ(mem.LastMask, 3);
}

TEST(SearchDiscussions, BackwardWrapsFromTheFirstToTheLast) {
  auto discs = Discs({{"alpha", "a"}, {"beta", "b"}, {"gamma", "c"}});
  TEnrParamRech mem;
  const TSearchHit hit = SearchDiscussions(discs, 0, "a", {true, false, false}, false, mem);
  ASSERT_TRUE(hit.Found);
  EXPECT_EQ(hit.Index, 0);  // the start row's title first
  EXPECT_EQ(SearchDiscussions(discs, 0, "a", {true, false, false}, false, mem).Index, 2);
  EXPECT_EQ(SearchDiscussions(discs, 0, "a", {true, false, false}, false, mem).Index, 1);
}

TEST(SearchDiscussions, OnlyMatchInTheStartTitleIsFoundAgainAfterGoingRound) {
  auto discs = Discs({{"un", "x"}, {"deux", "y"}, {"Unique", "z"}});
  TEnrParamRech mem;
  ASSERT_EQ(SearchDiscussions(discs, 2, "uniq", {true, false, false}, true, mem).Index, 2);
  const TSearchHit again = SearchDiscussions(discs, 0, "uniq", {true, false, false}, true, mem);
  EXPECT_TRUE(again.Found);
  EXPECT_EQ(again.Index, 2);
}

TEST(SearchDiscussions, ChangedTextOrMaskStartsAtTheCurrentRow) {
  auto discs = Discs({{"aa", "x"}, {"ab", "x"}, {"ac", "x"}, {"ad", "x"}});
  TEnrParamRech mem;
  ASSERT_EQ(SearchDiscussions(discs, 0, "a", {true, false, false}, true, mem).Index, 0);
  ASSERT_EQ(SearchDiscussions(discs, 0, "a", {true, false, false}, true, mem).Index, 1);
  // Another text: from the grid's current row (3), not after the last match.
  EXPECT_EQ(SearchDiscussions(discs, 3, "ad", {true, false, false}, true, mem).Index, 3);
  // Another mask: from the current row again.
  EXPECT_EQ(SearchDiscussions(discs, 2, "ad", {true, true, false}, true, mem).Index, 3);
}

TEST(SearchDiscussions, NeedsTwoDiscussionsAndLeavesMemoryOnNoMatch) {
  TEnrParamRech mem;
  auto one = Discs({{"seul", "x"}});
  EXPECT_FALSE(SearchDiscussions(one, 0, "seul", {true, false, false}, true, mem).Found);
  auto two = Discs({{"a", "x"}, {"b", "y"}});
  mem.LastText = "Z";
  mem.LastIndex = 1;
  mem.FieldState = -2;
  const TEnrParamRech before = mem;
  EXPECT_FALSE(SearchDiscussions(two, 0, "absent", {true, true, false}, true, mem).Found);
  EXPECT_EQ(mem.LastText, before.LastText);
  EXPECT_EQ(mem.LastIndex, before.LastIndex);
  EXPECT_EQ(mem.FieldState, before.FieldState);
}

TEST(SearchDiscussions, CaseAndAccentsIgnoredTrailingBlankKept) {
  auto discs = Discs({{"Le CH\xC2TEAU", "x"}, {"ch\xE2teaux", "y"}, {"rien", "z"}});
  TEnrParamRech mem;
  EXPECT_EQ(SearchDiscussions(discs, 1, "ch\xE2teau", {true, false, false}, true, mem).Index, 1);
  TEnrParamRech fresh;
  // "château " with its blank only occurs in no title: the blank counts.
  EXPECT_FALSE(SearchDiscussions(discs, 0, "ch\xE2teau ", {true, false, false}, true, fresh).Found);
}

TEST(SearchMessages, TextSegmentsGiveOffsetsWithTwoCharactersPerBreak) {
  std::vector<std::unique_ptr<TEnrContDisc>> msgs;
  msgs.push_back(Message("Titre", "Jean", {"premier", "le mot cle", "mot encore mot"}));
  TEnrParamRech mem;
  const TSearchFields text{false, false, true};
  TSearchHit hit = SearchMessages(msgs, 0, "MOT", text, true, mem);
  ASSERT_TRUE(hit.Found);
  EXPECT_EQ(hit.Field, 1);
  EXPECT_EQ(hit.TextPos, 7 + 2 + 3);
  hit = SearchMessages(msgs, 0, "MOT", text, true, mem);
  ASSERT_TRUE(hit.Found);
  EXPECT_EQ(hit.Field, 2);
  EXPECT_EQ(hit.TextPos, 7 + 2 + 10 + 2);  // only the first "mot" of the segment
  // A single message with nothing after the last match: nothing more.
  EXPECT_FALSE(SearchMessages(msgs, 0, "MOT", text, true, mem).Found);
  EXPECT_FALSE(SearchMessages(msgs, 0, "TITRE", {true, false, true}, true, mem).Found);
}

TEST(SearchMessages, SingleMessageIsSearchedInTitleAuthorTextOrder) {
  std::vector<std::unique_ptr<TEnrContDisc>> msgs;
  msgs.push_back(Message("photo", "photographe", {"une photo"}));
  TEnrParamRech mem;
  const TSearchFields all{true, true, true};
  int fields[3];
  for (int& f : fields) {
    const TSearchHit hit = SearchMessages(msgs, 0, "photo", all, true, mem);
    ASSERT_TRUE(hit.Found);
    f = hit.Field;
  }
  EXPECT_EQ(fields[0], -2);
  EXPECT_EQ(fields[1], -1);
  EXPECT_EQ(fields[2], 0);
}

TEST(SearchMessages, BackwardTakesSegmentsFromTheLast) {
  std::vector<std::unique_ptr<TEnrContDisc>> msgs;
  msgs.push_back(Message("a", "b", {"x1", "x2", "x3"}));
  msgs.push_back(Message("c", "d", {"x4"}));
  TEnrParamRech mem;
  const TSearchFields text{false, false, true};
  EXPECT_EQ(SearchMessages(msgs, 0, "x", text, false, mem).Field, 2);
  EXPECT_EQ(SearchMessages(msgs, 0, "x", text, false, mem).Field, 1);
  EXPECT_EQ(SearchMessages(msgs, 0, "x", text, false, mem).Field, 0);
  const TSearchHit hit = SearchMessages(msgs, 0, "x", text, false, mem);
  EXPECT_EQ(hit.Index, 1);
  EXPECT_EQ(hit.Field, 0);
}

}  // namespace
}  // namespace qfb
