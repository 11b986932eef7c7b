/*
 * Converts between calendar fields and a day count held in a double, reads the local clock and
 * writes dates as text. Encoding turns a civil date into days since 1970, then shifts them to the
 * 1899 epoch; decoding takes the same steps backwards. Each decoder goes through Split first, so
 * date, time and weekday agree on the day a rounded value belongs to.
 */
#include "text/DateTime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace qfb {

namespace {

constexpr long long kMsPerDay = 86400000LL;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's method).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Years run from March here, so that the leap day comes last and January and February belong to
  // the year before. 1970-01-01 becomes day 306 of year 369 in era 4: 4 * 146097 + 135080 - 719468
  // = 0.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Undoes DaysFromCivil. Day 0 gives doe 135080, yoe 369, doy 306 and mp 10, which is 1 January;
// the year then goes up by one because January closes a March-based year.
void CivilFromDays(long long z, int& year, int& month, int& day) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int>(y + (m <= 2));
  month = static_cast<int>(m);
  day = static_cast<int>(d);
}

// Comes to -25569; subtracted when encoding, added back when decoding.
const long long kEpochOffset = DaysFromCivil(1899, 12, 30);

// The day number and the time of day rounded to the millisecond, so that a
// time encoded as 14:23:45 never reads back as 14:23:44.999. The day is the
// integer part and the time the absolute fraction, as the date-time format
// has it for values before the epoch.
void Split(TDateTime value, long long& day, long long& ms) {
  // Far outside the calendar: read as the epoch rather than overflow.
  if (!std::isfinite(value) || std::fabs(value) > 1e9) {
    day = 0;
    ms = 0;
    return;
  }
  const double whole = std::trunc(value);
  day = static_cast<long long>(whole);
  // The fraction counts forward even before the epoch: -1.25 is day -1 at 06:00.
  ms = std::llround(std::fabs(value - whole) * kMsPerDay);
  // Rounding can reach a full day: 0.9999999999 gives 86400000 ms and must read as day 1 at
  // midnight, not as hour 24. Below zero the next day away from zero is taken, matching the
  // truncation above.
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    day += value < 0 ? -1 : 1;
  }
}

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12, as it indexes the table; IsValidDate tests it before calling.
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

TDateTime FromTimePoint(std::chrono::system_clock::time_point tp, bool withTime) {
  const auto sinceEpoch = tp.time_since_epoch();
  const std::time_t secs = std::chrono::system_clock::to_time_t(tp);
  // Taken from the time point itself, since a time_t is used for the whole seconds only.
  const long long msec =
      std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000;
  std::tm local{};
  localtime_r(&secs, &local);
  TDateTime value = 0;
  EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, value);
  if (withTime) {
    // A leap second is folded into the last second of the minute.
    const int sec = local.tm_sec > 59 ? 59 : local.tm_sec;
    value += EncodeTime(local.tm_hour, local.tm_min, sec, static_cast<int>(msec < 0 ? 0 : msec));
  }
  return value;
}

}  // namespace

bool IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

bool IsValidTime(int hour, int minute, int second) {
  return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}

bool EncodeDate(int year, int month, int day, TDateTime& value) {
  if (!IsValidDate(year, month, day)) return false;
  value = static_cast<TDateTime>(
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpochOffset);
  return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  // Fields are not checked: hour 24 simply gives 1.0. Noon is 43200000 ms, hence 0.5.
  const long long ms = ((hour * 60LL + minute) * 60LL + second) * 1000LL + msec;
  return static_cast<TDateTime>(ms) / static_cast<TDateTime>(kMsPerDay);
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  long long d, ms;
  Split(value, d, ms);
  CivilFromDays(d + kEpochOffset, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
  long long d, ms;
  Split(value, d, ms);
  hour = static_cast<int>(ms / 3600000);
  minute = static_cast<int>(ms / 60000 % 60);
  second = static_cast<int>(ms / 1000 % 60);
  msec = static_cast<int>(ms % 1000);
}

int DayOfMonth(TDateTime value) {
  int y, m, d;
  DecodeDate(value, y, m, d);
  return d;
}

int DayOfWeek(TDateTime value) {
  long long d, ms;
  Split(value, d, ms);
  // Day 0, 1899-12-30, was a Saturday.
  long long r = (d - 1) % 7;
  // The remainder takes the sign of the dividend: day 0 gives -1, then 6, and so 7 for Saturday.
  if (r < 0) r += 7;
  return static_cast<int>(r) + 1;
}

TDateTime Now() { return FromTimePoint(std::chrono::system_clock::now(), true); }

TDateTime Today() { return FromTimePoint(std::chrono::system_clock::now(), false); }

std::string DateTimeText(TDateTime value) {
  int y, mo, d, h, mi, s, ms;
  DecodeDate(value, y, mo, d);
  DecodeTime(value, h, mi, s, ms);
  char buf[48];
  // Milliseconds count too: half a second past midnight still prints 00:00:00.
  if (h == 0 && mi == 0 && s == 0 && ms == 0) {
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, mo, y);
  } else {
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", d, mo, y, h, mi, s);
  }
  return buf;
}

std::string IsoDateTimeText(TDateTime value) {
  int y, mo, d, h, mi, s, ms;
  DecodeDate(value, y, mo, d);
  DecodeTime(value, h, mi, s, ms);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
  return buf;
}

}  // namespace qfb
