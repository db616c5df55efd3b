/*
 * Signs and verifies compact JWTs with HMAC-SHA256. Verification splits the text, checks the
 * algorithm, then the signature, and reads the claims only after that, so nothing in an unsigned
 * payload affects the result. The first failed step decides the error.
 */
#include "auth/jwt.hpp"

#include "crypto/crypto.hpp"

namespace kelvoria::gateway::auth {

const char* describe(JwtError e) {
  switch (e) {
    case JwtError::malformed: return "JWT is malformed";
    case JwtError::unsupported_algorithm: return "JWT algorithm is not accepted";
    case JwtError::bad_signature: return "JWT signature is invalid";
    case JwtError::expired: return "JWT expired";
    case JwtError::missing_expiry: return "JWT has no expiry";
  }
  return "JWT is invalid";
}

// The header is constant, so it is encoded once. The signature covers the encoded header, the dot
// and the encoded claims, exactly as they are sent.
std::string sign_hs256(const nlohmann::json& claims, std::string_view secret) {
  static const std::string header = crypto::base64url_encode(R"({"alg":"HS256","typ":"JWT"})");
  std::string signing_input = header + "." + crypto::base64url_encode(claims.dump());
  return signing_input + "." + crypto::base64url_encode(crypto::hmac_sha256(secret, signing_input));
}

Result<nlohmann::json, JwtError> verify_hs256(std::string_view token, std::string_view secret, std::int64_t now) {
  // Bounds the decoding and hashing work that one token can cause, before any of it starts.
  if (token.size() > 16384) return fail(JwtError::malformed);
  size_t d1 = token.find('.');
  if (d1 == std::string_view::npos) return fail(JwtError::malformed);
  size_t d2 = token.find('.', d1 + 1);
  // Exactly two dots are required. In "a.b.c" they are at 1 and 3; "a.b" and "a.b.c.d" are
  // malformed.
  if (d2 == std::string_view::npos || token.find('.', d2 + 1) != std::string_view::npos)
    return fail(JwtError::malformed);

  auto header_text = crypto::base64url_decode(token.substr(0, d1));
  auto payload_text = crypto::base64url_decode(token.substr(d1 + 1, d2 - d1 - 1));
  auto signature = crypto::base64url_decode(token.substr(d2 + 1));
  if (!header_text || !payload_text || !signature) return fail(JwtError::malformed);

  auto header = nlohmann::json::parse(*header_text, nullptr, false);
  if (header.is_discarded() || !header.is_object()) return fail(JwtError::malformed);
  // The algorithm is fixed by us, never taken from the token: "none" or an
  // asymmetric algorithm with the secret as public key must not pass.
  auto alg = header.find("alg");
  if (alg == header.end() || !alg->is_string() || alg->get<std::string>() != "HS256")
    return fail(JwtError::unsupported_algorithm);

  // Computed over the received text ("a.b" in "a.b.c"), not over re-encoded JSON, whose spacing or
  // key order could differ from what was signed.
  std::string expected = crypto::hmac_sha256(secret, token.substr(0, d2));
  if (!crypto::constant_time_equal(expected, *signature)) return fail(JwtError::bad_signature);

  auto payload = nlohmann::json::parse(*payload_text, nullptr, false);
  if (payload.is_discarded() || !payload.is_object()) return fail(JwtError::malformed);
  auto exp = payload.find("exp");
  if (exp == payload.end() || !exp->is_number()) return fail(JwtError::missing_expiry);
  // A token is already expired in its exp second: with now = 1000, exp 1000 fails and 1000.5
  // passes. Comparing as double allows such fractional values.
  if (exp->get<double>() <= static_cast<double>(now)) return fail(JwtError::expired);
  return payload;
}

}  // namespace kelvoria::gateway::auth
