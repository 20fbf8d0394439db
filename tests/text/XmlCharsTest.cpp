/*
 * Checks which characters may stand in XML text and how ToXmlText makes any bytes fit. It has to
 * handle two kinds of trouble: bytes that are not UTF-8, and well-formed characters that XML 1.0
 * forbids.
 */
#include "text/XmlChars.h"

#include <gtest/gtest.h>

namespace {

const std::string r = "\xEF\xBF\xBD";  // U+FFFD

// What an answer may carry, and what it carries in place of the rest.
TEST(XmlCharsTest, ForbiddenCharactersAndInvalidBytesBecomeReplacementCharacters) {
  // A forbidden character gives one replacement whatever its length: U+FFFE is three bytes and
  // becomes one U+FFFD. The surrogate bytes ED B0 80 are no character at all, so each byte gives
  // its own.
  const struct {
    const char* name;
    std::string bytes, text;
  } cases[] = {
      {"empty", "", ""},
      {"markup and Chinese stay", "<a>\xE5\xBC\xA0&amp;</a>", "<a>\xE5\xBC\xA0&amp;</a>"},
      {"tab, line feed, carriage return stay", "a\tb\nc\rd", "a\tb\nc\rd"},
      {"C0 controls", std::string("a\x01") + '\0' + "\x08\x0B\x0C\x1B\x1F" + "b",
       "a" + r + r + r + r + r + r + r + "b"},
      {"DEL and C1 controls stay", "\x7F\xC2\x80\xC2\x9F", "\x7F\xC2\x80\xC2\x9F"},
      {"U+FFFE and U+FFFF", "\xEF\xBF\xBE\xEF\xBF\xBF", r + r},
      {"U+FFFD and U+E000 stay", "\xEF\xBF\xBD\xEE\x80\x80", "\xEF\xBF\xBD\xEE\x80\x80"},
      {"U+D7FF and U+10FFFF stay", "\xED\x9F\xBF\xF4\x8F\xBF\xBF", "\xED\x9F\xBF\xF4\x8F\xBF\xBF"},
      {"lone surrogate bytes", "x\xED\xB0\x80y", "x" + r + r + r + "y"},
      {"cut Chinese character", "\xE5\xBC\xA0\xE4\xB8", "\xE5\xBC\xA0" + r},
      {"GBK bytes", "\xD5\xC5", r + r},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = xmlchars::ToXmlText(c.bytes);
    EXPECT_EQ(text, c.text);
    EXPECT_TRUE(xmlchars::IsXmlText(text));
    // Text that is already allowed must come back unchanged, and anything else must be changed.
    EXPECT_EQ(xmlchars::IsXmlText(c.bytes), c.bytes == c.text);
  }
}

TEST(XmlCharsTest, CharacterRangesOfXml10) {
  // The values sit on both sides of each border, such as D7FF and D800, or 10FFFF and 110000.
  for (char32_t cp : {0x9u, 0xAu, 0xDu, 0x20u, 0xD7FFu, 0xE000u, 0xFFFDu, 0x10000u, 0x10FFFFu})
    EXPECT_TRUE(xmlchars::IsXmlChar(cp)) << std::hex << static_cast<uint32_t>(cp);
  for (char32_t cp :
       {0x0u, 0x8u, 0xBu, 0xCu, 0xEu, 0x1Fu, 0xD800u, 0xDFFFu, 0xFFFEu, 0xFFFFu, 0x110000u})
    EXPECT_FALSE(xmlchars::IsXmlChar(cp)) << std::hex << static_cast<uint32_t>(cp);
}

}  // namespace
