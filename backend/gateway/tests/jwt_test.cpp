#include <gtest/gtest.h>

#include "auth/identity.hpp"
#include "auth/jwt.hpp"
#include "crypto/crypto.hpp"

using namespace kelvoria::gateway;

using auth::JwtError;
using nlohmann::json;

namespace {
const std::string kSecret = "a-test-secret-that-is-long-enough-0123456789";
constexpr std::int64_t kNow = 1'700'000'000;

std::string b64(const std::string& s) { return crypto::base64url_encode(s); }

std::string hand_made(const std::string& header, const std::string& payload, const std::string& key) {
  std::string input = b64(header) + "." + b64(payload);
  return input + "." + b64(crypto::hmac_sha256(key, input));
}
}  // namespace

TEST(Jwt, SignedTokenVerifiesAndKeepsClaims) {
  json claims = {{"sub", "u1"}, {"role", "authenticated"}, {"exp", kNow + 60}, {"email", "a@b.c"}};
  auto token = auth::sign_hs256(claims, kSecret);
  auto r = auth::verify_hs256(token, kSecret, kNow);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ((*r)["sub"], "u1");
  EXPECT_EQ((*r)["email"], "a@b.c");
}

TEST(Jwt, RefusesBadTokens) {
  std::string good = auth::sign_hs256({{"role", "anon"}, {"exp", kNow + 60}}, kSecret);
  std::string payload = R"({"role":"service_role","exp":)" + std::to_string(kNow + 60) + "}";
  std::string tampered = good;
  tampered[good.find('.') + 3] = tampered[good.find('.') + 3] == 'A' ? 'B' : 'A';
  struct Case {
    const char* name;
    std::string token;
    JwtError expected;
  } cases[] = {
      {"expired", auth::sign_hs256({{"exp", kNow - 1}}, kSecret), JwtError::expired},
      {"expires this second", auth::sign_hs256({{"exp", kNow}}, kSecret), JwtError::expired},
      {"no exp", auth::sign_hs256({{"role", "anon"}}, kSecret), JwtError::missing_expiry},
      {"exp is text", auth::sign_hs256({{"exp", "9999999999"}}, kSecret), JwtError::missing_expiry},
      {"other secret", auth::sign_hs256({{"exp", kNow + 60}}, "another-secret-another-secret-0123"),
       JwtError::bad_signature},
      {"payload changed", tampered, JwtError::bad_signature},
      {"alg none, no signature", b64(R"({"alg":"none","typ":"JWT"})") + "." + b64(payload) + ".",
       JwtError::unsupported_algorithm},
      {"alg none with our signature", hand_made(R"({"alg":"none"})", payload, kSecret),
       JwtError::unsupported_algorithm},
      {"alg lower case", hand_made(R"({"alg":"hs256"})", payload, kSecret), JwtError::unsupported_algorithm},
      {"RS256 claimed", hand_made(R"({"alg":"RS256"})", payload, kSecret), JwtError::unsupported_algorithm},
      {"no alg", hand_made(R"({"typ":"JWT"})", payload, kSecret), JwtError::unsupported_algorithm},
      {"two parts", b64(R"({"alg":"HS256"})") + "." + b64(payload), JwtError::malformed},
      {"four parts", good + ".x", JwtError::malformed},
      {"not base64", "%%%.%%%.%%%", JwtError::malformed},
      {"empty", "", JwtError::malformed},
      {"header not json", hand_made("not json", payload, kSecret), JwtError::malformed},
      {"payload is an array", hand_made(R"({"alg":"HS256"})", "[1,2]", kSecret), JwtError::malformed},
      {"huge", std::string(20000, 'a'), JwtError::malformed},
  };
  for (const auto& c : cases) {
    auto r = auth::verify_hs256(c.token, kSecret, kNow);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error(), c.expected) << c.name;
  }
}

