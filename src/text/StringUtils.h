// Small text helpers shared by the units.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A time as seconds for a log line or a message, with only the fraction it has: "15",
// "0.5", "1.25".
std::string SecondsText(std::chrono::milliseconds time);

// Removes every leading and trailing character with a code of 32 or less.
std::string Trim(std::string_view text);
// Compares ASCII letters without regard to case.
bool SameText(std::string_view a, std::string_view b);
// The value of one hexadecimal digit (either letter case); -1 when `c` is none.
int HexDigitValue(char c);
// A run of hexadecimal digits (no prefix, no sign) as a number; empty when the run is empty,
// holds anything else, or is worth more than `max`.
std::optional<uint64_t> ParseHex(std::string_view digits, uint64_t max = UINT64_MAX);
// A whole decimal number with an optional sign ("12", "-1", "+03") that fits in 32 bits;
// empty for any other text (blanks included).
std::optional<int32_t> ParseDecimal32(std::string_view text);
// Decimal digits alone (no sign, no blanks) as a number; empty when the text is empty, holds
// anything else, or is worth more than INT32_MAX.
std::optional<int32_t> ParseWholeNumber(std::string_view text);
