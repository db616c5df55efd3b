/*
 * Splits a form-encoded query into decoded pairs, keeping order and repeated keys, so a lookup by
 * key finds the first one.
 */
#include "http/query.hpp"

#include "util/strings.hpp"

namespace kelvoria::gateway::http {

std::optional<QueryParams> parse_query(std::string_view query) {
  QueryParams out;
  if (query.empty()) return out;
  for (const auto& part : split(query, '&')) {
    if (part.empty()) continue;
    size_t eq = part.find('=');
    // Without '=' the whole part is the key: "a&b=1=2" gives ("a", "") and ("b", "1=2").
    std::string_view key = std::string_view(part).substr(0, eq);
    std::string_view value = eq == std::string::npos ? std::string_view() : std::string_view(part).substr(eq + 1);
    auto k = url_decode(key, true);
    auto v = url_decode(value, true);
    if (!k || !v) return std::nullopt;
    out.emplace_back(std::move(*k), std::move(*v));
  }
  return out;
}

const std::string* find_param(const QueryParams& params, std::string_view key) {
  for (const auto& [k, v] : params)
    if (k == key) return &v;
  return nullptr;
}

}  // namespace kelvoria::gateway::http
