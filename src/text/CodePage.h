// Conversion between UTF-8 (the program's inner text form) and the system's narrow code
// page (the encoder library, the INI file, the log). On POSIX the locale's code set decides;
// a plain C or POSIX locale counts as UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace codepage {

// The iconv name of the system's narrow code set ("UTF-8", "GBK", ...), read once from the
// locale and never changed.
const std::string& SystemCodeSet();
// The code set of a named locale ("" for the user's); a C or POSIX locale gives "UTF-8".
std::string CodeSetOfLocale(const char* localeName);

// UTF-8 text to the system code page; characters it can't hold become '?'.
std::string ToSystem(std::string_view utf8);
// System code page bytes to UTF-8; bytes that are no character become U+FFFD.
std::string FromSystem(std::string_view narrow);
// Between two named code sets, with the same replacement rules.
std::string Convert(std::string_view text, const std::string& from, const std::string& to);

// Between two named code sets exactly: empty when the text holds bytes that are no character
// in `from`, or a character `to` can't hold (nothing is replaced).
std::optional<std::string> ConvertExact(std::string_view text, const std::string& from,
                                        const std::string& to);

// The offset of the first byte of `text` that is no character in the code set `from` (a
// byte sequence it does not define, or one cut off by the end); empty when it is all text.
std::optional<std::size_t> FirstInvalidByte(std::string_view text, const std::string& from);

// Whether texts can be converted to and from the named code set.
bool KnownCodeSet(const std::string& codeSet);

// UTF-8 text to the code set `codeSet` ("GBK"); empty: the system code page.
inline std::string ToCodeSet(std::string_view utf8, const std::string& codeSet) {
  return codeSet.empty() ? ToSystem(utf8) : Convert(utf8, "UTF-8", codeSet);
}
// Bytes in the code set `codeSet` to UTF-8; empty: the system code page.
inline std::string FromCodeSet(std::string_view narrow, const std::string& codeSet) {
  return codeSet.empty() ? FromSystem(narrow) : Convert(narrow, codeSet, "UTF-8");
}

}  // namespace codepage
