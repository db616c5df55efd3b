#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "auth/token_cache.hpp"
#include "http/types.hpp"
#include "kelvoria/result.hpp"

namespace kelvoria::gateway::auth {

enum class Role { anon, authenticated, service_role };
const char* role_name(Role r);

struct Caller {
  Role role = Role::anon;
  std::shared_ptr<const VerifiedToken> token;  // the bearer token; none for a key alone
  std::string sub;
  std::string session_id;
  bool has_user_token = false;

  // What SQL reads through auth.jwt(): the token's claims, or for a key
  // alone just its role.
  std::string_view claims_text() const;
};

enum class IdentityError { no_api_key, invalid_api_key, invalid_token, expired_token, bad_role };

struct KeySet {
  std::string publishable_key;  // may be empty: then only signed keys pass
  std::string jwt_secret;
};

// Who sent the request: the `apikey` header must be the publishable key or a
// key signed with our secret; a bearer token, when it is not the key itself,
// must be a valid, unexpired token for one of the three API roles. With a
// cache, a token verified before is not verified again until it expires.
Result<Caller, IdentityError> identify(const http::Request& req, const KeySet& keys, std::int64_t now,
                                       TokenCache* cache = nullptr);
std::string bearer_token(const http::Request& req);

}  // namespace kelvoria::gateway::auth
