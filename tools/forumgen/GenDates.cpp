// Dates as the generated forum writes them, and the values the reader should
// read back. The calendar is our own on purpose: the round-trip test checks
// the reader's date code against it, so the two must not share a line.
#include <cstdio>

#include "forumgen/ForumGen.h"

namespace qfb::gen {

namespace {

// Converts calendar dates to day numbers and back, then renders each date both as the forum page
// shows it and as the reader should return it. GenSeconds and GenDateAt are inverses on a count of
// seconds from day 0 of the reader's dates, so callers shift a date by subtracting seconds.
// GenDateAt also settles whether the date is today or yesterday, and ForumDateText relies on that
// stored choice.
constexpr std::int64_t kDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's method).
std::int64_t DaysFromCivil(int y, int m, int d) {
  // January and February count as the end of the previous year, which puts the leap day last.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = static_cast<int>(y - era * 400);
  // Day within a year starting in March: 1 March gives 0, 1 January gives 306.
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = static_cast<int>(z - era * 146097);
  // The corrections discount leap days: doe 1460, a 29 February, gives 1459 / 365 = 3, where plain
  // division would give 4.
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(yoe + era * 400) + (m <= 2);
}

// 1899-12-30 is day 0 of the reader's dates.
constexpr std::int64_t kSerialShift = 25569;

std::int64_t DaySerial(int y, int m, int d) { return DaysFromCivil(y, m, d) + kSerialShift; }

// Single-byte Latin-1 text. The last name is split because \x takes every hex digit after it, and
// "ce" would join the escape.
const char* const kMonths[12] = {"janvier",
                                 "f\xE9vrier",
                                 "mars",
                                 "avril",
                                 "mai",
                                 "juin",
                                 "juillet",
                                 "ao\xFBt",
                                 "septembre",
                                 "octobre",
                                 "novembre",
                                 "d\xE9"
                                 "cembre"};

std::string Two(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

std::string TimeText(const TGenDate& d) {
  return Two(d.Hour) + ":" + Two(d.Minute) + ":" + Two(d.Second);
}

}  // namespace

std::int64_t GenSeconds(const TGenDate& d) {
  return DaySerial(d.Year, d.Month, d.Day) * kDay + d.Hour * 3600 + d.Minute * 60 + d.Second;
}

TGenDate GenDateAt(std::int64_t seconds, const TGenDay& today) {
  TGenDate d;
  const std::int64_t day = seconds / kDay;
  std::int64_t rest = seconds % kDay;
  CivilFromDays(day - kSerialShift, d.Year, d.Month, d.Day);
  d.Hour = static_cast<int>(rest / 3600);
  rest %= 3600;
  d.Minute = static_cast<int>(rest / 60);
  d.Second = static_cast<int>(rest % 60);
  const std::int64_t todaySerial = DaySerial(today.Year, today.Month, today.Day);
  // Comparing day serials keeps "yesterday" right across month and year ends.
  d.Relative = day == todaySerial ? 1 : day == todaySerial - 1 ? 2 : 0;
  return d;
}

std::string ForumDateText(const TGenDate& d) {
  if (d.Relative == 1) return "<strong>Aujourd'hui</strong> &agrave; " + TimeText(d);
  if (d.Relative == 2) return "<strong>Hier</strong> &agrave; " + TimeText(d);
  return std::string(kMonths[d.Month - 1]) + " " + Two(d.Day) + ", " + std::to_string(d.Year) +
         ", " + TimeText(d);
}

TDateTime GenDateValue(const TGenDate& d) {
  // The time is a fraction of the day: 18:00:00 adds 64800 / 86400 = 0.75.
  return static_cast<double>(DaySerial(d.Year, d.Month, d.Day)) +
         static_cast<double>(d.Hour * 3600 + d.Minute * 60 + d.Second) / 86400.0;
}

TDateTime GenDayValue(const TGenDay& day) {
  return static_cast<double>(DaySerial(day.Year, day.Month, day.Day));
}

std::string GenDateTimeText(const TGenDate& d) {
  std::string s = Two(d.Day) + "/" + Two(d.Month) + "/" + std::to_string(d.Year);
  // Exact midnight drops the time here, while ForumDateText still writes 00:00:00.
  if (d.Hour != 0 || d.Minute != 0 || d.Second != 0) s += " " + TimeText(d);
  return s;
}

}  // namespace qfb::gen
