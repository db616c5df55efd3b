/*
 * Connects page script to the native command table. The injected script gives the page an invoke()
 * that posts a JSON text and turns the reply into a promise result. On the native side
 * dispatch_bridge_message() checks the envelope, runs handle_command() and maps its status to a
 * reply or a rejection. It does not check the sender, so the platform code calls is_own_origin()
 * first.
 */
#include "kelvoria/host/bridge.hpp"

namespace kelvoria::host {

std::string bridge_script(std::string_view channel) {
  // Page globals are captured now, at document start, so later page code cannot
  // redirect the bridge by replacing them.
  std::string script = R"JS((() => {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__SHELL_INTERNALS__')) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers[@CHANNEL@];
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const toError = (e) => (e instanceof Error ? e : new Error(String(e)));
  const invoke = (cmd, args) => {
    let message;
    try {
      message = stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(toError(e));
    }
    return post(message).then(
      (reply) => (typeof reply === 'string' ? parse(reply) : null),
      (e) => { throw toError(e); });
  };
  Object.defineProperty(window, '__SHELL_INTERNALS__', {
    value: Object.freeze({ invoke }),
    enumerable: false, configurable: false, writable: false,
  });
})();
)JS";
  // Dumping the name as JSON yields a quoted, escaped string that is also a valid script literal.
  const std::string quoted = nlohmann::json(std::string(channel)).dump();
  const std::string marker = "@CHANNEL@";
  script.replace(script.find(marker), marker.size(), quoted);
  return script;
}

BridgeReply dispatch_bridge_message(std::string_view message, const SetWindowBg& set_window_bg) {
  const auto parsed = nlohmann::json::parse(message, nullptr, /*allow_exceptions=*/false);
  // The order matters: each test guards the next, so at() cannot throw on a missing key or a
  // non-object.
  if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("cmd") || !parsed.at("cmd").is_string()) {
    return {false, {}, "malformed bridge message"};
  }
  const auto name = parsed.at("cmd").get<std::string>();
  static const nlohmann::json no_args = nlohmann::json::object();
  const auto& args = parsed.contains("args") ? parsed.at("args") : no_args;

  auto result = handle_command(name, args, set_window_bg);
  switch (result.status) {
    // A command without a result holds null, which dumps as "null" and parses back to null in the
    // page.
    case CommandResult::Status::handled: return {true, result.value.dump(), {}};
    case CommandResult::Status::rejected: return {false, {}, std::move(result.error)};
    case CommandResult::Status::not_handled: break;
  }
  return {false, {}, "unknown command `" + name + "`"};
}

// A bare prefix match is not enough: for an origin ending in "//app", an address continuing
// "//apple" fails because the next character is 'l'.
bool is_own_origin(std::string_view page_url, std::string_view origin) {
  if (page_url.substr(0, origin.size()) != origin) return false;
  if (page_url.size() == origin.size()) return true;
  const char next = page_url[origin.size()];
  return next == '/' || next == '?' || next == '#';
}

}  // namespace kelvoria::host
