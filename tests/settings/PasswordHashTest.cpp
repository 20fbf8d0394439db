/*
 * Checks the two forms a stored password can take: an Argon2id string made by HashPassword, or
 * clear text. PasswordMatches has to tell them apart by itself, so IsPasswordHash decides how an
 * entry is compared, and the tests cover both sides of that line.
 */
#include "settings/PasswordHash.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PasswordHashTest, HashMatchesOnlyTheExactText) {
  const std::string hash = HashPassword("mizdex");
  EXPECT_TRUE(hash.starts_with("$argon2id$"));
  EXPECT_TRUE(IsPasswordHash(hash));
  EXPECT_EQ(hash.find("mizdex"), std::string::npos);
  EXPECT_TRUE(PasswordMatches(hash, "mizdex"));
  // Case, length and blanks at either end all count; nothing is trimmed or folded before hashing.
  for (const char* wrong : {"MIZDEX", "Mizdex", "mizde", "mizdexx", " mizdex", "mizdex ", ""})
    EXPECT_FALSE(PasswordMatches(hash, wrong)) << "'" << wrong << "'";
}

TEST(PasswordHashTest, EachHashHasItsOwnSalt) {
  const std::string a = HashPassword("same text");
  const std::string b = HashPassword("same text");
  // The salt makes equal texts hash differently, so a password is checked through PasswordMatches,
  // not by hashing again and comparing strings.
  EXPECT_NE(a, b);
  EXPECT_TRUE(PasswordMatches(a, "same text"));
  EXPECT_TRUE(PasswordMatches(b, "same text"));
}

TEST(PasswordHashTest, EmptyAndChinesePasswordsHash) {
  const std::string empty = HashPassword("");
  // An empty password that was hashed does match an empty entry, unlike an empty stored text.
  EXPECT_TRUE(PasswordMatches(empty, ""));
  EXPECT_FALSE(PasswordMatches(empty, " "));
  const std::string chinese = HashPassword("管理员密码");
  EXPECT_TRUE(PasswordMatches(chinese, "管理员密码"));
  EXPECT_FALSE(PasswordMatches(chinese, "管理员"));
}

TEST(PasswordHashTest, ClearStoredFormIsComparedExactly) {
  EXPECT_TRUE(PasswordMatches("mizdex", "mizdex"));
  for (const char* wrong : {"MIZDEX", "mizdex ", " mizdex", "mizde", ""})
    EXPECT_FALSE(PasswordMatches("mizdex", wrong)) << "'" << wrong << "'";
  // No password set: nothing matches, not even an empty entry.
  EXPECT_FALSE(PasswordMatches("", ""));
}

TEST(PasswordHashTest, OnlyDecodableArgon2idStringsAreHashes) {
  const std::string hash = HashPassword("x");
  EXPECT_TRUE(IsPasswordHash(hash));
  // The prefix alone is not enough. "$argon2id$" is 10 characters, so substr(10) swaps in the
  // argon2i variant and keeps the rest, and the shortened copy loses the end of its hash.
  const std::string notHashes[] = {
      "",
      "mizdex",
      "$argon2id$",
      "$argon2id$garbage",
      hash.substr(0, hash.size() - 10),
      " " + hash,
      "$argon2i$" + hash.substr(10),
      std::string(2047, 'a'),
  };
  for (const std::string& s : notHashes) {
    EXPECT_FALSE(IsPasswordHash(s)) << s;
  }
  // A text that only looks like a hash is compared as clear text.
  EXPECT_TRUE(PasswordMatches("$argon2id$garbage", "$argon2id$garbage"));
}

}  // namespace
