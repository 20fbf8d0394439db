#include "text/CodePage.h"

#include <gtest/gtest.h>

namespace {

const std::string kChineseUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文
const std::string kChineseGbk = "\xD6\xD0\xCE\xC4";

class CodePageTest : public ::testing::Test {};

TEST_F(CodePageTest, ConvertsBetweenUtf8AndGbk) {
  EXPECT_EQ(codepage::Convert(kChineseUtf8, "UTF-8", "GBK"), kChineseGbk);
  EXPECT_EQ(codepage::Convert(kChineseGbk, "GBK", "UTF-8"), kChineseUtf8);
}

TEST_F(CodePageTest, TheCodeSetDecidesTheNarrowForm) {
  EXPECT_EQ(codepage::ToCodeSet("ab" + kChineseUtf8, "GBK"), "ab" + kChineseGbk);
  EXPECT_EQ(codepage::FromCodeSet(kChineseGbk + "cd", "GBK"), kChineseUtf8 + "cd");
  EXPECT_EQ(codepage::ToCodeSet(kChineseUtf8, "UTF-8"), kChineseUtf8);
  EXPECT_EQ(codepage::FromCodeSet(kChineseUtf8, "UTF-8"), kChineseUtf8);
}

TEST_F(CodePageTest, UnconvertibleTextIsReplacedNotLost) {
  // A character GBK can't hold becomes '?'; the text around it survives.
  EXPECT_EQ(codepage::Convert("a\xF0\x9F\x98\x80"
                              "b",
                              "UTF-8", "ISO-8859-1"),
            "a?b");
  // A byte that is no GBK character becomes U+FFFD.
  EXPECT_EQ(codepage::Convert("a\xFF"
                              "b",
                              "GBK", "UTF-8"),
            "a\xEF\xBF\xBD"
            "b");
}

// A library's text is well-formed UTF-8 inside the program whatever bytes it held: bytes that
// are no character, and a character cut off by the end of its buffer, become U+FFFD. Controls
// are characters and stay.
TEST_F(CodePageTest, FromSystemGivesWellFormedTextInEveryCodeSet) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    const char* codeSet;
    std::string bytes, text;
  } cases[] = {
      {"UTF-8", kChineseUtf8, kChineseUtf8},
      {"UTF-8",
       "a\xFF"
       "b",
       "a" + r + "b"},
      {"UTF-8", kChineseGbk, r + r + r + r},
      {"UTF-8", kChineseUtf8.substr(0, 5), kChineseUtf8.substr(0, 3) + r},
      {"UTF-8", "a\x01\x1B[2Jb", "a\x01\x1B[2Jb"},
      {"GBK", kChineseGbk, kChineseUtf8},
      {"GBK", kChineseGbk.substr(0, 3), kChineseUtf8.substr(0, 3) + r},
      {"GBK",
       "a\xFF"
       "b",
       "a" + r + "b"},
      {"GBK",
       "a\x01\x1B"
       "b",
       "a\x01\x1B"
       "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.codeSet) + " " + c.text);
    EXPECT_EQ(codepage::FromCodeSet(c.bytes, c.codeSet), c.text);
  }
  // Between two code sets the same holds for a UTF-8 source, with nothing after a bad byte lost.
  EXPECT_EQ(codepage::Convert("\xE4"
                              "A" +
                                  kChineseUtf8,
                              "UTF-8", "GBK"),
            "?A" + kChineseGbk);
}

TEST_F(CodePageTest, PlainLocaleCountsAsUtf8) {
  EXPECT_EQ(codepage::CodeSetOfLocale("C"), "UTF-8");
  EXPECT_EQ(codepage::CodeSetOfLocale("POSIX"), "UTF-8");
}

}  // namespace
