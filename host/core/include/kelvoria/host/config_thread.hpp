#pragma once
// The configuration is built on a short-lived thread with a large stack: the
// generated code is deep and the main thread's stack size is not ours to pick.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "kelvoria/host/config.hpp"

namespace kelvoria::host {

inline constexpr std::size_t kConfigStackSize = std::size_t{8} << 20;

struct ConfigOutcome {
  enum class Failure { none, thread_create, panicked };
  std::optional<AppConfig> config;
  Failure failure = Failure::none;
  std::string detail;
};

// Runs `build` on a new thread with the given stack size and waits for it.
ConfigOutcome build_config_on_thread(const std::function<AppConfig()>& build,
                                     std::size_t stack_size = kConfigStackSize);

// As above; on failure writes one line to stderr and exits with status 101.
AppConfig build_config_or_exit(const std::function<AppConfig()>& build, std::size_t stack_size = kConfigStackSize);

// The last words when the platform cannot run the application.
[[noreturn]] void exit_run_failed(const std::string& detail);

}  // namespace kelvoria::host
