#include "driver/DriverBuffer.h"

#include <cstring>

#include "text/CodePage.h"

std::string BufferText(const TDriverBuffer& buffer) {
  return codepage::FromSystem(
      std::string_view(buffer.data(), strnlen(buffer.data(), buffer.size())));
}
