// UTF-16 little-endian text (a file that Windows editors save as "Unicode") to and from the
// program's UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace utf16 {

// UTF-8 text of UTF-16LE bytes; an unpaired surrogate or an odd last byte becomes U+FFFD.
std::string LittleEndianToUtf8(std::string_view bytes);
// UTF-16LE bytes of UTF-8 text; each byte that starts no well-formed character becomes U+FFFD.
std::string Utf8ToLittleEndian(std::string_view text);

}  // namespace utf16
