/*
 * Checks the strict and the forgiving way of taking UTF-8. IsValid, DecodeRequest and Decode
 * accept or refuse a text as a whole, while Repair keeps what is good and replaces the rest. The
 * two sides are tied together by requiring that whatever Repair returns passes IsValid.
 */
#include "text/Utf8.h"

#include <gtest/gtest.h>

namespace {

struct Utf8Case {
  const char* name;
  std::string bytes;
  bool valid;
};

TEST(Utf8Test, AcceptsWellFormedAndRefusesEveryMalformedSequence) {
  // The refused sequences include ones that look complete: C0 AF would be '/' in two bytes, ED A0
  // 80 the surrogate U+D800, and F4 90 80 80 would be U+110000, one past the last code point.
  const Utf8Case cases[] = {
      {"empty", "", true},
      {"ascii", "<a type=\"ReadCard\"/>", true},
      {"two-byte", "\xC3\xA9", true},
      {"three-byte Chinese", "\xE4\xB8\xAD\xE6\x96\x87", true},
      {"four-byte", "\xF0\x9F\x98\x80", true},
      {"GBK bytes D6 D0", "<a>\xD6\xD0</a>", false},
      {"stray continuation", "a\x80", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three-byte", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
      {"cut off at the end", "ab\xE4\xB8", false},
      {"lead byte FF", "\xFF", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8::IsValid(c.bytes), c.valid) << c.name;
    // A refused text comes back empty, which can't be told from an empty request by the result
    // alone.
    EXPECT_EQ(utf8::DecodeRequest(c.bytes), c.valid ? c.bytes : "") << c.name;
  }
}

// Each run of bytes that is no character becomes one U+FFFD, and nothing around it is lost:
// the longest start of a sequence that could still have become a character is one run.
TEST(Utf8Test, RepairReplacesEachInvalidRunWithOneReplacementCharacter) {
  const std::string r = "\xEF\xBF\xBD";
  // F0 9F 98 lacks only its last byte, so it is one run and gives one replacement. In E0 80 AF the
  // 80 may not follow E0, so the run ends after the first byte, and the two left over are strays:
  // three replacements.
  const struct {
    const char* name;
    std::string bytes, repaired;
  } cases[] = {
      {"valid text stays", "a\xE4\xB8\xAD\xF0\x9F\x98\x80\x01",
       "a\xE4\xB8\xAD\xF0\x9F\x98\x80\x01"},
      {"Chinese cut after one byte", "ab\xE4", "ab" + r},
      {"Chinese cut after two bytes", "ab\xE4\xB8", "ab" + r},
      {"cut four-byte character", "\xF0\x9F\x98", r},
      {"cut character in the middle", "\xE4\xB8x\xE4\xB8\xAD", r + "x\xE4\xB8\xAD"},
      {"GBK bytes", "<\xD6\xD0>", "<" + r + r + ">"},
      {"stray continuations", "\x80\xBF", r + r},
      {"overlong lead", "\xC0\xAF", r + r},
      {"overlong three-byte", "\xE0\x80\xAF", r + r + r},
      {"surrogate", "\xED\xA0\x80", r + r + r},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"lead byte FF",
       "a\xFF"
       "b",
       "a" + r + "b"},
      {"lead before ASCII",
       "\xE4"
       "A",
       r + "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string repaired = utf8::Repair(c.bytes);
    EXPECT_EQ(repaired, c.repaired);
    EXPECT_TRUE(utf8::IsValid(repaired));
  }
}

TEST(Utf8Test, DecodeAndEncodeRoundTrip) {
  // One character each of one, two, three and four bytes in UTF-8.
  const std::u32string text = U"A\u00e9\u4e2d\U0001F600";
  EXPECT_EQ(utf8::Decode(utf8::Encode(text)), text);
  EXPECT_EQ(utf8::Encode(U"\u4e2d"), "\xE4\xB8\xAD");
  EXPECT_TRUE(utf8::Decode("\xD6\xD0").empty());
}

}  // namespace
