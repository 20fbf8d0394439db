#include "text/XmlChars.h"

#include "text/Utf8.h"

namespace xmlchars {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

bool IsXmlChar(char32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

bool IsXmlText(std::string_view bytes) {
  size_t pos = 0;
  char32_t cp;
  while (pos < bytes.size())
    if (!utf8::NextCodePoint(bytes, pos, cp) || !IsXmlChar(cp)) return false;
  return true;
}

std::string ToXmlText(std::string_view bytes) {
  if (IsXmlText(bytes)) return std::string(bytes);
  const std::string repaired = utf8::Repair(bytes);
  const std::string_view text = repaired;
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  char32_t cp;
  while (pos < text.size()) {
    const size_t start = pos;
    const bool character = utf8::NextCodePoint(text, pos, cp);  // repaired: always true
    if (!character) ++pos;
    if (character && IsXmlChar(cp))
      out.append(text.substr(start, pos - start));
    else
      out.append(kReplacement);
  }
  return out;
}

}  // namespace xmlchars
