#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>

#include "auth/jwt.hpp"
#include "kelvoria/result.hpp"

namespace kelvoria::gateway::auth {

// What a verified token says, parsed once and shared by every request that
// presents the same token.
struct VerifiedToken {
  nlohmann::json claims;
  std::string claims_text;  // claims as the JSON text SQL reads
  double exp = 0;
};

// verify_hs256, with the claims kept in the shared form.
Result<std::shared_ptr<const VerifiedToken>, JwtError> verify_token(std::string_view token, std::string_view secret,
                                                                    std::int64_t now);

// Tokens verified before, so a client sending the same token on every call
// pays for the signature check and the parsing once. Keyed by a digest of the
// whole token: a token that differs anywhere (a forged signature included)
// misses and is verified in full; failures are never kept. A hit is still
// refused once the token's expiry has passed.
class TokenCache {
 public:
  explicit TokenCache(size_t capacity = 4096) : capacity_(capacity) {}
  TokenCache(const TokenCache&) = delete;
  TokenCache& operator=(const TokenCache&) = delete;

  Result<std::shared_ptr<const VerifiedToken>, JwtError> verify(std::string_view token, std::string_view secret,
                                                                std::int64_t now);
  size_t size() const;

 private:
  size_t capacity_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const VerifiedToken>> entries_;  // by SHA-256 of the token
};

}  // namespace kelvoria::gateway::auth
