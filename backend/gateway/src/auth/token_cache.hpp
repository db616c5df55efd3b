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
// pays for the signature check and the parsing once. Keyed by the whole
// token: one that differs anywhere (a forged signature included) misses and
// is verified in full; failures are never kept. A hit is still refused once
// the token's expiry has passed. One cache per signing secret.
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
  // Keys are compared in constant time, so how far a guessed token matches
  // a cached one does not show in the lookup's timing. Only verified tokens
  // get in, so no one can crowd a bucket on purpose.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  struct Equal {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  std::unordered_map<std::string, std::shared_ptr<const VerifiedToken>, Hash, Equal> entries_;
};

}  // namespace kelvoria::gateway::auth