TEST(Identity, DecidesRoleFromKeyAndToken) {
  auth::KeySet keys{"sb_publishable_test", kSecret};
  auto user_token = auth::sign_hs256({{"sub", "11111111-1111-1111-1111-111111111111"},
                                      {"role", "authenticated"},
                                      {"exp", kNow + 60},
                                      {"session_id", "s1"}},
                                     kSecret);
  auto anon_key = auth::sign_hs256({{"role", "anon"}, {"exp", kNow + 60}}, kSecret);
  auto service_key = auth::sign_hs256({{"role", "service_role"}, {"exp", kNow + 60}}, kSecret);
  auto postgres_token = auth::sign_hs256({{"role", "postgres"}, {"exp", kNow + 60}}, kSecret);
  auto expired = auth::sign_hs256({{"role", "authenticated"}, {"sub", "x"}, {"exp", kNow - 5}}, kSecret);
  auto no_sub = auth::sign_hs256({{"role", "authenticated"}, {"exp", kNow + 60}}, kSecret);

  struct Case {
    const char* name;
    const char* apikey;  // nullptr: header absent
    std::string authorization;
    bool ok;
    auth::Role role;
    auth::IdentityError error;
  };
  using R = auth::Role;
  using E = auth::IdentityError;
  std::string pk = keys.publishable_key;
  Case cases[] = {
      {"publishable key alone", pk.c_str(), "", true, R::anon, E::no_api_key},
      {"key as bearer too", pk.c_str(), "Bearer " + pk, true, R::anon, E::no_api_key},
      {"signed anon key", anon_key.c_str(), "", true, R::anon, E::no_api_key},
      {"user token", pk.c_str(), "Bearer " + user_token, true, R::authenticated, E::no_api_key},
      {"bearer in lower case", pk.c_str(), "bearer " + user_token, true, R::authenticated, E::no_api_key},
      {"service key", service_key.c_str(), "", true, R::service_role, E::no_api_key},
      {"no apikey", nullptr, "Bearer " + user_token, false, R::anon, E::no_api_key},
      {"wrong apikey", "sb_publishable_other", "", false, R::anon, E::invalid_api_key},
      {"user token as apikey", user_token.c_str(), "", false, R::anon, E::invalid_api_key},
      {"expired token", pk.c_str(), "Bearer " + expired, false, R::anon, E::expired_token},
      {"forged token", pk.c_str(), "Bearer " + user_token + "x", false, R::anon, E::invalid_token},
      {"not bearer", pk.c_str(), "Basic abc", false, R::anon, E::invalid_token},
      {"role postgres", pk.c_str(), "Bearer " + postgres_token, false, R::anon, E::bad_role},
      {"authenticated without sub", pk.c_str(), "Bearer " + no_sub, false, R::anon, E::invalid_token},
  };
  // Without a cache, then twice through one cache: tokens it has seen must
  // get the same answers as on first sight.
  auth::TokenCache cache;
  for (auth::TokenCache* with : {static_cast<auth::TokenCache*>(nullptr), &cache, &cache}) {
    for (const auto& c : cases) {
      http::Request req;
      if (c.apikey) req.headers.emplace_back("apikey", c.apikey);
      if (!c.authorization.empty()) req.headers.emplace_back("authorization", c.authorization);
      auto r = auth::identify(req, keys, kNow, with);
      std::string name = std::string(c.name) + (with ? " (cache)" : "");
      ASSERT_EQ(r.ok(), c.ok) << name;
      if (c.ok) {
        EXPECT_EQ(r->role, c.role) << name;
      } else {
        EXPECT_EQ(r.error(), c.error) << name;
      }
    }
  }
}

TEST(Identity, ClaimsTextIsWhatSqlReads) {
  auth::KeySet keys{"sb_publishable_test", kSecret};
  json claims = {{"sub", "u1"}, {"role", "authenticated"}, {"exp", kNow + 60}, {"email", "a@b.c"}};
  auto token = auth::sign_hs256(claims, kSecret);
  auth::TokenCache cache;
  for (int round = 0; round < 2; ++round) {
    http::Request req;
    req.headers.emplace_back("apikey", keys.publishable_key);
    req.headers.emplace_back("authorization", "Bearer " + token);
    auto r = auth::identify(req, keys, kNow, &cache);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(json::parse(r->claims_text()), claims);
    EXPECT_EQ(r->sub, "u1");
  }
  http::Request key_only;
  key_only.headers.emplace_back("apikey", keys.publishable_key);
  auto anon = auth::identify(key_only, keys, kNow, &cache);
  ASSERT_TRUE(anon.ok());
  EXPECT_EQ(json::parse(anon->claims_text()), json({{"role", "anon"}}));
}

TEST(Identity, EmptyPublishableKeyNeverMatches) {
  auth::KeySet keys{"", kSecret};
  http::Request req;
  req.headers.emplace_back("apikey", "");
  EXPECT_FALSE(auth::identify(req, keys, kNow).ok());
}

TEST(Base64Url, RoundTripsAndRejectsNonCanonical) {
  for (const std::string& s :
       std::vector<std::string>{"", "f", "fo", "foo", "foob", "fooba", "foobar", std::string("\0\xff\x10", 3)}) {
    auto enc = crypto::base64url_encode(s);
    EXPECT_EQ(enc.find('='), std::string::npos);
    auto dec = crypto::base64url_decode(enc);
    ASSERT_TRUE(dec.has_value());
    EXPECT_EQ(*dec, s);
  }
  for (const char* bad : {"a", "ab=c", "a+b/", "Zh"}) EXPECT_FALSE(crypto::base64url_decode(bad).has_value()) << bad;
}
