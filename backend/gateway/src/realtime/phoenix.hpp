#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelvoria/result.hpp"

namespace kelvoria::gateway::realtime {

// The channel protocol's envelope. Serializer 2.0.0 sends it as the array
// [join_ref, ref, topic, event, payload]; 1.0.0 as an object with those keys.
enum class Vsn { v1, v2 };

struct Message {
  std::optional<std::string> join_ref;
  std::optional<std::string> ref;
  std::string topic;
  std::string event;
  nlohmann::json payload;
};

Result<Message, std::string> decode_message(std::string_view text, Vsn vsn);
std::string encode_message(const Message& m, Vsn vsn);
// A reply to a push: {"status": status, "response": response}.
Message reply(const Message& to, std::string_view status, nlohmann::json response);

// A broadcast the client sends as a binary frame (kind 3, "user broadcast
// push"): what it says, with its payload still encoded.
struct BroadcastPush {
  std::string join_ref;
  std::string ref;
  std::string topic;
  std::string event;
  std::string meta;  // JSON text, may be empty
  bool json = true;  // payload encoding: JSON text or raw bytes
  std::string payload;
};
Result<BroadcastPush, std::string> decode_broadcast_push(std::string_view bytes);
// The binary frame (kind 4, "user broadcast") that carries one to others.
std::string encode_broadcast(std::string_view topic, std::string_view event, std::string_view meta, bool json,
                             std::string_view payload);

// One condition of a postgres_changes filter: "column=op.value", values
// split for "in.(a,b)". Operators: eq, neq, lt, lte, gt, gte, in.
struct Condition {
  std::string column;
  std::string op;
  std::vector<std::string> values;
};
// Conditions joined by commas (all must hold); quotes protect commas and
// parentheses inside values, as PostgREST writes them.
Result<std::vector<Condition>, std::string> parse_filter(std::string_view filter);
nlohmann::json conditions_json(const std::vector<Condition>& conditions);

}  // namespace kelvoria::gateway::realtime
