// The output buffer that the program hands to a driver library function, and its text.
#pragma once

#include <array>
#include <cstddef>
#include <string>

// Size of every text buffer handed to a driver library.
inline constexpr std::size_t DriverBufferSize = 256;

// One zero-filled output buffer for one library call.
using TDriverBuffer = std::array<char, DriverBufferSize>;

// The text a library call left in a buffer (the bytes up to the first NUL, or all of them),
// from the system code page to UTF-8.
std::string BufferText(const TDriverBuffer& buffer);
