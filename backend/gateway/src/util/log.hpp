#pragma once
// Line-oriented log on stderr. Callers never pass secrets (passwords, tokens,
// keys, request bodies or query strings): only what identifies a request.
#include <string_view>

namespace kelvoria::gateway::log {

void info(std::string_view line);
void warn(std::string_view line);
void error(std::string_view line);
// One line on stdout, flushed at once (start-up messages that scripts read).
void out(std::string_view line);

}  // namespace kelvoria::gateway::log
