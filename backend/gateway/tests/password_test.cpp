/*
 * Checks that password hashing and verification agree, that salts differ, and that input bcrypt
 * would cut short is refused. Cost 4, the lowest bcrypt takes, keeps the tests fast.
 */
#include <gtest/gtest.h>

#include "crypto/password.hpp"

using namespace kelvoria::gateway;

using namespace kelvoria::gateway::crypto;

TEST(Password, HashVerifiesOnlyTheSamePassword) {
  auto h = hash_password("correct horse", 4);
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(h->rfind("$2b$04$", 0), 0u);
  EXPECT_TRUE(verify_password("correct horse", *h));
  for (const char* wrong : {"correct hors", "correct horse ", "Correct horse", ""})
    EXPECT_FALSE(verify_password(wrong, *h)) << wrong;
}

TEST(Password, SaltsDiffer) {
  auto a = hash_password("same", 4), b = hash_password("same", 4);
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
}

TEST(Password, RefusesWhatBcryptWouldTruncate) {
  std::string long_pw(73, 'a');
  EXPECT_FALSE(hash_password(long_pw, 4).has_value());
  // The explicit length keeps the NUL inside the string. Bcrypt reads a C string, so "ab" alone
  // would otherwise match.
  EXPECT_FALSE(hash_password(std::string("ab\0cd", 5), 4).has_value());
  auto h = hash_password(std::string(72, 'a'), 4);
  ASSERT_TRUE(h.has_value());
  // 72 + 1 bytes would verify against a 72-byte prefix if we let it through.
  EXPECT_FALSE(verify_password(long_pw, *h));
}

// A malformed stored hash must count as a mismatch, even when its text equals the password.
TEST(Password, GarbageHashesNeverVerify) {
  for (const char* hash : {"", "*0", "plaintext", "$1$abc$def", "$2b$04$short", "$2b$"})
    EXPECT_FALSE(verify_password("plaintext", hash)) << hash;
}
