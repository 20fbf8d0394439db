// Times in seconds as log lines and messages show them.
#include "text/StringUtils.h"

#include <gtest/gtest.h>

namespace {

// Trailing zeros of the fraction are dropped but inner ones kept: 1250 ms is "1.25", 1005 ms is
// "1.005", and whole seconds have no point.
TEST(StringUtilsTest, SecondsTextShowsOnlyTheFractionThereIs) {
  const struct {
    long long ms;
    const char* text;
  } cases[] = {{0, "0"},        {15000, "15"},   {500, "0.5"},       {1250, "1.25"},
               {1005, "1.005"}, {120000, "120"}, {86400000, "86400"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(SecondsText(std::chrono::milliseconds(c.ms)), c.text);
  }
}

// The limit is on the value, not the length: 2147483647 fits int32_t and the next number doesn't,
// yet a long run of leading zeros before 12 still gives 12. Signs and spaces are refused.
TEST(StringUtilsTest, WholeNumbersAreDigitsAlone) {
  const struct {
    const char* text;
    std::optional<int32_t> value;
  } cases[] = {{"0", 0},
               {"8886", 8886},
               {"2147483647", 2147483647},
               {"2147483648", {}},
               {"", {}},
               {"-1", {}},
               {"+1", {}},
               {" 1", {}},
               {"1 ", {}},
               {"0x10", {}},
               {"00000000000012", 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseWholeNumber(c.text), c.value);
  }
}

}  // namespace
