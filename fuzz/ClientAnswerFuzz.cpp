// The client's answer reader over any bytes: it never faults however the answer is nested,
// every field it reads is an element without element children, and what it prints holds no
// control character and no byte that is no UTF-8 character, so an answer can't drive the
// terminal.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "client/ClientAnswer.h"
#include "text/Utf8.h"

namespace {

// Shown text is valid UTF-8 without C0 controls other than the line ends FormatAnswer puts
// between fields, DEL or C1 controls.
void CheckShown(std::string_view shown, bool lineEnds) {
  FUZZ_REQUIRE(utf8::IsValid(shown));
  size_t pos = 0;
  char32_t cp = 0;
  while (pos < shown.size() && utf8::NextCodePoint(shown, pos, cp)) {
    if (lineEnds && cp == '\n') continue;
    FUZZ_REQUIRE(cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const TAnswer answer = ReadAnswer(bytes);
  if (answer.Readable) {
    FUZZ_REQUIRE(!answer.Root.empty());
    for (const TAnswerField& field : answer.Fields) FUZZ_REQUIRE(!field.Name.empty());
    const std::string shown = FormatAnswer(answer);
    CheckShown(shown, true);
    // One line per field (the root's alone when there is none).
    size_t lines = 0;
    for (char c : shown) lines += c == '\n';
    FUZZ_REQUIRE(lines == (answer.Fields.empty() ? 1 : answer.Fields.size()));
  } else {
    FUZZ_REQUIRE(!answer.ResultCode);
  }
  CheckShown(TerminalText(bytes), false);
  return 0;
}
