#include "device/DriverBuffer.h"

#include <cstring>

#include "log/LogFileUnit.h"
#include "text/CodePage.h"

namespace {

// The guard's byte at `index` past the end: never 0, so that a text's terminating NUL written
// just past the end shows too, and varying, so that a run of one repeated byte does.
char GuardByte(std::size_t index) {
  return static_cast<char>(0x80 | ((index * 37 + 0x5A) & 0x7F));
}

}  // namespace

TDriverBuffer::TDriverBuffer() {
  std::memset(Bytes_.data(), 0, DriverBufferSize);
  for (std::size_t i = 0; i < DriverBufferGuard; ++i) Bytes_[DriverBufferSize + i] = GuardByte(i);
}

bool TDriverBuffer::Intact() const {
  for (std::size_t i = 0; i < DriverBufferGuard; ++i)
    if (Bytes_[DriverBufferSize + i] != GuardByte(i)) return false;
  return true;
}

std::string BufferText(const TDriverBuffer& buffer, const std::string& codeSet) {
  return codepage::FromCodeSet(
      std::string_view(buffer.data(), strnlen(buffer.data(), DriverBufferSize)), codeSet);
}

bool BuffersIntact(const char* function, std::initializer_list<const TDriverBuffer*> buffers,
                   const TLogFile* log) {
  for (const TDriverBuffer* buffer : buffers) {
    if (!buffer->Intact()) {
      LogLine(log, std::string(function) + "写出超过了" + std::to_string(DriverBufferSize) +
                       "字节的输出缓冲区，本次操作按失败处理");
      return false;
    }
  }
  return true;
}
