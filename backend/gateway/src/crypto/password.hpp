#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kelvoria::gateway::crypto {

// bcrypt ("$2b$") hashes, the format hosted accounts carry, so a user table
// can move between the two without password resets.
std::optional<std::string> hash_password(std::string_view password, int cost = 10);
bool verify_password(std::string_view password, std::string_view hash);

}  // namespace kelvoria::gateway::crypto
