#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvoria::gateway::http {

using QueryParams = std::vector<std::pair<std::string, std::string>>;

// Form-encoded query string to decoded pairs in order; nullopt on a broken
// percent escape.
std::optional<QueryParams> parse_query(std::string_view query);
const std::string* find_param(const QueryParams& params, std::string_view key);

}  // namespace kelvoria::gateway::http
