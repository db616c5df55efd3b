#pragma once
#include <string_view>

#include "app_context.hpp"
#include "http/types.hpp"

namespace kelvoria::gateway::auth {

// Everything below /auth/v1; `path` is the part after it ("signup", "token"...).
http::Response handle(AppContext& app, const http::Request& req, std::string_view path);

}  // namespace kelvoria::gateway::auth
