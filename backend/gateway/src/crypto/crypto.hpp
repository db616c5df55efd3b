#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kelvoria::gateway::crypto {

// Bytes from the operating system's generator; throws when it fails, since
// nothing secret may be made without it.
std::string random_bytes(size_t n);
std::string random_token(size_t bytes);  // URL-safe text of n random bytes
std::string hex(std::string_view bytes);
std::string sha256(std::string_view data);
std::string sha256_hex(std::string_view data);
std::string hmac_sha256(std::string_view key, std::string_view data);
std::string base64url_encode(std::string_view data);
std::optional<std::string> base64url_decode(std::string_view text);
bool constant_time_equal(std::string_view a, std::string_view b);

}  // namespace kelvoria::gateway::crypto
