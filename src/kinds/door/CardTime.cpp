#include "kinds/door/CardTime.h"

#include <cmath>

#include "log/LogFileUnit.h"
#include "text/Errors.h"

namespace {

constexpr int kFirstYear = 2000;
constexpr int kLastYear = 2099;

}  // namespace

bool CardCarries(TDateTime value) {
  // Far outside the span (or no number at all) is refused before its calendar fields are
  // worked out; a day either side leaves the exact edges to the year itself.
  static const TDateTime first = EncodeDateTime({kFirstYear, 1, 1});
  static const TDateTime end = EncodeDateTime({kLastYear + 1, 1, 1});
  if (!(value > first - 1 && value < end + 1)) return false;
  const int year = DecodeDateTime(value).Year;
  return year >= kFirstYear && year <= kLastYear;
}

void CheckCardTime(TDateTime value, const std::string& what, const TLogFile* log) {
  if (CardCarries(value)) return;
  // Calendar fields exist for every day count well inside the millisecond count's range.
  const bool showable = std::fabs(value) < 1e10;
  const std::string text =
      showable ? FormatDateTime("yyyy-mm-dd hh:nn:ss", value) : std::to_string(value);
  LogLine(log, what + "超出卡片年份范围(2000-2099):" + text);
  throw EConvertError("'" + text + "' is outside the card's years 2000 to 2099");
}
