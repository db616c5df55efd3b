#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvoria::gateway {

std::string to_lower(std::string_view s);
std::string_view trim(std::string_view s);
bool iequals(std::string_view a, std::string_view b);
bool starts_with(std::string_view s, std::string_view prefix);
std::vector<std::string> split(std::string_view s, char sep);
// Percent-decoding; '+' is a space only in form-encoded query strings.
std::optional<std::string> url_decode(std::string_view s, bool plus_is_space);
std::string url_encode(std::string_view s);
// An identifier quoted the way quote_ident() would always quote it.
std::string quote_ident(std::string_view name);
// True when every byte sequence is well-formed UTF-8 without NUL.
bool valid_utf8(std::string_view s);
std::optional<long long> parse_int(std::string_view s);
std::string json_escape_for_log(std::string_view s);

}  // namespace kelvoria::gateway
