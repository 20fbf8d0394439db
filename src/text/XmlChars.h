// The characters an XML 1.0 document may hold, and texts made of nothing else: what every
// answer on the wire is made of, whatever a driver library handed back.
#pragma once

#include <string>
#include <string_view>

namespace xmlchars {

// True for a character XML 1.0 allows: tab, line feed, carriage return, U+0020 to U+D7FF,
// U+E000 to U+FFFD and U+10000 to U+10FFFF (no other C0 control, no surrogate, no U+FFFE or
// U+FFFF).
bool IsXmlChar(char32_t cp);
// True when the bytes are well-formed UTF-8 holding only characters XML 1.0 allows.
bool IsXmlText(std::string_view bytes);
// The bytes as well-formed UTF-8 of XML 1.0 characters: every run of bytes that is no
// character, and every character XML 1.0 forbids, becomes U+FFFD; the rest stays as it is.
std::string ToXmlText(std::string_view bytes);

}  // namespace xmlchars

// A text made safe to stand inside an element: "&", "<" and ">" become references; any other
// byte goes out as it is.
std::string EscapeXml(std::string_view text);
