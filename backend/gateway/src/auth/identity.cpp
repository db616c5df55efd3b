/*
 * Decides who sent a request and with which database role. The apikey header is checked first and
 * gives a key-only caller; a separate bearer token, if present, is then verified and its role
 * replaces the key's. Both checks share the secret in KeySet and, when one is given, the token
 * cache.
 */
#include "auth/identity.hpp"

#include "auth/jwt.hpp"
#include "crypto/crypto.hpp"
#include "util/strings.hpp"

namespace kelvoria::gateway::auth {

const char* role_name(Role r) {
  switch (r) {
    case Role::anon: return "anon";
    case Role::authenticated: return "authenticated";
    case Role::service_role: return "service_role";
  }
  return "anon";
}

namespace {
// A missing, non-string or unknown role gives nullopt rather than a default, so callers must
// refuse it explicitly.
std::optional<Role> role_from(const nlohmann::json& claims) {
  auto it = claims.find("role");
  if (it == claims.end() || !it->is_string()) return std::nullopt;
  const auto& r = it->get_ref<const std::string&>();
  if (r == "anon") return Role::anon;
  if (r == "authenticated") return Role::authenticated;
  if (r == "service_role") return Role::service_role;
  return std::nullopt;
}

// The empty check matters: with no key configured, an empty text would otherwise compare equal.
// The constant-time comparison does not reveal how many leading characters matched.
bool is_key(const std::string& text, const KeySet& keys) {
  return !keys.publishable_key.empty() && crypto::constant_time_equal(text, keys.publishable_key);
}

Result<std::shared_ptr<const VerifiedToken>, JwtError> verify(std::string_view token, const KeySet& keys,
                                                              std::int64_t now, TokenCache* cache) {
  return cache ? cache->verify(token, keys.jwt_secret, now) : verify_token(token, keys.jwt_secret, now);
}
}  // namespace

// The view points into the shared token or a string literal, so it must not outlive the Caller
// that holds the token.
std::string_view Caller::claims_text() const {
  if (token) return token->claims_text;
  switch (role) {
    case Role::anon: return R"({"role":"anon"})";
    case Role::authenticated: return R"({"role":"authenticated"})";
    case Role::service_role: return R"({"role":"service_role"})";
  }
  return R"({"role":"anon"})";
}

// The scheme is matched without regard to case: "bearer abc" gives "abc". A missing header,
// another scheme or a bare "Bearer" (6 characters after trimming) gives an empty string.
std::string bearer_token(const http::Request& req) {
  const std::string* h = req.header("authorization");
  if (!h) return {};
  std::string_view v = trim(*h);
  if (v.size() < 7 || !iequals(v.substr(0, 7), "bearer ")) return {};
  return std::string(trim(v.substr(7)));
}

Result<Caller, IdentityError> identify(const http::Request& req, const KeySet& keys, std::int64_t now,
                                       TokenCache* cache) {
  const std::string* apikey = req.header("apikey");
  if (!apikey || apikey->empty()) return fail(IdentityError::no_api_key);
  Caller key_caller;
  if (is_key(*apikey, keys)) {
    key_caller.role = Role::anon;
  } else {
    auto key = verify(*apikey, keys, now, cache);
    if (!key) return fail(IdentityError::invalid_api_key);
    auto role = role_from((*key)->claims);
    // A user's token is not an API key.
    if (!role || *role == Role::authenticated) return fail(IdentityError::invalid_api_key);
    key_caller.role = *role;
  }

  const std::string* authz = req.header("authorization");
  if (!authz) return key_caller;
  std::string token = bearer_token(req);
  // An Authorization header that is present but holds no bearer token is an error; it does not
  // fall back to the key's role.
  if (token.empty()) return fail(IdentityError::invalid_token);
  // Clients often send the API key as the bearer token too. That adds no identity, so the caller
  // stays key-only, without claims or a user.
  if (is_key(token, keys) || token == *apikey) return key_caller;

  auto verified = verify(token, keys, now, cache);
  if (!verified) {
    return fail(verified.error() == JwtError::expired ? IdentityError::expired_token : IdentityError::invalid_token);
  }
  const nlohmann::json& claims = (*verified)->claims;
  auto role = role_from(claims);
  if (!role) return fail(IdentityError::bad_role);
  Caller c;
  c.role = *role;
  // A user token must name its user, so an empty or non-string sub is refused. The session id is
  // optional and stays empty when absent.
  if (c.role == Role::authenticated) {
    auto sub = claims.find("sub");
    if (sub == claims.end() || !sub->is_string() || sub->get_ref<const std::string&>().empty())
      return fail(IdentityError::invalid_token);
    c.sub = sub->get<std::string>();
    auto sid = claims.find("session_id");
    if (sid != claims.end() && sid->is_string()) c.session_id = sid->get<std::string>();
    c.has_user_token = true;
  }
  // Moves only the shared pointer; the claims object stays where it is.
  c.token = std::move(*verified);
  return c;
}

}  // namespace kelvoria::gateway::auth
