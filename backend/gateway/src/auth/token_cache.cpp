#include "auth/token_cache.hpp"

#include "crypto/crypto.hpp"

namespace kelvoria::gateway::auth {

Result<std::shared_ptr<const VerifiedToken>, JwtError> verify_token(std::string_view token, std::string_view secret,
                                                                    std::int64_t now) {
  auto claims = verify_hs256(token, secret, now);
  if (!claims) return fail(claims.error());
  auto v = std::make_shared<VerifiedToken>();
  v->exp = (*claims)["exp"].get<double>();
  v->claims_text = claims->dump();
  v->claims = std::move(*claims);
  return std::shared_ptr<const VerifiedToken>(std::move(v));
}

Result<std::shared_ptr<const VerifiedToken>, JwtError> TokenCache::verify(std::string_view token,
                                                                          std::string_view secret, std::int64_t now) {
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(token);
    if (it != entries_.end()) {
      if (it->second->exp > static_cast<double>(now)) return it->second;
      entries_.erase(it);
      return fail(JwtError::expired);
    }
  }

  auto verified = verify_token(token, secret, now);
  if (!verified) return fail(verified.error());

  std::lock_guard lock(mutex_);
  if (entries_.size() >= capacity_) {
    std::erase_if(entries_, [&](const auto& e) { return e.second->exp <= static_cast<double>(now); });
    // Still full of live tokens: start over rather than track ages; each
    // is verified again on its next use.
    if (entries_.size() >= capacity_) entries_.clear();
  }
  entries_.emplace(std::string(token), *verified);
  return std::move(*verified);
}

bool TokenCache::Equal::operator()(std::string_view a, std::string_view b) const {
  return crypto::constant_time_equal(a, b);
}

size_t TokenCache::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace kelvoria::gateway::auth
