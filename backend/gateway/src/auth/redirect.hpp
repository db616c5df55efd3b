#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kelvoria::gateway::auth {

// The origin ("scheme://host[:port]") of an absolute URL, lower-cased; empty
// when the text is not a plain absolute URL (relative, userinfo, control
// characters, backslashes...).
std::string url_origin(std::string_view url);
// `requested` when its origin is allowed, else the site URL: mail links must
// never send a fresh session to a foreign page.
std::string safe_redirect(std::string_view requested, const std::vector<std::string>& allowed_origins,
                          std::string_view site_url);

}  // namespace kelvoria::gateway::auth
