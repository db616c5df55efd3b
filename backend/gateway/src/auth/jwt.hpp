#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "kelvoria/result.hpp"

namespace kelvoria::gateway::auth {

enum class JwtError { malformed, unsupported_algorithm, bad_signature, expired, missing_expiry };
const char* describe(JwtError e);

std::string sign_hs256(const nlohmann::json& claims, std::string_view secret);
// Accepts only HS256 with a valid signature and an `exp` in the future.
Result<nlohmann::json, JwtError> verify_hs256(std::string_view token, std::string_view secret, std::int64_t now);

}  // namespace kelvoria::gateway::auth
