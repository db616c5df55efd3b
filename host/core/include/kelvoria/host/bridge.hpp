#pragma once
// The page-side object `__SHELL_INTERNALS__` and the native end of its messages.
// Messages are JSON texts {"cmd": name, "args": {...}}; replies are JSON texts.

#include <string>
#include <string_view>

#include "kelvoria/host/commands.hpp"

namespace kelvoria::host {

inline constexpr std::string_view kBridgeChannel = "kelvoriaShell";

// Script run at document start in the top frame. It expects a message handler named
// `channel` whose postMessage returns a promise of the reply.
std::string bridge_script(std::string_view channel = kBridgeChannel);

struct BridgeReply {
  bool ok = false;
  std::string json;   // the result as JSON text when ok
  std::string error;  // the rejection message otherwise
};

BridgeReply dispatch_bridge_message(std::string_view message, const SetWindowBg& set_window_bg);

// Whether a page address belongs to the app's own origin (commands from anywhere
// else are refused).
bool is_own_origin(std::string_view page_url, std::string_view origin);

}  // namespace kelvoria::host
