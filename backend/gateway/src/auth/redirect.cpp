/*
 * Keeps redirects on known origins by reducing a URL to its scheme and authority and comparing
 * that with the site and the allowed list.
 */
#include "auth/redirect.hpp"

#include <algorithm>
#include <cctype>

#include "util/strings.hpp"

namespace kelvoria::gateway::auth {

std::string url_origin(std::string_view url) {
  for (unsigned char c : url) {
    // Browsers read a backslash as a slash and drop tabs and newlines, so such text could lead to
    // another host than the one parsed here.
    if (c <= 0x20 || c == 0x7f || c == '\\') return {};
  }
  size_t sep = url.find("://");
  if (sep == std::string_view::npos || sep == 0) return {};
  std::string_view scheme = url.substr(0, sep);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return {};
  for (unsigned char c : scheme) {
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
  }
  std::string_view rest = url.substr(sep + 3);
  // Without a path, query or fragment this is npos, and substr takes the whole rest. A port stays
  // part of the origin, so an explicit default port does not match an origin without one.
  size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  if (authority.empty() || authority.find('@') != std::string_view::npos) return {};
  return to_lower(scheme) + "://" + to_lower(authority);
}

std::string safe_redirect(std::string_view requested, const std::vector<std::string>& allowed_origins,
                          std::string_view site_url) {
  if (requested.empty()) return std::string(site_url);
  std::string origin = url_origin(requested);
  // Must come before the comparison: if the site URL had no valid origin either, two empty strings
  // would match.
  if (origin.empty()) return std::string(site_url);
  if (origin == url_origin(site_url)) return std::string(requested);
  if (std::find(allowed_origins.begin(), allowed_origins.end(), origin) != allowed_origins.end())
    return std::string(requested);
  return std::string(site_url);
}

}  // namespace kelvoria::gateway::auth
