#include "forum/Unread.h"

#include <gtest/gtest.h>

#include <optional>

namespace qfb {
namespace {

constexpr TDateTime kDay = 1.0;
constexpr TDateTime kT = 45000.5;  // some afternoon

TEST(UnreadTest, BoldFromStoredDateLastDateAndBaseline) {
  struct Case {
    const char* name;
    std::optional<TDateTime> stored;
    TDateTime lastDate;
    std::optional<TDateTime> baseline;  // none: the forum's first visit
    bool bold;
  } cases[] = {
      {"first visit, never opened", std::nullopt, kT, std::nullopt, false},
      {"first visit, an old mark left from elsewhere", kT - kDay, kT, std::nullopt, true},
      {"untouched since the first visit", std::nullopt, kT - kDay, kT, false},
      {"untouched, exactly at the baseline", std::nullopt, kT, kT, false},
      {"moved since the first visit", std::nullopt, kT + 1.0 / 86400, kT, true},
      {"read to its last message", kT + kDay, kT + kDay, kT, false},
      {"a message after the last reading", kT + kDay, kT + 2 * kDay, kT, true},
      {"read before the baseline, nothing new", kT - 2 * kDay, kT - 2 * kDay, kT, false},
      {"marked unread back before the baseline", kT - 3 * kDay, kT - 2 * kDay, kT, true},
      {"marked unread from its first message", 0.0, kT - 9 * kDay, kT, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<TSeenMark> own;
    if (c.stored) own = TSeenMark{*c.stored, 5};
    EXPECT_EQ(ShowsUnread(c.lastDate, own ? &*own : nullptr, c.baseline), c.bold);

    // The grid shows the same through the records.
    TEnrForum forum("22");
    auto d = std::make_unique<TEnrDisc>();
    d->TopicId = "1000001";
    d->LastDate = c.lastDate;
    forum.Discs.push_back(std::move(d));
    TSeenMarks marks;
    if (own) marks["1000001"] = *own;
    ApplySeenMarks(forum, marks, c.baseline);
    EXPECT_EQ(HasUnread(*forum.Discs[0]), c.bold);
    EXPECT_EQ(AnyUnread(forum), c.bold);
  }
}

std::unique_ptr<TEnrDisc> Disc(const char* topic, TDateTime lastDate,
                               std::initializer_list<TDateTime> posts = {}) {
  auto d = std::make_unique<TEnrDisc>();
  d->TopicId = topic;
  d->LastDate = lastDate;
  for (TDateTime p : posts) {
    auto m = std::make_unique<TEnrContDisc>();
    m->PostDate = p;
    d->Messages.push_back(std::move(m));
  }
  return d;
}

TEST(UnreadTest, FirstVisitTakesTheNewestDateAsBaseline) {
  TEnrForum forum("4");
  forum.Discs.push_back(Disc("1", kT - kDay));
  forum.Discs.push_back(Disc("2", kT + kDay));  // not listed first: the board may be sorted
  forum.Discs.push_back(Disc("3", kT));
  const std::optional<TDateTime> fresh = ApplySeenMarks(forum, {}, std::nullopt);
  ASSERT_TRUE(fresh.has_value());
  EXPECT_DOUBLE_EQ(*fresh, kT + kDay);
  EXPECT_FALSE(AnyUnread(forum));

  // The next visit: nothing to store, one discussion moved, one read.
  forum.Discs[0]->LastDate = kT + 2 * kDay;
  TSeenMarks marks{{"3", {kT, 3}}, {"9", {kT, 1}}};
  EXPECT_FALSE(ApplySeenMarks(forum, marks, *fresh).has_value());
  EXPECT_TRUE(HasUnread(*forum.Discs[0]));
  EXPECT_FALSE(HasUnread(*forum.Discs[1]));
  EXPECT_FALSE(HasUnread(*forum.Discs[2]));
  EXPECT_DOUBLE_EQ(forum.Discs[2]->ReadUpTo, kT);

  TEnrForum empty("5");
  EXPECT_DOUBLE_EQ(*ApplySeenMarks(empty, {}, std::nullopt), 0.0);
}

TEST(UnreadTest, IgnoredNewsNeverCountFollowedOnesDo) {
  TEnrForum forum("4");
  forum.Discs.push_back(Disc("1", kT + kDay));
  forum.Discs.push_back(Disc("2", kT + kDay));
  forum.Discs.push_back(Disc("3", kT + kDay));
  ApplySeenMarks(forum, {}, kT);
  ApplyFollows(forum,
               {{"2", TFollow::kFollowed}, {"3", TFollow::kIgnored}, {"9", TFollow::kIgnored}});
  EXPECT_EQ(forum.Discs[0]->Follow, TFollow::kNone);
  EXPECT_EQ(forum.Discs[1]->Follow, TFollow::kFollowed);
  EXPECT_EQ(forum.Discs[2]->Follow, TFollow::kIgnored);
  EXPECT_TRUE(HasUnread(*forum.Discs[0]));
  EXPECT_TRUE(HasUnread(*forum.Discs[1]));
  EXPECT_FALSE(HasUnread(*forum.Discs[2]));  // its date is past the baseline all the same
  forum.Discs.erase(forum.Discs.begin(), forum.Discs.begin() + 2);
  EXPECT_FALSE(AnyUnread(forum));
  // A choice taken back leaves the records as they were.
  ApplyFollows(forum, {});
  EXPECT_EQ(forum.Discs[0]->Follow, TFollow::kNone);
  EXPECT_TRUE(AnyUnread(forum));
}

TEST(UnreadTest, NewMessagesOfADiscussion) {
  const TDateTime s = 1.0 / 86400;
  auto d = Disc("1", kT + 3 * s, {kT, kT + s, kT + s, kT + 3 * s});
  // Records that never met the store show nothing new.
  EXPECT_EQ(FirstNewMessage(*d), -1);
  EXPECT_FALSE(HasUnread(*d));

  d->ReadUpTo = kT;
  EXPECT_EQ(FirstNewMessage(*d), 1);
  EXPECT_FALSE(IsNewMessage(*d, *d->Messages[0]));
  EXPECT_TRUE(IsNewMessage(*d, *d->Messages[3]));

  const TSeenMark left = SeenOnLeaving(*d);
  EXPECT_DOUBLE_EQ(left.Date, kT + 3 * s);
  EXPECT_EQ(left.Count, 4);
  d->ReadUpTo = left.Date;
  EXPECT_EQ(FirstNewMessage(*d), -1);

  // Unread from a message sharing its second with the one before: both new.
  struct Case {
    int from;
    int firstNew;
    int count;
  } cases[] = {{0, 0, 0}, {2, 1, 2}, {3, 3, 3}, {-1, 0, 0}, {99, 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    const TSeenMark m = UnreadFrom(*d, c.from);
    d->ReadUpTo = m.Date;
    EXPECT_EQ(FirstNewMessage(*d), c.firstNew);
    EXPECT_EQ(m.Count, c.count);
  }
  auto none = Disc("2", kT);
  EXPECT_DOUBLE_EQ(UnreadFrom(*none, 0).Date, 0.0);
  EXPECT_EQ(SeenOnLeaving(*none).Count, 0);
  // The board's date when it is later than any message the pages showed.
  EXPECT_DOUBLE_EQ(SeenOnLeaving(*none).Date, kT);
  d->LastDate = kT + kDay;
  EXPECT_DOUBLE_EQ(SeenOnLeaving(*d).Date, kT + kDay);
}

}  // namespace
}  // namespace qfb
