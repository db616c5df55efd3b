/*
 * Turns channel messages from text or binary frames into structs and back, and parses the filter
 * texts of change subscriptions. The decoders check the shape of their input and return an error
 * text through Result, so a malformed message reaches the caller as a value and not as an
 * exception. Filter parsing has two stages: split_top cuts the text while quotes and escapes are
 * still in place, and unquote strips them from each value afterwards. No state is kept between
 * calls.
 */
#include "realtime/phoenix.hpp"

#include <array>

namespace kelvoria::gateway::realtime {

using nlohmann::json;

namespace {

// An integer ref becomes text, so 7 and "7" both decode to "7" and a reply carries it as a string.
// Null, fractions and other JSON types count as no ref, not as an error.
std::optional<std::string> opt_ref(const json& j) {
  if (j.is_string()) return j.get<std::string>();
  if (j.is_number_integer()) return std::to_string(j.get<long long>());
  return std::nullopt;
}

json ref_json(const std::optional<std::string>& r) { return r ? json(*r) : json(nullptr); }

// The replace handler swaps invalid UTF-8 for U+FFFD; with the library's default strict handler
// such a string would make dump throw.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// Splits on `sep` outside double quotes and parentheses.
Result<std::vector<std::string_view>, std::string> split_top(std::string_view s, char sep) {
  // The parts are views into s, so the text behind s has to outlive the result.
  std::vector<std::string_view> parts;
  int depth = 0;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quoted) {
      // Skips the escaped character, so \" does not close the quote. A backslash at the very end
      // moves i past the text, which is then reported as an unterminated quote.
      if (c == '\\') ++i;
      else if (c == '"') quoted = false;
      continue;
    }
    if (c == '"') quoted = true;
    else if (c == '(') ++depth;
    else if (c == ')' && --depth < 0) return fail(std::string("unbalanced parentheses"));
    else if (c == sep && depth == 0) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  if (quoted) return fail(std::string("unterminated quote"));
  if (depth != 0) return fail(std::string("unbalanced parentheses"));
  // The last part is added even when empty: "a," gives "a" and "", and empty text gives one empty
  // part.
  parts.push_back(s.substr(start));
  return parts;
}

// A value is either quoted as a whole or holds no quote at all, so a"b is refused.
Result<std::string, std::string> unquote(std::string_view v) {
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') {
    if (v.find('"') != std::string_view::npos) return fail(std::string("stray quote in a value"));
    return std::string(v);
  }
  std::string out;
  for (size_t i = 1; i + 1 < v.size(); ++i) {
    // The bound keeps an escape from taking the closing quote: "a\"b" gives a"b, while a backslash
    // right before the closing quote stays as a plain character.
    if (v[i] == '\\' && i + 2 < v.size()) ++i;
    out += v[i];
  }
  return out;
}

bool identifier(std::string_view s) {
  if (s.empty() || s.size() > 63) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

}  // namespace

Result<Message, std::string> decode_message(std::string_view text, Vsn vsn) {
  // The false argument turns exceptions off; broken JSON comes back as a discarded value instead.
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded()) return fail(std::string("message is not JSON"));
  Message m;
  if (vsn == Vsn::v2) {
    if (!j.is_array() || j.size() != 5)
      return fail(std::string("message is not [join_ref, ref, topic, event, payload]"));
    m.join_ref = opt_ref(j[0]);
    m.ref = opt_ref(j[1]);
    if (!j[2].is_string() || !j[3].is_string()) return fail(std::string("topic and event must be texts"));
    m.topic = j[2].get<std::string>();
    m.event = j[3].get<std::string>();
    m.payload = std::move(j[4]);
  } else {
    if (!j.is_object()) return fail(std::string("message is not an object"));
    auto topic = j.find("topic");
    auto event = j.find("event");
    if (topic == j.end() || event == j.end() || !topic->is_string() || !event->is_string())
      return fail(std::string("topic and event must be texts"));
    m.topic = topic->get<std::string>();
    m.event = event->get<std::string>();
    if (auto it = j.find("join_ref"); it != j.end()) m.join_ref = opt_ref(*it);
    if (auto it = j.find("ref"); it != j.end()) m.ref = opt_ref(*it);
    if (auto it = j.find("payload"); it != j.end()) m.payload = std::move(*it);
  }
  // A payload that is null, or absent in the object form, counts as {}. After the next check a
  // caller can look up keys without testing the type.
  if (m.payload.is_null()) m.payload = json::object();
  if (!m.payload.is_object()) return fail(std::string("payload must be an object"));
  return m;
}

std::string encode_message(const Message& m, Vsn vsn) {
  if (vsn == Vsn::v2) return dump(json::array({ref_json(m.join_ref), ref_json(m.ref), m.topic, m.event, m.payload}));
  return dump(json{{"join_ref", ref_json(m.join_ref)},
                   {"ref", ref_json(m.ref)},
                   {"topic", m.topic},
                   {"event", m.event},
                   {"payload", m.payload}});
}

