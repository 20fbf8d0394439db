/*
 * Turns calendar fields into a day count and back, and reads and writes that count as text. Text
 * comes in through TryStrToDateTime, which fills the fields, has IsValidDateTime check them and
 * only then lets EncodeDateTime compute the value; FormatDateTime goes the other way, through
 * DecodeDateTime. The day arithmetic rests on two inverse helpers that count from 1970-01-01, and
 * kUnixEpochDay shifts between that count and the one from 1899. No state is kept between calls.
 */
#include "text/DateTime.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "text/Errors.h"
#include "text/StringUtils.h"

namespace {

constexpr int64_t kMSecPerDay = 86400000;
// Days from 1899-12-30 (day 0) to 1970-01-01.
constexpr int64_t kUnixEpochDay = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so that the leap day falls at its end and January and February
  // belong to the year before. 1970-01-01 becomes year 1969, era 4, year of era 369, day of year
  // 306 and day of era 135080; 4 * 146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  // Undoes DaysFromCivil step by step. Day 0 becomes 719468: era 4, day of era 135080, year of era
  // 369, day of year 306 and month index 10 counted from March, hence January 1; the correction
  // for January and February then turns 1969 into 1970.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2));
}

bool IsLeapYear(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // `m` must be 1 to 12, since it indexes the table unchecked.
  return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

// Reads 1 to `maxDigits` decimal digits at `pos`.
bool ReadNumber(std::string_view s, size_t& pos, int minDigits, int maxDigits, int& value) {
  int digits = 0;
  value = 0;
  while (pos < s.size() && digits < maxDigits && s[pos] >= '0' && s[pos] <= '9') {
    value = value * 10 + (s[pos] - '0');
    ++pos, ++digits;
  }
  // `pos` has moved past the digits read even when there were too few, so a caller can't retry
  // from it after false.
  return digits >= minDigits;
}

// Appends value in decimal with leading zeros up to width (a negative value keeps its sign in
// front of the zeros' place, as it always has: "0-5").
void AppendPadded(std::string& out, int value, int width) {
  if (value < 0) {
    std::string s = std::to_string(value);
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
    out += s;
    return;
  }
  // Filled from the right into a buffer, then appended at once.
  char digits[16];
  int at = sizeof digits;
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (static_cast<int>(sizeof digits) - at < width && at > 0) digits[--at] = '0';
  out.append(digits + at, sizeof digits - at);
}

// ASCII letters in lower case; every other byte as it is.
char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

TDateTime EncodeDateTime(const TDateTimeParts& p) {
  const int64_t day = DaysFromCivil(p.Year, p.Month, p.Day) + kUnixEpochDay;
  const int64_t ms = ((p.Hour * 60 + p.Minute) * 60 + p.Second) * 1000LL + p.MSec;
  // 1970-01-01 06:00 gives 25569 + 21600000 / 86400000 = 25569.25. Before day 0 the fraction still
  // runs forward from midnight: 1899-12-29 06:00 is -1 + 0.25 = -0.75.
  return static_cast<double>(day) + static_cast<double>(ms) / kMSecPerDay;
}

TDateTimeParts DecodeDateTime(TDateTime value) {
  // Rounding the whole value first absorbs the error of the binary fraction and lets 23:59:59.9996
  // carry into the next day.
  const int64_t total = std::llround(value * kMSecPerDay);
  int64_t day = total / kMSecPerDay;
  int64_t ms = total % kMSecPerDay;
  // Division truncates toward zero, so a negative total must borrow a day: -0.75 gives day 0 and
  // -64800000 ms, which becomes day -1 and 21600000 ms, or 06:00.
  if (ms < 0) ms += kMSecPerDay, --day;
  TDateTimeParts p;
  CivilFromDays(day - kUnixEpochDay, p.Year, p.Month, p.Day);
  p.Hour = static_cast<int>(ms / 3600000);
  p.Minute = static_cast<int>(ms / 60000 % 60);
  p.Second = static_cast<int>(ms / 1000 % 60);
  p.MSec = static_cast<int>(ms % 1000);
  return p;
}

bool IsValidDateTime(const TDateTimeParts& p) {
  // The month test must come before DaysInMonth, which would otherwise index outside its table.
  return p.Year >= 1 && p.Year <= 9999 && p.Month >= 1 && p.Month <= 12 && p.Day >= 1 &&
         p.Day <= DaysInMonth(p.Year, p.Month) && p.Hour >= 0 && p.Hour <= 23 && p.Minute >= 0 &&
         p.Minute <= 59 && p.Second >= 0 && p.Second <= 59 && p.MSec >= 0 && p.MSec <= 999;
}

TDateTime IncMinute(TDateTime value, int64_t minutes) {
  return value + static_cast<double>(minutes) / 1440.0;
}

std::string FormatDateTime(std::string_view format, TDateTime value) {
  const TDateTimeParts p = DecodeDateTime(value);
  std::string out;
  out.reserve(format.size() + 8);
  bool afterHour = false;
  size_t i = 0;
  // Tokens (written in lower case) match without regard to letter case, as "yyyy-MM-dd" and
  // "hh:mm:ss" are written.
  auto starts = [&](std::string_view token) {
    if (format.size() - i < token.size()) return false;
    for (size_t k = 0; k < token.size(); ++k)
      if (AsciiLower(format[i + k]) != token[k]) return false;
    return true;
  };
  while (i < format.size()) {
    // The longer token is tried first, or "yy" would match each half of "yyyy".
    if (starts("yyyy")) {
      AppendPadded(out, p.Year, 4), i += 4;
    } else if (starts("yy")) {
      AppendPadded(out, p.Year % 100, 2), i += 2;
    } else if (starts("mm")) {
      AppendPadded(out, afterHour ? p.Minute : p.Month, 2), i += 2, afterHour = false;
    } else if (starts("dd")) {
      AppendPadded(out, p.Day, 2), i += 2;
    } else if (starts("hh")) {
      AppendPadded(out, p.Hour, 2), i += 2, afterHour = true;
      // Skips the reset below, so that a following mm means the minute. Copied characters skip it
      // too, which lets the flag survive the ':' in "hh:mm"; every other token clears it.
      continue;
    } else if (starts("nn")) {
      AppendPadded(out, p.Minute, 2), i += 2;
    } else if (starts("ss")) {
      AppendPadded(out, p.Second, 2), i += 2;
    } else if (starts("zzz")) {
      AppendPadded(out, p.MSec, 3), i += 3;
    } else {
      out += format[i++];
      continue;
    }
    afterHour = false;
  }
  return out;
}

std::optional<TDateTime> TryStrToDateTime(std::string_view text) {
  const std::string s = Trim(text);
  size_t pos = 0;
  TDateTimeParts p;
  // Date: yyyy-M-d.
  if (!ReadNumber(s, pos, 4, 4, p.Year)) return std::nullopt;
  if (pos >= s.size() || s[pos++] != '-') return std::nullopt;
  if (!ReadNumber(s, pos, 1, 2, p.Month)) return std::nullopt;
  if (pos >= s.size() || s[pos++] != '-') return std::nullopt;
  if (!ReadNumber(s, pos, 1, 2, p.Day)) return std::nullopt;
  // Time: h:m[:s[.zzz]], after at least one blank, tab or line break; may be missing.
  if (pos < s.size()) {
    const size_t gap = pos;
    while (pos < s.size() && static_cast<unsigned char>(s[pos]) <= 32) ++pos;
    if (pos == gap) return std::nullopt;
    if (!ReadNumber(s, pos, 1, 2, p.Hour)) return std::nullopt;
    if (pos >= s.size() || s[pos++] != ':') return std::nullopt;
    if (!ReadNumber(s, pos, 1, 2, p.Minute)) return std::nullopt;
    if (pos < s.size() && s[pos] == ':') {
      ++pos;
      if (!ReadNumber(s, pos, 1, 2, p.Second)) return std::nullopt;
      if (pos < s.size() && s[pos] == '.') {
        ++pos;
        const size_t first = pos;
        if (!ReadNumber(s, pos, 1, 3, p.MSec)) return std::nullopt;
        // Scales the fraction by the digits it had: ".5" reads 5 from one digit and becomes 500,
        // ".05" becomes 50.
        for (size_t digits = pos - first; digits < 3; ++digits) p.MSec *= 10;
      }
    }
    // Leftover characters fail the whole text, for example a fourth fraction digit.
    if (pos != s.size()) return std::nullopt;
  }
  if (!IsValidDateTime(p)) return std::nullopt;
  return EncodeDateTime(p);
}

TDateTime StrToDateTime(std::string_view text) {
  if (auto value = TryStrToDateTime(text)) return *value;
  throw EConvertError("'" + std::string(text) + "' is not a valid date and time");
}

TDateTime SystemNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  TDateTimeParts p;
  // tm counts years from 1900 and months from 0.
  p.Year = local.tm_year + 1900, p.Month = local.tm_mon + 1, p.Day = local.tm_mday;
  p.Hour = local.tm_hour, p.Minute = local.tm_min, p.Second = local.tm_sec;
  p.MSec = static_cast<int>(ms.count());
  return EncodeDateTime(p);
}
