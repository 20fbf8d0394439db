// The date-time parsers over any text, and the card span over any delay: a parsed value is a
// real day and time that reads back from its own text, and a card time is checked without
// fault however far a delay moves it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "kinds/door/CardTime.h"
#include "kinds/door/store/RecordBackend.h"
#include "text/DateTime.h"
#include "text/Errors.h"

namespace {

// A parsed value is a valid day and time, and its own texts read back to the same value.
void CheckParsed(TDateTime value) {
  const TDateTimeParts parts = DecodeDateTime(value);
  FUZZ_REQUIRE(IsValidDateTime(parts));
  FUZZ_REQUIRE(EncodeDateTime(parts) == value);
  FUZZ_REQUIRE(TryStrToDateTime(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", value)) == value);
  FUZZ_REQUIRE(ParseStoreDateTime(StoreDateTimeText(value, true)) == value);
}

// A time moved by a delay is either one a card carries, written with its own two-digit year,
// or refused with a conversion error.
void CheckCardSpan(TDateTime value, int32_t delayMinutes) {
  const TDateTime moved = IncMinute(value, -static_cast<int64_t>(delayMinutes));
  if (CardCarries(moved)) {
    const int year = DecodeDateTime(moved).Year;
    FUZZ_REQUIRE(year >= 2000 && year <= 2099);
    FUZZ_REQUIRE(FormatDateTime("yy", moved) == std::to_string(year).substr(2));
    CheckCardTime(moved, "开始时间");
    return;
  }
  try {
    CheckCardTime(moved, "开始时间");
    FUZZ_REQUIRE(false);
  } catch (const EConvertError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const int32_t delayMinutes = input.ConsumeIntegral<int32_t>();
  const std::string text = input.ConsumeRemainingBytesAsString();

  const std::optional<TDateTime> parsed = TryStrToDateTime(text);
  if (parsed) {
    CheckParsed(*parsed);
    CheckCardSpan(*parsed, delayMinutes);
  }
  if (const std::optional<TDateTime> stored = ParseStoreDateTime(text)) CheckParsed(*stored);
  return 0;
}
