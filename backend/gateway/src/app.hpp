#pragma once
#include "app_context.hpp"
#include "config.hpp"
#include "http/types.hpp"

namespace kelvoria::gateway {

// Runs the gateway until SIGINT/SIGTERM; the process exit code.
int run(const Config& config);
// One request, start to end (CORS, keys, dispatch). Thread-safe.
http::Response route(AppContext& app, const http::Request& req);

}  // namespace kelvoria::gateway
