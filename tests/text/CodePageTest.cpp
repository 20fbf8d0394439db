#include "text/CodePage.h"

#include <gtest/gtest.h>

namespace {

const std::string kChineseUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文
const std::string kChineseGbk = "\xD6\xD0\xCE\xC4";

class CodePageTest : public ::testing::Test {
 protected:
  void TearDown() override { codepage::SetSystemCodeSet("UTF-8"); }
};

TEST_F(CodePageTest, ConvertsBetweenUtf8AndGbk) {
  EXPECT_EQ(codepage::Convert(kChineseUtf8, "UTF-8", "GBK"), kChineseGbk);
  EXPECT_EQ(codepage::Convert(kChineseGbk, "GBK", "UTF-8"), kChineseUtf8);
}

TEST_F(CodePageTest, SystemCodeSetDecidesTheNarrowForm) {
  codepage::SetSystemCodeSet("GBK");
  EXPECT_EQ(codepage::ToSystem("ab" + kChineseUtf8), "ab" + kChineseGbk);
  EXPECT_EQ(codepage::FromSystem(kChineseGbk + "cd"), kChineseUtf8 + "cd");
  codepage::SetSystemCodeSet("UTF-8");
  EXPECT_EQ(codepage::ToSystem(kChineseUtf8), kChineseUtf8);
  EXPECT_EQ(codepage::FromSystem(kChineseUtf8), kChineseUtf8);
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

TEST_F(CodePageTest, PlainLocaleCountsAsUtf8) {
  EXPECT_EQ(codepage::CodeSetOfLocale("C"), "UTF-8");
  EXPECT_EQ(codepage::CodeSetOfLocale("POSIX"), "UTF-8");
}

}  // namespace
