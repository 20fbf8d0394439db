/*
 * Converts between UTF-8, UTF-16 code units and UTF-16LE bytes. The byte functions only split or
 * join units and leave the characters to FromUtf8 and ToUtf8, which in turn rely on the utf8
 * codec. Malformed input never fails; it becomes U+FFFD.
 */
#include "text/Utf16.h"

#include "text/Utf8.h"

namespace utf16 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHigh(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLow(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::u16string FromUtf8(std::string_view text) {
  std::u16string units;
  units.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t cp;
    if (!utf8::NextCodePoint(text, pos, cp)) {
      cp = kReplacement;
      // NextCodePoint leaves `pos` alone on failure, so this step is what ends the loop. A cut-off
      // E2 82 gives two U+FFFD here, where utf8::Repair gives one.
      ++pos;
    }
    if (cp >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600: the top bits 0x3D give D83D, the low ten bits 0x200 give
      // DE00.
      units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(cp));
    }
  }
  return units;
}

std::string ToUtf8(std::u16string_view units) {
  std::u32string points;
  points.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    const char32_t unit = units[i];
    if (IsHigh(unit) && i + 1 < units.size() && IsLow(units[i + 1])) {
      points.push_back(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      points.push_back(IsHigh(unit) || IsLow(unit) ? kReplacement : unit);
    }
  }
  return utf8::Encode(points);
}

std::string LittleEndianToUtf8(std::string_view bytes) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  // A byte order mark is not removed: FF FE becomes U+FEFF in the text.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  std::string text = ToUtf8(units);
  if (bytes.size() % 2 != 0) text += "\xEF\xBF\xBD";
  return text;
}

std::string Utf8ToLittleEndian(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (const char16_t unit : FromUtf8(text)) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>((unit >> 8) & 0xFF));
  }
  return bytes;
}

}  // namespace utf16
