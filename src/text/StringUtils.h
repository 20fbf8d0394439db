// Small text helpers shared by the units.
#pragma once

#include <string>
#include <string_view>

// Removes every leading and trailing character with a code of 32 or less.
std::string Trim(std::string_view text);
// Compares ASCII letters without regard to case.
bool SameText(std::string_view a, std::string_view b);
