// Strict UTF-8 checking and the code point codec used for request texts.
#pragma once

#include <string>
#include <string_view>

namespace utf8 {

// True when the bytes are well-formed UTF-8: no stray continuation byte, no overlong form,
// no surrogate, nothing above U+10FFFF, no sequence cut off by the end.
bool IsValid(std::string_view bytes);
// Reads the code point at `pos` and moves `pos` past it; false, with `pos` unchanged, when
// the bytes there are no well-formed character.
bool NextCodePoint(std::string_view bytes, size_t& pos, char32_t& cp);
// The bytes as well-formed UTF-8: each run of bytes that is no character (the longest start
// of a sequence that could still have become one, else one byte) becomes one U+FFFD, so a
// character cut off by the end becomes one U+FFFD; so does each character `keep` refuses,
// when given.
std::string Repair(std::string_view bytes, bool (*keep)(char32_t) = nullptr);
// The request text of received bytes: the bytes themselves when valid, else the empty text.
std::string DecodeRequest(std::string_view bytes);
// Code points of valid UTF-8 (invalid input gives the empty result).
std::u32string Decode(std::string_view bytes);
// UTF-8 bytes of code points.
std::string Encode(std::u32string_view text);

}  // namespace utf8
