#include "text/Utf16.h"

#include <gtest/gtest.h>

namespace {

struct Utf16Case {
  const char* name;
  std::string littleEndian;
  std::string utf8;
};

TEST(Utf16, LittleEndianBytesDecodeToUtf8) {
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

}  // namespace
