/*
 * Makes and checks bcrypt hashes through the system's crypt library, turning away passwords that
 * bcrypt would cut short.
 */
#include "crypto/password.hpp"

#include <crypt.h>

#include <cstring>
#include <memory>

#include "crypto/crypto.hpp"

namespace kelvoria::gateway::crypto {

std::optional<std::string> hash_password(std::string_view password, int cost) {
  // bcrypt reads at most 72 bytes and stops at NUL; callers refuse longer
  // passwords and NUL bytes before they get here.
  if (password.size() > 72 || password.find('\0') != std::string_view::npos) return std::nullopt;
  // A fresh random salt makes two hashes of one password differ.
  std::string rnd = random_bytes(16);
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  if (!crypt_gensalt_rn("$2b$", static_cast<unsigned long>(cost), rnd.data(), static_cast<int>(rnd.size()), salt,
                        sizeof salt))
    return std::nullopt;
  // Held on the heap because crypt_data is large, and zeroed by make_unique as crypt_r requires.
  auto data = std::make_unique<crypt_data>();
  std::string pw(password);
  const char* out = crypt_r(pw.c_str(), salt, data.get());
  // crypt_r reports failure by null or by a string starting with '*'.
  if (!out || out[0] == '*') return std::nullopt;
  return std::string(out);
}

bool verify_password(std::string_view password, std::string_view hash) {
  std::string_view prefix = hash.substr(0, 4);
  if (hash.size() < 7 || (prefix != "$2b$" && prefix != "$2a$" && prefix != "$2y$")) return false;
  if (password.size() > 72 || password.find('\0') != std::string_view::npos) return false;
  auto data = std::make_unique<crypt_data>();
  std::string pw(password);
  // crypt_r takes the prefix, cost and salt from the front of the stored hash, so hashes made at
  // another cost still verify.
  std::string setting(hash);
  const char* out = crypt_r(pw.c_str(), setting.c_str(), data.get());
  if (!out || out[0] == '*') return false;
  return constant_time_equal(out, hash);
}

}  // namespace kelvoria::gateway::crypto
