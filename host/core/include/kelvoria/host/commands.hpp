#pragma once
// The host's command table: what the page may ask of the native side.

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "kelvoria/host/config.hpp"

namespace kelvoria::host {

struct CommandResult {
  enum class Status { handled, rejected, not_handled };
  Status status = Status::not_handled;
  nlohmann::json value;  // result when handled
  std::string error;     // message when rejected
};

// Applies a window colour on the platform's event loop.
using SetWindowBg = std::function<void(Rgba)>;

// Dispatches one command. Names other than the host's come back not_handled so the
// platform can answer them as unknown.
CommandResult handle_command(std::string_view name, const nlohmann::json& args, const SetWindowBg& set_window_bg);

}  // namespace kelvoria::host
