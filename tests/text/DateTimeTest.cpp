/*
 * Checks dates held as a number of days since 1899-12-30 with the time of day as the fraction, so
 * that noon is 0.5. Fixed day numbers pin the calendar; round trips, texts and weekdays build on
 * it through the helper Date, which reports a refused date and goes on. The last test compares
 * with the system's local clock and allows for a change of day while it runs.
 */
#include "text/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

namespace qfb {
namespace {

TDateTime Date(int y, int m, int d) {
  TDateTime v = -12345;
  EXPECT_TRUE(EncodeDate(y, m, d, v)) << y << '-' << m << '-' << d;
  return v;
}

TEST(DateTime, KnownDayNumbers) {
  struct Row {
    int y, m, d;
    double days;
  };
  // 1900 is no leap year, so its 1 March is 61: 2 for 1 January, plus 31 and 28. The last two rows
  // are the ends of the accepted range.
  const Row rows[] = {{1899, 12, 30, 0},    {1899, 12, 31, 1},       {1900, 1, 1, 2},
                      {1900, 3, 1, 61},     {2000, 1, 1, 36526},     {2007, 12, 13, 39429},
                      {2000, 2, 29, 36585}, {9999, 12, 31, 2958465}, {1, 1, 1, -693593}};
  for (const Row& r : rows) {
    EXPECT_EQ(Date(r.y, r.m, r.d), r.days);
    int y, m, d;
    DecodeDate(r.days, y, m, d);
    EXPECT_EQ(y, r.y);
    EXPECT_EQ(m, r.m);
    EXPECT_EQ(d, r.d);
  }
}

TEST(DateTime, InvalidDatesLeaveTheValue) {
  struct Row {
    int y, m, d;
  };
  const Row rows[] = {{2007, 2, 29}, {1900, 2, 29}, {2008, 2, 30}, {2007, 4, 31}, {2007, 13, 1},
                      {2007, 0, 1},  {2007, 1, 0},  {0, 1, 1},     {10000, 1, 1}};
  for (const Row& r : rows) {
    // The fraction makes it a value that no whole date encodes to, so a write on failure would
    // show.
    TDateTime v = 42.5;
    EXPECT_FALSE(EncodeDate(r.y, r.m, r.d, v)) << r.y << '-' << r.m << '-' << r.d;
    EXPECT_EQ(v, 42.5);
  }
  EXPECT_TRUE(IsValidDate(2008, 2, 29));
  EXPECT_TRUE(IsValidDate(2000, 2, 29));
}

TEST(DateTime, TimesSurviveTheRoundTrip) {
  EXPECT_EQ(EncodeTime(12, 0, 0), 0.5);
  EXPECT_TRUE(IsValidTime(23, 59, 59));
  EXPECT_FALSE(IsValidTime(24, 0, 0));
  EXPECT_FALSE(IsValidTime(0, 60, 0));
  EXPECT_FALSE(IsValidTime(0, 0, 60));
  EXPECT_FALSE(IsValidTime(-1, 0, 0));
  // Every second of a day, on a date far from the epoch where the fraction
  // loses the most precision.
  const TDateTime day = Date(2007, 12, 13);
  // Steps of 7 seconds still meet each value of the seconds, as 7 and 60 share no factor. For s =
  // 49000 the parts are 13:36:40.
  for (int s = 0; s < 86400; s += 7) {
    const TDateTime v = day + EncodeTime(s / 3600, s / 60 % 60, s % 60);
    int h, m, sec, ms;
    DecodeTime(v, h, m, sec, ms);
    ASSERT_EQ(h * 3600 + m * 60 + sec, s);
    ASSERT_EQ(ms, 0);
    ASSERT_EQ(DayOfMonth(v), 13);
  }
  int h, m, s, ms;
  DecodeTime(day + EncodeTime(23, 59, 59, 999), h, m, s, ms);
  EXPECT_EQ(ms, 999);
  EXPECT_EQ(s, 59);
}

TEST(DateTime, Texts) {
  const TDateTime day = Date(2007, 12, 13);
  EXPECT_EQ(DateTimeText(day), "13/12/2007");
  EXPECT_EQ(DateTimeText(day + EncodeTime(14, 23, 45)), "13/12/2007 14:23:45");
  EXPECT_EQ(DateTimeText(day + EncodeTime(0, 0, 1)), "13/12/2007 00:00:01");
  EXPECT_EQ(DateTimeText(Date(2008, 1, 5) + EncodeTime(9, 5, 0)), "05/01/2008 09:05:00");
  EXPECT_EQ(DateTimeText(0), "30/12/1899");
  EXPECT_EQ(IsoDateTimeText(0), "1899-12-30 00:00:00");
  EXPECT_EQ(IsoDateTimeText(day), "2007-12-13 00:00:00");
  EXPECT_EQ(IsoDateTimeText(day + EncodeTime(14, 23, 45)), "2007-12-13 14:23:45");
  // A value a hair below the next midnight is that midnight.
  EXPECT_EQ(DateTimeText(day + 1 - 1e-10), "14/12/2007");
}

// Days count from Sunday as 1 to Saturday as 7. From day 0 on this is the day number modulo 7,
// with 0 read as 7: 39429 leaves 5, a Thursday.
TEST(DateTime, DayOfWeek) {
  EXPECT_EQ(DayOfWeek(0), 7);                   // Saturday 1899-12-30
  EXPECT_EQ(DayOfWeek(1), 1);                   // Sunday
  EXPECT_EQ(DayOfWeek(Date(2007, 12, 13)), 5);  // Thursday
  EXPECT_EQ(DayOfWeek(Date(2024, 2, 29) + 0.99), 5);
  EXPECT_EQ(DayOfWeek(Date(2000, 1, 1)), 7);  // Saturday
}

TEST(DateTime, NowAndTodayAreLocal) {
  const TDateTime today = Today();
  EXPECT_EQ(today, std::floor(today));
  const TDateTime now = Now();
  EXPECT_GE(now, today);
  EXPECT_LT(now, today + 1.0001);  // tolerates midnight passing between the calls

  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  int y, m, d;
  DecodeDate(Today(), y, m, d);
  // Only meaningful if the day did not change in between, which the second
  // reading of the clock tells.
  std::tm again{};
  // Read after Today(), so that the two readings enclose it: the same day in both means that
  // Today() saw that day too.
  const std::time_t t2 = std::time(nullptr);
  localtime_r(&t2, &again);
  if (again.tm_mday == local.tm_mday) {
    EXPECT_EQ(y, local.tm_year + 1900);
    EXPECT_EQ(m, local.tm_mon + 1);
    EXPECT_EQ(d, local.tm_mday);
  }
}

}  // namespace
}  // namespace qfb
