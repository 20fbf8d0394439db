/*
 * Checks, mends, decodes and encodes UTF-8. NextCodePoint holds the rules for a well-formed
 * character, and IsValid, Decode and Repair walk the bytes with it, differing in what they do when
 * it fails: answer false, drop the whole result, or put in U+FFFD and go on. Encode is the way
 * back from code points.
 */
#include "text/Utf8.h"

namespace utf8 {

bool NextCodePoint(std::string_view bytes, size_t& pos, char32_t& cp) {
  // `pos` must be below the size, as this byte is read unchecked. `cp` may hold a partial value
  // after false, so callers must not use it then.
  const auto b0 = static_cast<unsigned char>(bytes[pos]);
  int extra;
  char32_t min;
  if (b0 < 0x80) {
    cp = b0;
    ++pos;
    return true;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    return false;  // continuation byte, C0/C1 overlong lead, or beyond U+10FFFF
  }
  if (pos + extra >= bytes.size()) return false;  // cut off by the end
  for (int i = 1; i <= extra; ++i) {
    const auto b = static_cast<unsigned char>(bytes[pos + i]);
    if ((b & 0xC0) != 0x80) return false;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
    // sign.
    cp = (cp << 6) | (b & 0x3F);
  }
  // Refuses what the lead byte alone can't rule out: E0 80 80 falls below `min`, ED A0 80 is the
  // surrogate D800, and F4 90 80 80 is 0x110000.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  pos += extra + 1;
  return true;
}

namespace {

// The length of the invalid run at `pos`, where NextCodePoint failed: the lead byte and the
// continuation bytes that still fit its sequence, or the one byte when it leads none.
size_t InvalidRun(std::string_view bytes, size_t pos) {
  const auto b0 = static_cast<unsigned char>(bytes[pos]);
  int extra;
  unsigned char low = 0x80, high = 0xBF;  // the range of the byte after the lead
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2;
    if (b0 == 0xE0) low = 0xA0;   // no overlong form
    if (b0 == 0xED) high = 0x9F;  // no surrogate
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3;
    if (b0 == 0xF0) low = 0x90;   // no overlong form
    if (b0 == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 1;
  }
  size_t length = 1;
  for (int i = 1; i <= extra && pos + i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[pos + i]);
    if (b < low || b > high) break;
    // Only the byte right after the lead has a narrowed range. F0 9F 98 before an 'A' is one run
    // of 3, while in ED A0 80 the A0 is out of range, so each of the three bytes is a run of its
    // own.
    low = 0x80, high = 0xBF;
    ++length;
  }
  return length;
}

}  // namespace

std::string Repair(std::string_view bytes, bool (*keep)(char32_t)) {
  std::string out;
  out.reserve(bytes.size());
  size_t pos = 0;
  char32_t cp;
  while (pos < bytes.size()) {
    const size_t start = pos;
    if (NextCodePoint(bytes, pos, cp)) {
      if (keep == nullptr || keep(cp))
        out.append(bytes.substr(start, pos - start));
      else
        out += "\xEF\xBF\xBD";
    } else {
      out += "\xEF\xBF\xBD";
      // The run is at least one byte long, so the loop always moves on, and it stops before a byte
      // that may start the next character.
      pos = start + InvalidRun(bytes, start);
    }
  }
  return out;
}

bool IsValid(std::string_view bytes) {
  size_t pos = 0;
  char32_t cp;
  while (pos < bytes.size())
    if (!NextCodePoint(bytes, pos, cp)) return false;
  return true;
}

std::string DecodeRequest(std::string_view bytes) {
  // An empty result can mean either invalid bytes or an empty request.
  return IsValid(bytes) ? std::string(bytes) : std::string();
}

std::u32string Decode(std::string_view bytes) {
  std::u32string out;
  size_t pos = 0;
  char32_t cp;
  while (pos < bytes.size()) {
    if (!NextCodePoint(bytes, pos, cp)) return {};
    out.push_back(cp);
  }
  return out;
}

std::string Encode(std::u32string_view text) {
  std::string out;
  // Code points are not checked here: a surrogate would come out as three bytes that IsValid
  // refuses, which is why utf16::ToUtf8 replaces unpaired ones first.
  for (char32_t cp : text) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace utf8
