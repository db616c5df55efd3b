#pragma once
// Answers the web view's requests on the app's own scheme from the asset table.

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelvoria/host/assets.hpp"

namespace kelvoria::host {

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  [[nodiscard]] const std::string* header(std::string_view name) const;
};

// Decodes %XX escapes; the decoded bytes are read as UTF-8 and every invalid
// sequence becomes U+FFFD. Malformed escapes stay as they are.
std::string percent_decode_lossy(std::string_view text);

// The table path a request address asks for, before the fallbacks
// (no leading "/"; "index.html" for the origin itself).
std::string request_path(std::string_view url, std::string_view origin);

// A recognised binary format by its leading bytes, or empty.
std::string_view sniff_content_type(std::span<const std::uint8_t> bytes);
std::string_view content_type_for(std::string_view path, std::span<const std::uint8_t> bytes);

// Full address -> response, with the lookup fallbacks that send every client
// route to the boot page.
Response respond(const AssetTable& assets, std::string_view url, std::string_view origin);

}  // namespace kelvoria::host
