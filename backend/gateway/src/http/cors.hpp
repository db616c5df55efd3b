#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "http/types.hpp"

namespace kelvoria::gateway::http {

struct CorsPolicy {
  std::vector<std::string> origins;  // exact origins, e.g. "http://localhost:5173"
};

// Headers to add to an answer for a request carrying `origin` (null when the
// request had none); empty when the origin is not allowed.
Headers cors_headers(const CorsPolicy& policy, const std::string* origin);
// A preflight answer: allowed origin and method get the full set of headers
// the client library sends; anything else gets no CORS headers at all.
Headers cors_preflight(const CorsPolicy& policy, const std::string* origin, const std::string* request_method);
std::string normalize_origin(std::string_view origin);

}  // namespace kelvoria::gateway::http
