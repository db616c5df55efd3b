#pragma once
#include "app_context.hpp"
#include "config.hpp"
#include "http/types.hpp"

namespace kv {

// Runs the gateway until SIGINT/SIGTERM; the process exit code.
int run(const Config& config);
// One request, start to end (CORS, keys, dispatch). Thread-safe.
http::Response route(AppContext& app, const http::Request& req);

}  // namespace kv
