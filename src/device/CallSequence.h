// Two calls of a driver library that a driver makes one right after the other, with no
// decision between them but the status the first returned: after First returned a status s
// with (s & Mask) == Value, the driver calls Then, which takes no inputs. A library in a
// driver host makes such a pair in one round trip; in the server nothing changes.
#pragma once

#include <cstdint>

struct TCallSequence {
  const char* First;
  const char* Then;
  std::uint32_t Mask;
  std::int32_t Value;
};
