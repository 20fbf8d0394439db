/*
 * Checks UTF-16 conversion in two shapes: little-endian bytes held in a std::string, and code
 * units in a std::u16string. Well-formed text must convert both ways. Malformed input must still
 * give a result, with U+FFFD in place of what can't be converted, so those cases are checked in
 * one direction only.
 */
#include "text/Utf16.h"

#include <gtest/gtest.h>

namespace {

struct Utf16Case {
  const char* name;
  // Texts holding zero bytes are built with an explicit length, as a plain literal would end at
  // the first zero.
  std::string littleEndian;
  std::string utf8;
};

TEST(Utf16, LittleEndianBytesDecodeToUtf8) {
  // Low byte first: 2D 4E is U+4E2D. The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
  // U+1F600. A lone surrogate or an odd last byte becomes one U+FFFD, and the letter after a lone
  // surrogate is kept.
  const Utf16Case cases[] = {
      {"empty", "", ""},
      {"ascii and line end", std::string("A\0\r\0\n\0", 6), "A\r\n"},
      {"Chinese", "\x2D\x4E\x87\x65", "中文"},
      {"surrogate pair", std::string("\x3D\xD8\x00\xDE", 4), "\xF0\x9F\x98\x80"},
      {"lone high surrogate",
       std::string("\x3D\xD8"
                   "A\0",
                   4),
       "\xEF\xBF\xBD"
       "A"},
      {"lone low surrogate", std::string("\x00\xDE", 2), "\xEF\xBF\xBD"},
      {"high surrogate at the end", "\x3D\xD8", "\xEF\xBF\xBD"},
      {"odd last byte", std::string("A\0B", 3), "A\xEF\xBF\xBD"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(utf16::LittleEndianToUtf8(c.littleEndian), c.utf8) << c.name;
}

TEST(Utf16, Utf8EncodesToLittleEndianBytes) {
  // The malformed byte FF becomes U+FFFD, stored low byte first as FD FF.
  const Utf16Case cases[] = {
      {"ascii and line end", std::string("A\0\r\0\n\0", 6), "A\r\n"},
      {"Chinese", "\x2D\x4E\x87\x65", "中文"},
      {"beyond the basic plane", std::string("\x3D\xD8\x00\xDE", 4), "\xF0\x9F\x98\x80"},
      {"malformed byte",
       std::string("\xFD\xFF"
                   "A\0",
                   4),
       "\xFF"
       "A"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(utf16::Utf8ToLittleEndian(c.utf8), c.littleEndian) << c.name;
}

// Code units, as the system's wide strings hold them on Windows (paths, command lines, the
// loader's messages).
struct UnitsCase {
  const char* name;
  std::string utf8;
  std::u16string units;
};

TEST(Utf16, WellFormedTextConvertsBothWays) {
  const UnitsCase cases[] = {
      {"empty", "", u""},
      {"ascii", "C:\\Hotel\\NewICdll.dll", u"C:\\Hotel\\NewICdll.dll"},
      {"Chinese", "编码器库", u"编码器库"},
      {"surrogate pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
      {"largest code point", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf16::FromUtf8(c.utf8), c.units);
    EXPECT_EQ(utf16::ToUtf8(c.units), c.utf8);
  }
}

TEST(Utf16, MalformedUtf8BecomesOneReplacementPerByte) {
  // Counted by byte: the cut-off E4 B8 gives two replacements here, where utf8::Repair gives one
  // for the same bytes.
  const UnitsCase cases[] = {
      {"stray byte",
       "\xFF"
       "A",
       u"\xFFFD"
       u"A"},
      {"character cut off by the end", "A\xE4\xB8", u"A\xFFFD\xFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},
      {"overlong slash", "\xC0\xAF", u"\xFFFD\xFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf16::FromUtf8(c.utf8), c.units);
  }
}

TEST(Utf16, UnpairedSurrogatesBecomeReplacements) {
  // In the wrong order, DE00 before D83D, neither unit finds its partner, so two replacements come
  // out.
  const UnitsCase cases[] = {
      {"high surrogate at the end", "A\xEF\xBF\xBD", u"A\xD83D"},
      {"high surrogate before a letter",
       "\xEF\xBF\xBD"
       "A",
       u"\xD83D"
       u"A"},
      {"lone low surrogate", "\xEF\xBF\xBD", u"\xDE00"},
      {"pair in the wrong order", "\xEF\xBF\xBD\xEF\xBF\xBD", u"\xDE00\xD83D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf16::ToUtf8(c.units), c.utf8);
  }
}

}  // namespace