// join_ref, ref and topic are copied from the push, so the client can pair the reply with its
// request.
Message reply(const Message& to, std::string_view status, json response) {
  return Message{to.join_ref, to.ref, to.topic, "phx_reply",
                 json{{"status", status}, {"response", std::move(response)}}};
}

// Byte 0 is the kind, bytes 1 to 5 are the lengths of join_ref, ref, topic, event and meta, and
// byte 6 is the encoding; the fields follow back to back. With lengths 1, 1, 5, 3 and 0, need is 7
// + 10 = 17 and the payload is whatever starts at byte 17, possibly nothing.
Result<BroadcastPush, std::string> decode_broadcast_push(std::string_view b) {
  constexpr size_t kHeader = 7;
  if (b.size() < kHeader || static_cast<std::uint8_t>(b[0]) != 3)
    return fail(std::string("binary message is not a broadcast push"));
  std::array<size_t, 5> len{};
  // Goes through uint8_t because char may be signed: a length byte of 200 would otherwise become a
  // huge size_t.
  for (size_t i = 0; i < len.size(); ++i) len[i] = static_cast<std::uint8_t>(b[1 + i]);
  std::uint8_t encoding = static_cast<std::uint8_t>(b[6]);
  if (encoding > 1) return fail(std::string("unknown payload encoding"));
  size_t need = kHeader;
  for (size_t l : len) need += l;
  if (b.size() < need) return fail(std::string("broadcast push is cut short"));
  BroadcastPush p;
  size_t at = kHeader;
  // Same order as the length bytes, since the loop pairs the two arrays by index.
  std::array<std::string*, 5> fields{&p.join_ref, &p.ref, &p.topic, &p.event, &p.meta};
  for (size_t i = 0; i < len.size(); ++i) {
    *fields[i] = std::string(b.substr(at, len[i]));
    at += len[i];
  }
  p.json = encoding == 1;
  p.payload = std::string(b.substr(at));
  return p;
}

std::string encode_broadcast(std::string_view topic, std::string_view event, std::string_view meta, bool json_payload,
                             std::string_view payload) {
  std::string out;
  out.reserve(5 + topic.size() + event.size() + meta.size() + payload.size());
  out.push_back(4);
  out.push_back(static_cast<char>(topic.size()));
  out.push_back(static_cast<char>(event.size()));
  out.push_back(static_cast<char>(meta.size()));
  out.push_back(json_payload ? 1 : 0);
  out.append(topic).append(event).append(meta).append(payload);
  return out;
}

Result<std::vector<Condition>, std::string> parse_filter(std::string_view filter) {
  static const std::array<std::string_view, 7> kOps = {"eq", "neq", "lt", "lte", "gt", "gte", "in"};
  auto parts = split_top(filter, ',');
  if (!parts) return fail("malformed filter: " + parts.error());
  std::vector<Condition> out;
  for (std::string_view part : *parts) {
    size_t eq = part.find('=');
    if (eq == std::string_view::npos) return fail(std::string("malformed filter: expected column=operator.value"));
    Condition c;
    c.column = std::string(part.substr(0, eq));
    if (!identifier(c.column)) return fail("malformed filter: bad column name \"" + c.column.substr(0, 64) + "\"");
    std::string_view rest = part.substr(eq + 1);
    // Only the first dot separates operator and value, so price=gt.1.5 gives column price,
    // operator gt and value 1.5.
    size_t dot = rest.find('.');
    if (dot == std::string_view::npos) return fail(std::string("malformed filter: expected operator.value"));
    c.op = std::string(rest.substr(0, dot));
    bool known = false;
    for (auto op : kOps) known = known || c.op == op;
    if (!known) return fail("malformed filter: operator \"" + c.op.substr(0, 16) + "\" is not supported");
    std::string_view value = rest.substr(dot + 1);
    if (c.op == "in") {
      if (value.size() < 2 || value.front() != '(' || value.back() != ')')
        return fail(std::string("malformed filter: in takes a list such as (a,b)"));
      // The outer parentheses come off before the second split; with them, every comma would sit
      // at depth 1 and the list would stay one item.
      auto items = split_top(value.substr(1, value.size() - 2), ',');
      if (!items) return fail("malformed filter: " + items.error());
      if (items->size() > 100) return fail(std::string("malformed filter: in takes at most 100 values"));
      for (auto item : *items) {
        auto v = unquote(item);
        if (!v) return fail("malformed filter: " + v.error());
        c.values.push_back(std::move(*v));
      }
    } else {
      auto v = unquote(value);
      if (!v) return fail("malformed filter: " + v.error());
      c.values.push_back(std::move(*v));
    }
    out.push_back(std::move(c));
  }
  return out;
}

json conditions_json(const std::vector<Condition>& conditions) {
  json out = json::array();
  for (const auto& c : conditions) out.push_back(json{{"column", c.column}, {"op", c.op}, {"values", c.values}});
  return out;
}

}  // namespace kelvoria::gateway::realtime
