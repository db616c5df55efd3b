/*
 * Checks that cached tokens are served again without weakening verification. Tests sign their own
 * tokens, pass them to a cache with an explicit time, and compare the claims, the error or the
 * cache size. Within one test the calls build on each other, since an earlier verify fills the
 * cache that later ones meet. Whether an entry was reused is seen from the pointer to its claims.
 */
#include <gtest/gtest.h>

#include "auth/jwt.hpp"
#include "auth/token_cache.hpp"

using namespace kelvoria::gateway;

using auth::JwtError;

namespace {
const std::string kSecret = "a-test-secret-that-is-long-enough-0123456789";
// Time is an argument to verify, so expiry can be tested at exact seconds without waiting.
constexpr std::int64_t kNow = 1'700'000'000;

std::string token_for(const std::string& sub, std::int64_t exp) {
  return auth::sign_hs256({{"sub", sub}, {"role", "authenticated"}, {"exp", exp}}, kSecret);
}
}  // namespace

TEST(TokenCache, VerifiesOnceThenServesTheSameClaims) {
  auth::TokenCache cache;
  auto token = token_for("u1", kNow + 60);
  auto first = cache.verify(token, kSecret, kNow);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ((*first)->claims["sub"], "u1");
  EXPECT_EQ(nlohmann::json::parse((*first)->claims_text), (*first)->claims);
  auto again = cache.verify(token, kSecret, kNow + 1);
  ASSERT_TRUE(again.ok());
  // Equal pointers show that the second call returned the stored object; equal claims alone could
  // come from a new verification.
  EXPECT_EQ(again->get(), first->get());
}

TEST(TokenCache, NearCopiesOfACachedTokenAreVerifiedInFull) {
  auth::TokenCache cache;
  auto genuine = token_for("u1", kNow + 60);
  // The genuine token must be cached first, so that the altered copies meet an entry they could be
  // mistaken for.
  ASSERT_TRUE(cache.verify(genuine, kSecret, kNow).ok());

  auto other = token_for("u2", kNow + 60);
  std::string last_changed = genuine;
  // Picks a letter that differs from the present one, so the copy is never equal to the original.
  last_changed.back() = last_changed.back() == 'A' ? 'B' : 'A';
  std::string payload_changed = genuine;
  size_t dot = genuine.find('.');
  // The first dot ends the header, so this alters the second character of the payload and leaves
  // the signature as it was.
  payload_changed[dot + 2] = payload_changed[dot + 2] == 'A' ? 'B' : 'A';
  struct Case {
    const char* name;
    std::string token;
    JwtError expected;
  } cases[] = {
      {"same prefix, last signature character changed", last_changed, JwtError::bad_signature},
      {"another token's signature", genuine.substr(0, genuine.rfind('.')) + other.substr(other.rfind('.')),
       JwtError::bad_signature},
      {"header and payload alone", genuine.substr(0, genuine.rfind('.') + 1), JwtError::bad_signature},
      {"payload changed, same signature", payload_changed, JwtError::bad_signature},
      {"one character more", genuine + "A", JwtError::bad_signature},
  };
  for (const auto& c : cases) {
    for (int round = 0; round < 2; ++round) {  // a failure is not remembered either
      auto r = cache.verify(c.token, kSecret, kNow);
      ASSERT_FALSE(r.ok()) << c.name;
      EXPECT_EQ(r.error(), c.expected) << c.name;
    }
  }
  // The failed tokens left no entries, and the genuine one was not pushed out.
  EXPECT_EQ(cache.size(), 1u);
}

TEST(TokenCache, RefusesACachedTokenOnceItExpires) {
  auth::TokenCache cache;
  auto token = token_for("u1", kNow + 10);
  ASSERT_TRUE(cache.verify(token, kSecret, kNow).ok());
  EXPECT_TRUE(cache.verify(token, kSecret, kNow + 9).ok());
  // Expiry is checked on cached tokens as well, and exp itself is already too late: kNow + 9
  // passes, kNow + 10 does not.
  for (std::int64_t at : {kNow + 10, kNow + 11, kNow + 3600}) {
    auto r = cache.verify(token, kSecret, at);
    ASSERT_FALSE(r.ok()) << at;
    EXPECT_EQ(r.error(), JwtError::expired) << at;
  }
}

TEST(TokenCache, StaysWithinItsCapacity) {
  auth::TokenCache cache(3);
  // Expired entries go first: the live one stays cached.
  auto live = token_for("live", kNow + 3600);
  auto shared_live = cache.verify(live, kSecret, kNow);
  ASSERT_TRUE(shared_live.ok());
  ASSERT_TRUE(cache.verify(token_for("short1", kNow + 5), kSecret, kNow).ok());
  ASSERT_TRUE(cache.verify(token_for("short2", kNow + 5), kSecret, kNow).ok());
  // The cache is full with live, short1 and short2. At kNow + 10 both short tokens are past kNow +
  // 5, so storing this one clears them and leaves two entries.
  ASSERT_TRUE(cache.verify(token_for("later", kNow + 3600), kSecret, kNow + 10).ok());
  EXPECT_EQ(cache.size(), 2u);
  auto hit = cache.verify(live, kSecret, kNow + 10);
  ASSERT_TRUE(hit.ok());
  // The same pointer as before shows that live was kept, not dropped and verified again.
  EXPECT_EQ(hit->get(), shared_live->get());

  // Many live tokens: never more than the capacity, and each still verifies.
  for (int i = 0; i < 20; ++i) {
    auto token = token_for("user" + std::to_string(i), kNow + 3600);
    auto r = cache.verify(token, kSecret, kNow + 10);
    ASSERT_TRUE(r.ok()) << i;
    EXPECT_EQ((*r)->claims["sub"], "user" + std::to_string(i));
    // Checked after each insertion, so even a brief excess between calls would be noticed.
    EXPECT_LE(cache.size(), 3u);
  }
}
