// The output buffer that the program hands to a driver library function, and its text.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>

class TLogFile;

// Size of every text buffer handed to a driver library.
inline constexpr std::size_t DriverBufferSize = 256;
// Guard space behind each buffer: a library that writes past the buffer's end writes here,
// where it harms nothing else and is seen after the call.
inline constexpr std::size_t DriverBufferGuard = 3840;

// One output buffer for one library call: DriverBufferSize zero-filled bytes that the library
// may write, followed by guard space filled with a pattern that a write past the end changes.
class TDriverBuffer {
 public:
  TDriverBuffer();

  // The start of the DriverBufferSize bytes handed to the library.
  char* data() { return Bytes_.data(); }
  const char* data() const { return Bytes_.data(); }
  // True when the guard space holds its pattern still: nothing was written past the end.
  bool Intact() const;

 private:
  std::array<char, DriverBufferSize + DriverBufferGuard> Bytes_;
};

// The text a library call left in a buffer (the bytes up to the first NUL, or all of them),
// from the library's code set (empty: the system code page) to UTF-8.
std::string BufferText(const TDriverBuffer& buffer, const std::string& codeSet = {});

// After a call of the library function `function`: true when it wrote none of `buffers` past
// its end; otherwise false after one line in `log` naming the function (its outputs are not to be
// used and the operation counts as failed).
bool BuffersIntact(const char* function, std::initializer_list<const TDriverBuffer*> buffers,
                   const TLogFile* log);
