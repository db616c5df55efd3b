/*
 * Decides which CORS headers an answer gets. Both header builders first match the request's origin
 * against the policy's list and return an empty list on a mismatch, which makes the browser
 * withhold the answer from the calling page.
 */
#include "http/cors.hpp"

#include <algorithm>

#include "util/strings.hpp"

namespace kelvoria::gateway::http {

namespace {
constexpr const char* kAllowedMethods = "GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS";
constexpr const char* kAllowedHeaders =
    "apikey, authorization, content-type, accept, accept-profile, content-profile, prefer, range, "
    "x-client-info, x-supabase-api-version, x-retry-count, x-upsert, cache-control, traceparent, tracestate, "
    "baggage, tus-resumable, upload-length, upload-metadata, upload-offset, x-metadata";
constexpr const char* kExposedHeaders =
    "Content-Range, Content-Location, X-Supabase-Api-Version, Range, Location, Tus-Resumable, Upload-Offset, "
    "Upload-Length";

// Compares byte for byte, so the policy's entries must already have the form browsers send: lower
// case, no trailing slash.
bool origin_allowed(const CorsPolicy& policy, const std::string* origin) {
  if (!origin || origin->empty()) return false;
  return std::find(policy.origins.begin(), policy.origins.end(), *origin) != policy.origins.end();
}
}  // namespace

std::string normalize_origin(std::string_view origin) {
  std::string s(trim(origin));
  while (!s.empty() && s.back() == '/') s.pop_back();
  size_t scheme_end = s.find("://");
  if (scheme_end != std::string::npos) {
    // Scheme and host compare without case, as browsers serialize them.
    return to_lower(s);
  }
  return s;
}

Headers cors_headers(const CorsPolicy& policy, const std::string* origin) {
  Headers out;
  if (!origin_allowed(policy, origin)) return out;
  out.emplace_back("Access-Control-Allow-Origin", *origin);
  out.emplace_back("Access-Control-Expose-Headers", kExposedHeaders);
  // The allowed origin echoes the request's, so a shared cache must keep answers for different
  // origins apart.
  out.emplace_back("Vary", "Origin");
  return out;
}

Headers cors_preflight(const CorsPolicy& policy, const std::string* origin, const std::string* request_method) {
  Headers out;
  if (!origin_allowed(policy, origin)) return out;
  // Without a requested method the origin alone decides. The comparison is case-sensitive, as HTTP
  // methods are.
  if (request_method) {
    static const std::vector<std::string> methods = {"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"};
    if (std::find(methods.begin(), methods.end(), *request_method) == methods.end()) return out;
  }
  out.emplace_back("Access-Control-Allow-Origin", *origin);
  out.emplace_back("Access-Control-Allow-Methods", kAllowedMethods);
  out.emplace_back("Access-Control-Allow-Headers", kAllowedHeaders);
  out.emplace_back("Access-Control-Max-Age", "86400");
  out.emplace_back("Vary", "Origin");
  return out;
}

}  // namespace kelvoria::gateway::http
