// UTF-16 to and from the program's UTF-8: code units (the system's wide strings on Windows)
// and little-endian bytes (a file that Windows editors save as "Unicode").
#pragma once

#include <string>
#include <string_view>

namespace utf16 {

// UTF-16 code units of UTF-8 text; each byte that starts no well-formed character becomes
// U+FFFD.
std::u16string FromUtf8(std::string_view text);
// UTF-8 text of UTF-16 code units; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view units);

// UTF-8 text of UTF-16LE bytes; an unpaired surrogate or an odd last byte becomes U+FFFD.
std::string LittleEndianToUtf8(std::string_view bytes);
// UTF-16LE bytes of UTF-8 text; each byte that starts no well-formed character becomes U+FFFD.
std::string Utf8ToLittleEndian(std::string_view text);

#ifdef _WIN32
// The same for the system's wide strings, which hold UTF-16 there: a path or a message of the
// system's wide functions.
inline std::wstring WideFromUtf8(std::string_view text) {
  const std::u16string units = FromUtf8(text);
  return std::wstring(units.begin(), units.end());
}
inline std::string Utf8FromWide(std::wstring_view wide) {
  return ToUtf8(std::u16string(wide.begin(), wide.end()));
}
#endif

}  // namespace utf16
