#pragma once
#include <string_view>

#include "app_context.hpp"
#include "auth/identity.hpp"
#include "http/types.hpp"

namespace kelvoria::gateway::rest {

// Everything below /rest/v1: "rpc/<function>" and "<table>".
http::Response handle(AppContext& app, const http::Request& req, std::string_view path, const auth::Caller& caller);

// Deepest nesting of arrays/objects in a JSON text (strings skipped), so
// hostile bodies are refused before a parser recurses into them.
int json_depth(std::string_view text);

}  // namespace kelvoria::gateway::rest
