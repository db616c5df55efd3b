/*
 * Checks a command's arguments and carries it out through the callback the platform supplies. All
 * three colour components are read before the callback runs, so a bad argument changes nothing.
 */
#include "kelvoria/host/commands.hpp"

#include <cstdint>
#include <optional>

namespace kelvoria::host {

namespace {

constexpr std::string_view kSetWindowBg = "set_window_bg";

// A component of 0..255; only JSON integers count (no 1.5, "1", true or null).
std::optional<std::string> read_u8(const nlohmann::json& args, const char* key, std::uint8_t& out) {
  const std::string where = std::string(" for command ") + std::string(kSetWindowBg);
  if (!args.is_object() || !args.contains(key)) {
    return "missing argument `" + std::string(key) + "`" + where;
  }
  const auto& v = args.at(key);
  bool fits = false;
  if (v.is_number_unsigned()) {
    // Compared at 64 bits before narrowing; a cast first would turn 256 into 0.
    fits = v.get<std::uint64_t>() <= 255;
  } else if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    fits = n >= 0 && n <= 255;
  }
  if (!fits) {
    return "invalid argument `" + std::string(key) + "`" + where + ": expected an integer from 0 to 255";
  }
  out = static_cast<std::uint8_t>(v.get<std::int64_t>());
  return std::nullopt;
}

}  // namespace

CommandResult handle_command(std::string_view name, const nlohmann::json& args, const SetWindowBg& set_window_bg) {
  if (name != kSetWindowBg) return {};

  Rgba colour;  // alpha stays 255 whatever the page sends
  // Stops at the first bad component, so with both "r" and "b" wrong only "r" is reported.
  for (auto [key, slot] : {std::pair{"r", &colour.r}, std::pair{"g", &colour.g}, std::pair{"b", &colour.b}}) {
    if (auto problem = read_u8(args, key, *slot)) {
      return {CommandResult::Status::rejected, nullptr, std::move(*problem)};
    }
  }
  // Without a callback the colour is dropped, yet the command still counts as handled.
  if (set_window_bg) set_window_bg(colour);
  return {CommandResult::Status::handled, nullptr, {}};
}

}  // namespace kelvoria::host
