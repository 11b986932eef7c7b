#include <gtest/gtest.h>

#include <cmath>

#include "forum/ForumText.h"

namespace qfb {
namespace {

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  TDateTime v = -1e6;  // shows up in the failure if the date were invalid
  EncodeDate(y, mo, d, v);
  return v + EncodeTime(h, mi, s);
}

constexpr const char* kEnd = "<br />";
constexpr TDateTime kUnchanged = -7.25;

struct DateCase {
  std::string text;
  bool ok;
  TDateTime expected;  // kUnchanged when there is no date
};

class ParseForumDateTest : public testing::TestWithParam<DateCase> {};

TEST_P(ParseForumDateTest, Reads) {
  const DateCase& c = GetParam();
  const TodayFunc pinned = [] { return At(2024, 3, 1); };
  const std::optional<TDateTime> date = ParseForumDate(c.text, kEnd, 5, pinned);
  EXPECT_EQ(date.has_value(), c.ok);
  const TDateTime value = date.value_or(kUnchanged);
  EXPECT_EQ(IsoDateTimeText(value), IsoDateTimeText(c.expected));
  EXPECT_DOUBLE_EQ(value, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Relative, ParseForumDateTest,
    testing::Values(DateCase{"<strong>Hier</strong> &agrave; 09:05:00<br />", true,
                             At(2024, 2, 29, 9, 5, 0)},
                    DateCase{"  le <strong>Aujourd'hui</strong> &agrave; 23:59:59<br />", true,
                             At(2024, 3, 1, 23, 59, 59)},
                    DateCase{"<strong>Demain</strong> &agrave; 09:05:00<br />", false, kUnchanged},
                    DateCase{"<strong>hier</strong> &agrave; 09:05:00<br />", false, kUnchanged},
                    DateCase{"<strong>Hier &agrave; 09:05:00<br />", false, kUnchanged},
                    DateCase{"<strong>Hier</strong> &agrave; 09:05:00", false, kUnchanged},
                    // The time is not where the markup puts it: the date alone is lost too.
                    DateCase{"<strong>Hier</strong> &agrave; 9h05<br />", true, 0},
                    DateCase{"<strong>Hier</strong><br />", true, 0}));

INSTANTIATE_TEST_SUITE_P(
    Absolute, ParseForumDateTest,
    testing::Values(DateCase{"d\xE9"
                             "cembre 13, 2007, 14:23:45<br />",
                             true, At(2007, 12, 13, 14, 23, 45)},
                    DateCase{"  D\xC9"
                             "CEMBRE 13, 2007, 14:23:45<br />",
                             true, At(2007, 12, 13, 14, 23, 45)},
                    DateCase{"f\xE9vrier 29, 2008, 00:00:00<br />", true, At(2008, 2, 29)},
                    DateCase{"ao\xFBt 5, 2010, 08:01:02<br />", true, At(2010, 8, 5, 8, 1, 2)},
                    DateCase{"janvier 1, 2000, 12:00:00<br />", true, At(2000, 1, 1, 12)},
                    DateCase{"f\xE9vrier 30, 2007, 14:23:45<br />", false, kUnchanged},
                    DateCase{"fevrier 3, 2007, 14:23:45<br />", false, kUnchanged},
                    DateCase{"13 d\xE9"
                             "cembre 2007, 14:23:45<br />",
                             false, kUnchanged},
                    DateCase{"d\xE9"
                             "cembre 13, 2007, 14h23<br />",
                             true, 0},
                    DateCase{"d\xE9"
                             "cembre 13, 2007, 25:00:00<br />",
                             true, 0},
                    DateCase{"d\xE9"
                             "cembre 13, 2007,  14:23:45<br />",
                             true, At(2007, 12, 13, 14, 23, 45)},
                    DateCase{"d\xE9"
                             "cembre 13, 2007, 14:23:45 <br />",
                             false, kUnchanged},  // six words
                    // The last character of the day and of the year goes, whatever it is.
                    DateCase{"d\xE9"
                             "cembre 13 2007 14:23:45<br />",
                             true, At(200, 12, 1, 14, 23, 45)},
                    DateCase{"d\xE9"
                             "cembre x3, 2007, 14:23:45<br />",
                             false, kUnchanged},
                    DateCase{"d\xE9"
                             "cembre ,, 2007, 14:23:45<br />",
                             false, kUnchanged},
                    DateCase{"d\xE9"
                             "cembre 13, 2007, 14:23:45<br/>",
                             false, kUnchanged},
                    DateCase{"", false, kUnchanged}));

TEST(ParseForumDate, TodayDefaultsToTheClock) {
  const TDateTime before = Today();
  const auto date = ParseForumDate("<strong>Aujourd'hui</strong> &agrave; 10:00:00<br />", kEnd, 5);
  ASSERT_TRUE(date);
  const TDateTime value = *date;
  const TDateTime after = Today();
  const TDateTime day = std::floor(value);
  EXPECT_TRUE(day == before || day == after);
  int h, m, sec, ms;
  DecodeTime(value, h, m, sec, ms);
  EXPECT_EQ(h * 3600 + m * 60 + sec + ms, 36000);
}

TEST(ForumText, AuthorColour) {
  EXPECT_EQ(AuthorColour("abc", true), 0x009090u);  // sum 294, row 6
  EXPECT_EQ(AuthorColour("abc", false), 0xD0FFFFu);
  EXPECT_EQ(AuthorColour("", true), 0x000000u);
  EXPECT_EQ(AuthorColour("", false), 0xD0D0D0u);
  // "\xE9" is 233: row 1; a signed sum would land elsewhere.
  EXPECT_EQ(AuthorColour("\xE9", true), 0xFF0000u);
  // Row 7's background is the window colour.
  EXPECT_EQ(AuthorColour("\x07", false), clWindowColour);
  EXPECT_EQ(AuthorColour("\x07", true), 0x808080u);
}

}  // namespace
}  // namespace qfb
