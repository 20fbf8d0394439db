// Local date-time values as a day count (days since 1899-12-30, the time of day as the
// fraction), and their text forms. The program's date and time formats are fixed:
// dates "yyyy-MM-dd", times "hh:mm:ss", separators "-" and ":"; nothing reloads them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// A local date and time; 0 means "no time".
using TDateTime = double;

// The calendar fields of a date-time.
struct TDateTimeParts {
  int Year = 1899, Month = 12, Day = 30;
  int Hour = 0, Minute = 0, Second = 0, MSec = 0;
};

// Date-time from calendar fields (not checked; use IsValidDateTime first).
TDateTime EncodeDateTime(const TDateTimeParts& parts);
// Calendar fields of a date-time, rounded to the millisecond.
TDateTimeParts DecodeDateTime(TDateTime value);
// True when the fields name a real day and time of day.
bool IsValidDateTime(const TDateTimeParts& parts);
// The value moved by whole minutes (negative moves earlier).
TDateTime IncMinute(TDateTime value, int64_t minutes);

// Formats with the tokens yyyy, yy, mm (month, or minute right after hh), dd, hh, nn,
// ss and zzz; every other character is copied.
std::string FormatDateTime(std::string_view format, TDateTime value);

// Parses "yyyy-MM-dd hh:mm:ss" in the program's formats. Leniency: blanks around the text
// and around the date/time gap, one- or two-digit month, day, hour, minute and second, a
// missing seconds part (or missing time), milliseconds after a '.'. Empty when not a date.
std::optional<TDateTime> TryStrToDateTime(std::string_view text);
// As TryStrToDateTime; raises EConvertError "'<text>' is not a valid date and time".
TDateTime StrToDateTime(std::string_view text);

// The present local date-time, from the system clock.
TDateTime SystemNow();
// A source of the present moment, injected where tests need another clock.
using TClock = std::function<TDateTime()>;
