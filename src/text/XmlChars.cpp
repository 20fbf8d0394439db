/*
 * Decodes bytes one code point at a time and tests each against the XML 1.0 ranges; text that
 * passes is copied unchanged, the rest goes through the UTF-8 repair with the same test.
 */
#include "text/XmlChars.h"

#include "text/Utf8.h"

namespace xmlchars {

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
  return IsXmlText(bytes) ? std::string(bytes) : utf8::Repair(bytes, IsXmlChar);
}

}  // namespace xmlchars

std::string EscapeXml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  // Every byte of a multi-byte UTF-8 sequence is 0x80 or above, so none can match these ASCII
  // cases.
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}
