#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "http/types.hpp"
#include "kelvoria/result.hpp"

namespace kelvoria::gateway::auth {

enum class Role { anon, authenticated, service_role };
const char* role_name(Role r);

struct Caller {
  Role role = Role::anon;
  nlohmann::json claims;  // what SQL reads through auth.jwt()
  std::string sub;
  std::string session_id;
  bool has_user_token = false;
};

enum class IdentityError { no_api_key, invalid_api_key, invalid_token, expired_token, bad_role };

struct KeySet {
  std::string publishable_key;  // may be empty: then only signed keys pass
  std::string jwt_secret;
};

// Who sent the request: the `apikey` header must be the publishable key or a
// key signed with our secret; a bearer token, when it is not the key itself,
// must be a valid, unexpired token for one of the three API roles.
Result<Caller, IdentityError> identify(const http::Request& req, const KeySet& keys, std::int64_t now);
std::string bearer_token(const http::Request& req);

}  // namespace kelvoria::gateway::auth
