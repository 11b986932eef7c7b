#pragma once
// Date-times are days since 1899-12-30 at midnight, the time of day being
// the fraction (0.5 is noon).
#include <string>

namespace qfb {

using TDateTime = double;

bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int minute, int second);
// False (value unchanged) on an invalid date.
bool EncodeDate(int year, int month, int day, TDateTime& value);
TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
int DayOfMonth(TDateTime value);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);

TDateTime Now();    // local time
TDateTime Today();  // local date at midnight

// "dd/MM/yyyy HH:mm:ss", the time left out at exactly midnight.
std::string DateTimeText(TDateTime value);
// "YYYY-MM-DD HH:MM:SS", always with the time.
std::string IsoDateTimeText(TDateTime value);

}  // namespace qfb
