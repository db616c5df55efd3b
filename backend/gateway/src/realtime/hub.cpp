/*
 * Serves the WebSocket side of realtime: it upgrades HTTP requests, tracks channels, relays
 * broadcasts between members and passes database changes to subscribers. upgrade checks a request
 * and starts a Connection, which reads frames, decodes them and dispatches messages until it is
 * closed. The connections share Hub::State, whose maps have no lock and so belong to the I/O
 * thread; table checks run on the worker pool and post their result back. Change delivery takes
 * two steps: candidates lists the matching channels, then deliver sends to those that have not
 * changed since.
 */
#include "realtime/hub.hpp"

#include <sys/resource.h>

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <deque>
#include <future>
#include <set>

#include "app_context.hpp"
#include "auth/identity.hpp"
#include "crypto/crypto.hpp"
#include "http/query.hpp"
#include "realtime/frame.hpp"
#include "util/log.hpp"
#include "util/strings.hpp"

namespace kelvoria::gateway::realtime {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// Wall-clock time, because it is compared with token expiry. Timeouts and rate limits use the
// steady Clock, which adjustments of the system clock do not move.
std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Compact JSON. Invalid UTF-8 in a string becomes the replacement character, where the default
// handler would throw.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// One postgres_changes entry of a join. The id comes from a hub-wide counter and goes back in the
// join reply, so a client can tell which of its entries a later change matched.
struct Binding {
  std::int64_t id = 0;
  std::string event;           // as the client sent it: "*", "INSERT", ...
  json schema, table, filter;  // as sent (texts or null), echoed in the reply
  std::vector<Condition> conditions;
};

// A connection's membership of one topic. It is stored with joined false while the database checks
// its tables, and takes part in traffic once that passes.
struct Channel {
  std::string join_ref;
  // Taken anew at each join, so a result worked out for an earlier join of the same topic can be
  // told apart and dropped.
  std::uint64_t serial = 0;
  bool joined = false;
  // Shared and const, because candidates hands out pointers into this vector that must outlive a
  // leave or a rejoin.
  std::shared_ptr<const std::vector<Binding>> bindings;
  std::shared_ptr<const Reader> reader;  // null: no valid token, receives nothing
  bool broadcast_self = false;
  bool broadcast_ack = false;
  // Keeps the expiry notice to one per token; refresh clears it.
  bool expiry_told = false;
};

// "realtime:room1" gives "room1", as the prefix is 9 characters long; a topic without the prefix
// is returned whole.
std::string sub_topic(std::string_view topic) {
  return std::string(starts_with(topic, "realtime:") ? topic.substr(9) : topic);
}

}  // namespace

class Connection;

// Held by shared_ptr in the hub, its connections and posted tasks, so it can outlive the Hub
// object.
struct Hub::State {
  asio::io_context& io;
  AppContext& app;
  asio::thread_pool& workers;
  Limits limits;
  asio::steady_timer sweep;
  // Weak, so being listed keeps no connection alive. What does is the shared_ptr captured by its
  // pending read, write or table check; abort removes the entry.
  std::unordered_map<Connection*, std::weak_ptr<Connection>> conns;
  // Channels by topic, for broadcast.
  std::unordered_map<std::string, std::unordered_map<Connection*, std::weak_ptr<Connection>>> topics;
  std::int64_t next_binding = 1;
  std::uint64_t next_serial = 1;
  std::vector<char> scratch = std::vector<char>(64 * 1024);  // reads, shared: one I/O thread
  bool closed = false;

  State(asio::io_context& i, AppContext& a, asio::thread_pool& w, Limits l)
      : io(i), app(a), workers(w), limits(l), sweep(i) {}
  void start_sweep();
};

// One client's WebSocket. After close_sent_ is set nothing more is queued and the queue drains;
// after dead_ is set the socket is closed and the hub's maps no longer list the connection.
// Neither flag is ever cleared.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(std::shared_ptr<Hub::State> state, tcp::socket socket, Vsn vsn)
      : state_(std::move(state)), sock_(std::move(socket)), decoder_(state_->limits.max_message), vsn_(vsn) {}

  // Separate from the constructor because weak_from_this needs an owning shared_ptr to exist
  // first. The handshake is queued before leftover is parsed, so the 101 response goes out ahead
  // of any reply.
  void start(std::string handshake, std::string leftover) {
    state_->conns.emplace(this, weak_from_this());
    last_in_ = Clock::now();
    boost::system::error_code ec;
    sock_.non_blocking(true, ec);
    sock_.set_option(tcp::no_delay(true), ec);
    send_raw(std::move(handshake));
    // The client may have sent frames right behind its request head. They are already off the
    // socket, so a wait for readability would not report them.
    if (!leftover.empty()) {
      decoder_.feed(leftover);
      if (!process()) return;
    }
    wait_read();
  }

  bool alive() const { return !dead_ && !close_sent_; }
  Vsn vsn() const { return vsn_; }
  std::unordered_map<std::string, Channel>& channels() { return channels_; }

  void send_message(const Message& m) { send_frame(ws::Opcode::text, encode_message(m, vsn_)); }
  void send_frame(ws::Opcode op, std::string_view payload) { send_raw(ws::encode(op, payload)); }

  void tell(const std::string& topic, std::string_view status, const std::string& message) {
    send_message(Message{
        std::nullopt, std::nullopt, topic, "system",
        json{{"extension", "system"}, {"status", status}, {"message", message}, {"channel", sub_topic(topic)}}});
  }

  // Sends a close frame; the socket is shut once it is written.
  void close(std::uint16_t code, std::string_view reason) {
    if (dead_ || close_sent_) return;
    // Queued before close_sent_ is set, since send_raw drops whatever comes after that; this makes
    // the close frame the last one. flush calls finish once the queue is empty.
    send_raw(ws::encode_close(code, reason));
    close_sent_ = true;
    if (!writing_) finish();
  }

  // Ends the connection at once, whatever is unsent.
  void abort() {
    if (dead_) return;
    // Set before the socket is closed: pending operations then complete with an error and their
    // handlers call abort again, which must do nothing.
    dead_ = true;
    boost::system::error_code ec;
    sock_.close(ec);
    for (auto& [topic, ch] : channels_) unindex(topic);
    channels_.clear();
    state_->conns.erase(this);
  }

  // Called from the five-second sweep, so a limit may be noticed that much late. A stall is
  // measured from the start of the current write batch. An idle client first gets a close frame;
  // if one was already sent, the connection is aborted.
  void check_timeouts(Clock::time_point now) {
    if (dead_) return;
    if (writing_ && now - write_started_ > std::chrono::seconds(state_->limits.write_stall_seconds)) {
      log::warn("realtime: dropped a client that stopped reading");
      return abort();
    }
    if (now - last_in_ > std::chrono::seconds(state_->limits.idle_seconds)) {
      if (close_sent_) return abort();
      close(ws::close_code::going_away, "idle");
    }
  }

 private:
  // Waits for readability without supplying a buffer, so a waiting connection ties up no read
  // memory. The captured shared_ptr keeps the connection alive meanwhile.
  void wait_read() {
    sock_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](boost::system::error_code ec) {
      if (ec || self->dead_) return self->abort();
      self->on_readable();
    });
  }

  void on_readable() {
    // One buffer can serve the connections in turn because feed copies the bytes out before this
    // method returns.
    auto& buf = state_->scratch;
    for (;;) {
      boost::system::error_code ec;
      size_t n = sock_.read_some(asio::buffer(buf), ec);
      // The socket is non-blocking, so running out of data shows up as would_block and ends the
      // loop normally. End of stream arrives as an error and aborts below.
      if (ec == asio::error::would_block || ec == asio::error::try_again) break;
      if (ec || n == 0) return abort();
      last_in_ = Clock::now();
      // Once our close is sent, whatever else comes is dropped.
      if (close_sent_) continue;
      decoder_.feed(std::string_view(buf.data(), n));
      // No new read wait is set in this case. If a close frame is queued, the pending write keeps
      // the connection alive until it is out.
      if (!process()) return;
      // A read that did not fill the buffer has most likely drained the socket, so this saves a
      // call that would report would_block. Later bytes wake the next wait.
      if (n < buf.size()) break;
    }
    decoder_.shrink();
    if (!dead_) wait_read();
  }

  // Handles every complete event; false once the connection is closing.
  bool process() {
    std::optional<ws::Violation> violation;
    while (auto ev = decoder_.next(violation)) {
      handle(*ev);
      // A reply can overflow the queue and abort, and a close event sends our own close. Frames
      // still in the decoder are then left unhandled.
      if (dead_ || close_sent_) return false;
    }
    // next returns nullopt both when bytes are missing and after a violation; this value tells the
    // two apart.
    if (violation) {
      log::info("realtime: closed a connection: " + violation->reason);
      close(violation->code, violation->reason);
      return false;
    }
    return true;
  }

  void handle(ws::Event& ev) {
    // The payload size before decoding, which allow_broadcast later charges against the byte
    // allowance.
    last_size_ = ev.data.size();
    switch (ev.kind) {
      case ws::Event::ping: return send_frame(ws::Opcode::pong, ev.data);
      case ws::Event::pong: return;
      // Echoes the peer's code, so 1001 is answered with 1001; when the peer sent none (0) the
      // answer is 1000.
      case ws::Event::close: return close(ev.close_code ? ev.close_code : ws::close_code::normal, "");
      case ws::Event::text: {
        auto m = decode_message(ev.data, vsn_);
        if (!m) {
          log::info("realtime: closed a connection: malformed message");
          return close(ws::close_code::invalid_data, "malformed message: " + m.error());
        }
        return on_message(*m);
      }
      case ws::Event::binary: {
        auto p = decode_broadcast_push(ev.data);
        if (!p) {
          log::info("realtime: closed a connection: malformed binary message");
          return close(ws::close_code::invalid_data, "malformed message: " + p.error());
        }
        return on_broadcast_push(*p);
      }
    }
  }

  void reply(const Message& to, std::string_view status, json response) {
    send_message(realtime::reply(to, status, std::move(response)));
  }
  void refuse(const Message& to, const std::string& reason) { reply(to, "error", json{{"reason", reason}}); }

  // Joining and leaving come before the lookup because they must work for topics without a
  // channel. The other events need a finished join, so a message sent while the tables are still
  // being checked is refused as "unmatched topic".
  void on_message(Message& m) {
    if (m.topic == "phoenix") {
      if (m.event == "heartbeat") return reply(m, "ok", json::object());
      return refuse(m, "unknown event");
    }
    if (m.event == "phx_join") return join(m);
    if (m.event == "phx_leave") return leave(m);
    auto it = channels_.find(m.topic);
    if (it == channels_.end() || !it->second.joined) return refuse(m, "unmatched topic");
    if (m.event == "access_token") return refresh(m, it->second);
    if (m.event == "broadcast") return broadcast_json(m, it->second);
    if (m.event == "presence") return refuse(m, "presence is not available in the local backend");
    refuse(m, "unknown event");
  }

  // The token a join or refresh carries: the API key alone (or none) reads
  // as anon; anything else must be a valid token of ours.
  Result<std::shared_ptr<const Reader>, std::string> authorize(const json& token) {
    const AppContext& app = state_->app;
    // A token that is not a text counts as none, and so reads as anon.
    std::string text = token.is_string() ? token.get<std::string>() : "";
    // The Reader built here has exp 0, which the expiry checks skip, so it does not run out.
    if (text.empty() ||
        (!app.keys.publishable_key.empty() && crypto::constant_time_equal(text, app.keys.publishable_key)))
      return std::make_shared<const Reader>(Reader{"anon", R"({"role":"anon"})", "", 0});
    auto verified = state_->app.tokens.verify(text, app.keys.jwt_secret, now_seconds());
    if (!verified) {
      if (verified.error() == auth::JwtError::expired) return fail(std::string("Token has expired"));
      return fail(std::string("Invalid token: it is malformed, forged or signed with another key"));
    }
    const json& claims = (*verified)->claims;
    auto role = claims.find("role");
    std::string r = role != claims.end() && role->is_string() ? role->get<std::string>() : "";
    // A missing role, or one that is not a text, has become "" above and is refused here too.
    if (r != "anon" && r != "authenticated" && r != "service_role")
      return fail(std::string("Invalid token: its role is not allowed"));
    std::string sub;
    if (auto s = claims.find("sub"); s != claims.end() && s->is_string()) sub = s->get<std::string>();
    if (r == "authenticated" && sub.empty()) return fail(std::string("Invalid token: no subject"));
    // A new object on each call: deliver compares Reader pointers to see whether a channel was
    // re-authorised.
    return std::make_shared<const Reader>(Reader{r, (*verified)->claims_text, sub, (*verified)->exp});
  }

  // Validates the request, then stores the channel as not yet joined. Without bindings the join
  // finishes at once; with them a worker checks the tables and the outcome is posted back to the
  // I/O thread.
  void join(Message& m) {
    // A second join of a topic replaces the first. The old channel goes before the new request is
    // checked, so a refused rejoin leaves the topic unjoined, and a rejoin at the channel limit
    // frees its own place.
    if (auto old = channels_.find(m.topic); old != channels_.end()) {
      unindex(m.topic);
      channels_.erase(old);
    }
    if (channels_.size() >= state_->limits.max_channels) return refuse(m, "too many channels on one connection");
    const json& config =
        m.payload.contains("config") && m.payload["config"].is_object() ? m.payload["config"] : json::object();
    if (config.value("private", false) == true)
      return refuse(m, "private channels are not available in the local backend");
    auto reader = authorize(m.payload.contains("access_token") ? m.payload["access_token"] : json());
    if (!reader) return refuse(m, reader.error());

    auto bindings = std::make_shared<std::vector<Binding>>();
    if (config.contains("postgres_changes")) {
      const json& pc = config["postgres_changes"];
      if (!pc.is_array() || pc.size() > 100) return refuse(m, "postgres_changes must be a list");
      for (const json& b : pc) {
        if (!b.is_object()) return refuse(m, "each postgres_changes entry must be an object");
        Binding binding;
        json event = b.contains("event") ? b["event"] : json();
        // Lower-cased for the comparison only; the reply echoes the client's spelling, so "Insert"
        // passes and comes back as "Insert".
        std::string ev = event.is_string() ? to_lower(event.get<std::string>()) : "";
        if (ev != "*" && ev != "insert" && ev != "update" && ev != "delete")
          return refuse(m, "postgres_changes event must be one of *, INSERT, UPDATE, DELETE");
        binding.event = event.get<std::string>();
        binding.schema = b.contains("schema") ? b["schema"] : json();
        binding.table = b.contains("table") ? b["table"] : json();
        binding.filter = b.contains("filter") ? b["filter"] : json();
        if (!binding.schema.is_string() || binding.schema.get<std::string>().empty())
          return refuse(m, "postgres_changes needs a schema");
        if (!binding.table.is_null() && !binding.table.is_string()) return refuse(m, "table must be a text");
        if (!binding.filter.is_null()) {
          if (!binding.filter.is_string()) return refuse(m, "filter must be a text");
          if (binding.table.is_null() || binding.table == "*") return refuse(m, "a filter needs a table");
          auto conditions = parse_filter(binding.filter.get<std::string>());
          if (!conditions) return refuse(m, conditions.error());
          binding.conditions = std::move(*conditions);
        }
        // Ids taken before a later entry is refused are not given back. The sequence may have
        // gaps, as the ids need only differ.
        binding.id = state_->next_binding++;
        bindings->push_back(std::move(binding));
      }
    }

    Channel ch;
    ch.join_ref = m.join_ref.value_or(m.ref.value_or(""));
    ch.serial = state_->next_serial++;
    ch.bindings = bindings;
    ch.reader = std::move(*reader);
    if (config.contains("broadcast") && config["broadcast"].is_object()) {
      ch.broadcast_self = config["broadcast"].value("self", false) == true;
      ch.broadcast_ack = config["broadcast"].value("ack", false) == true;
    }
    std::uint64_t serial = ch.serial;
    // Stored before the table check, so a pending join already counts towards max_channels.
    channels_[m.topic] = std::move(ch);

    if (bindings->empty()) return joined(m, serial);
    // The tables and filters are checked by the database, off this thread.
    json checks = json::array();
    for (const auto& b : *bindings) {
      // A binding on a whole schema names no table, so there is nothing to look up.
      if (b.table.is_null() || b.table == "*") continue;
      checks.push_back(json{{"schema", b.schema}, {"table", b.table}, {"set", conditions_json(b.conditions)}});
    }
    auto state = state_;
    // join returns before this task runs, so the task owns its data: m is copied, checks is moved
    // in, and self and state keep their objects alive.
    asio::post(state->workers, [state, self = shared_from_this(), m, serial, checks = std::move(checks)]() mutable {
      std::string problem = check_tables(state->app, checks);
      asio::post(state->io, [self, m = std::move(m), serial, problem = std::move(problem)] {
        // Back on the I/O thread, where the client may have left, rejoined or gone in the
        // meantime. If the first join had serial 5 and a rejoin got 6, the result for 5 is dropped
        // here.
        auto it = self->channels_.find(m.topic);
        if (self->dead_ || it == self->channels_.end() || it->second.serial != serial) return;
        if (!problem.empty()) {
          self->channels_.erase(it);
          return self->refuse(m, problem);
        }
        self->joined(m, serial);
      });
    });
  }

  // Runs on a worker thread, where it may block for up to ten seconds waiting for a pooled
  // connection. Returns an empty text when the tables pass, otherwise the first problem met. Being
  // static, it has no access to connection state, which belongs to the I/O thread.
  static std::string check_tables(AppContext& app, const json& checks) {
    // Reached with an empty list when the bindings cover whole schemas; no database connection is
    // taken then.
    if (checks.empty()) return {};
    auto lease = app.pool.acquire(std::chrono::seconds(10));
    if (!lease) return "Unable to subscribe to changes: the database is not available";
    for (const auto& c : checks) {
      auto r = (*lease)->exec_params(
          "select realtime_local.subscription_problem($1, $2, $3::jsonb)",
          {c["schema"].get<std::string>(), c["table"].get<std::string>(), dump(json::array({c["set"]}))});
      if (!r) return "Unable to subscribe to changes: the database is not available";
      // A null result means the function found no problem with this entry.
      if (r->rows() == 1 && !r->is_null(0, 0))
        return "Unable to subscribe to changes with given parameters: " + std::string(r->get(0, 0));
    }
    return {};
  }

  // Completes a join: from here the topic index lists the connection, so broadcasts can reach it.
  // The reply lists the bindings in the order the client sent them, now with their ids.
  void joined(const Message& m, std::uint64_t serial) {
    auto it = channels_.find(m.topic);
    if (it == channels_.end() || it->second.serial != serial) return;
    Channel& ch = it->second;
    ch.joined = true;
    state_->topics[m.topic].emplace(this, weak_from_this());
    json changes = json::array();
    for (const auto& b : *ch.bindings)
      changes.push_back(
          json{{"id", b.id}, {"event", b.event}, {"schema", b.schema}, {"table", b.table}, {"filter", b.filter}});
    reply(m, "ok", json{{"postgres_changes", changes}});
    if (!ch.bindings->empty())
      send_message(Message{m.join_ref, std::nullopt, m.topic, "system",
                           json{{"extension", "postgres_changes"},
                                {"status", "ok"},
                                {"message", "Subscribed to PostgreSQL"},
                                {"channel", sub_topic(m.topic)}}});
  }

  void leave(const Message& m) {
    // erase returns 0 for a topic without a channel, which skips unindex; the client is answered
    // ok all the same.
    if (channels_.erase(m.topic)) unindex(m.topic);
    reply(m, "ok", json::object());
  }

  // Replaces the reader and leaves serial, bindings and topic index as they are. A change matched
  // under the old reader but not yet delivered is dropped by deliver.
  void refresh(const Message& m, Channel& ch) {
    auto reader = authorize(m.payload.contains("access_token") ? m.payload["access_token"] : json());
    if (!reader) {
      // Until a valid token comes, the channel receives nothing.
      ch.reader = nullptr;
      refuse(m, reader.error());
      return tell(m.topic, "error", reader.error());
    }
    ch.reader = std::move(*reader);
    ch.expiry_told = false;
    reply(m, "ok", json::object());
  }

  // Relays to the channel's other members (and to the sender when it asked
  // for its own messages).
  template <class Send>
  void relay(const std::string& topic, const Channel& from, Send send) {
    // Copied before the first send: a send that overflows this connection's own queue aborts it
    // and destroys the Channel that from refers to.
    bool to_self = from.broadcast_self;
    auto it = state_->topics.find(topic);
    if (it == state_->topics.end()) return;
    // Strong references are gathered before sending, because a send may abort a member and so
    // erase it from the map being walked.
    std::vector<std::shared_ptr<Connection>> members;
    for (auto& [ptr, weak] : it->second)
      if (auto c = weak.lock()) members.push_back(std::move(c));
    double now = static_cast<double>(now_seconds());
    for (auto& c : members) {
      if (c.get() == this && !to_self) continue;
      if (!c->alive()) continue;
      // Members whose token is invalid or expired hear nothing, as with changes.
      auto ch = c->channels().find(topic);
      if (ch == c->channels().end() || !ch->second.reader) continue;
      if (ch->second.reader->exp > 0 && now >= ch->second.reader->exp) continue;
      send(*c);
    }
  }

  // Broadcasts a member may send: bytes and messages refilled each second,
  // so one member cannot flood the others out of their send queues.
  bool allow_broadcast(size_t bytes) {
    // Both allowances start full and grow with the time passed, up to the burst. Once emptied,
    // they regain 8 MiB and 500 messages in one second and are full after two. A refused broadcast
    // is not charged, but both must have enough for one to pass.
    constexpr double kBurstBytes = 16.0 * 1024 * 1024, kBytesPerSecond = 8.0 * 1024 * 1024;
    constexpr double kBurstMessages = 1000, kMessagesPerSecond = 500;
    auto now = Clock::now();
    double dt = std::chrono::duration<double>(now - refilled_).count();
    refilled_ = now;
    byte_allowance_ = std::min(kBurstBytes, byte_allowance_ + dt * kBytesPerSecond);
    message_allowance_ = std::min(kBurstMessages, message_allowance_ + dt * kMessagesPerSecond);
    if (byte_allowance_ < static_cast<double>(bytes) || message_allowance_ < 1) return false;
    byte_allowance_ -= static_cast<double>(bytes);
    message_allowance_ -= 1;
    return true;
  }

  void broadcast_json(const Message& m, Channel& ch) {
    if (!ch.reader) return refuse(m, "the channel's token is not valid");
    // Charged on the size of the whole received message and before the event is checked, so a
    // malformed broadcast uses up allowance too.
    if (!allow_broadcast(last_size_)) return refuse(m, "too many broadcasts: slow down");
    if (!m.payload.contains("event") || !m.payload["event"].is_string()) return refuse(m, "a broadcast needs an event");
    // The client's payload is relayed with its other fields intact; type is overwritten whatever
    // the client put there.
    json payload = m.payload;
    payload["type"] = "broadcast";
    Message out{std::nullopt, std::nullopt, m.topic, "broadcast", std::move(payload)};
    bool ack = ch.broadcast_ack;  // relaying may drop this very connection
    relay(m.topic, ch, [&](Connection& c) { c.send_message(out); });
    if (ack) reply(m, "ok", json::object());
  }

  void on_broadcast_push(const BroadcastPush& p) {
    // Gives refuse and reply a topic and refs to answer to. Empty refs become absent ones.
    Message m{p.join_ref.empty() ? std::nullopt : std::optional<std::string>(p.join_ref),
              p.ref.empty() ? std::nullopt : std::optional<std::string>(p.ref), p.topic, "broadcast", json::object()};
    auto it = channels_.find(p.topic);
    if (it == channels_.end() || !it->second.joined) return refuse(m, "unmatched topic");
    Channel& ch = it->second;
    if (!ch.reader) return refuse(m, "the channel's token is not valid");
    if (!allow_broadcast(last_size_)) return refuse(m, "too many broadcasts: slow down");
    bool ack = ch.broadcast_ack;  // relaying may drop this very connection
    if (p.json) {
      // With exceptions turned off, a parse failure yields a discarded value. A bad payload
      // refuses the broadcast, while bad meta is merely left out.
      json payload = json::parse(p.payload, nullptr, false);
      if (payload.is_discarded()) return refuse(m, "broadcast payload is not JSON");
      json body{{"type", "broadcast"}, {"event", p.event}, {"payload", std::move(payload)}};
      if (!p.meta.empty()) {
        json meta = json::parse(p.meta, nullptr, false);
        if (!meta.is_discarded()) body["meta"] = std::move(meta);
      }
      Message out{std::nullopt, std::nullopt, p.topic, "broadcast", std::move(body)};
      relay(p.topic, ch, [&](Connection& c) { c.send_message(out); });
    } else {
      // Encoded once, as the same bytes go to each recipient.
      std::string frame = encode_broadcast(p.topic, p.event, p.meta, false, p.payload);
      // Raw bytes reach only clients that read binary broadcasts.
      relay(p.topic, ch, [&](Connection& c) {
        if (c.vsn() == Vsn::v2) c.send_frame(ws::Opcode::binary, frame);
      });
    }
    if (ack) reply(m, "ok", json::object());
  }

  // Removes the topic along with its last member, so the index does not keep names nobody uses. It
  // does nothing for a connection not indexed, such as one whose join is still pending.
  void unindex(const std::string& topic) {
    auto it = state_->topics.find(topic);
    if (it == state_->topics.end()) return;
    it->second.erase(this);
    if (it->second.empty()) state_->topics.erase(it);
  }

  // Unsent bytes are bounded: a client that does not keep up is dropped
  // rather than held in memory.
  void send_raw(std::string bytes) {
    if (dead_ || close_sent_) return;
    // queued_bytes_ still includes the batch being written, while queue_.size() counts just the
    // messages waiting behind it.
    if (queued_bytes_ + bytes.size() > state_->limits.max_queue_bytes ||
        queue_.size() >= state_->limits.max_queue_messages) {
      log::warn("realtime: dropped a client that fell behind");
      return abort();
    }
    queued_bytes_ += bytes.size();
    queue_.push_back(std::move(bytes));
    if (!writing_) flush();
  }

  // Writes one batch of up to 64 messages; the completion handler calls flush again until the
  // queue is empty. writing_ keeps a second async_write from starting, as two at once could
  // interleave their bytes.
  void flush() {
    if (dead_) return;
    if (queue_.empty()) {
      // The close frame was the last message queued, and it has now been written.
      if (close_sent_) finish();
      return;
    }
    writing_ = true;
    write_started_ = Clock::now();
    in_flight_.clear();
    while (!queue_.empty() && in_flight_.size() < 64) {
      in_flight_.push_back(std::move(queue_.front()));
      queue_.pop_front();
    }
    // These buffers point into the strings of in_flight_, which must therefore stay untouched
    // until the handler runs.
    std::vector<asio::const_buffer> buffers;
    buffers.reserve(in_flight_.size());
    for (const auto& b : in_flight_) buffers.emplace_back(asio::buffer(b));
    asio::async_write(sock_, buffers, [self = shared_from_this()](boost::system::error_code ec, size_t) {
      self->writing_ = false;
      for (const auto& b : self->in_flight_) self->queued_bytes_ -= b.size();
      self->in_flight_.clear();
      self->in_flight_.shrink_to_fit();
      if (ec) return self->abort();
      self->flush();
    });
  }

  void finish() {
    boost::system::error_code ec;
    sock_.shutdown(tcp::socket::shutdown_both, ec);
    abort();
  }

  std::shared_ptr<Hub::State> state_;
  tcp::socket sock_;
  ws::Decoder decoder_;
  Vsn vsn_;
  std::unordered_map<std::string, Channel> channels_;
  std::deque<std::string> queue_;
  std::vector<std::string> in_flight_;
  size_t queued_bytes_ = 0;
  bool writing_ = false;
  bool close_sent_ = false;
  bool dead_ = false;
  Clock::time_point last_in_;
  Clock::time_point write_started_;
  size_t last_size_ = 0;  // of the message being handled
  Clock::time_point refilled_ = Clock::now();
  // This and the next value repeat the burst sizes in allow_broadcast, so that a new connection
  // starts with full allowances; change them together.
  double byte_allowance_ = 16.0 * 1024 * 1024;
  double message_allowance_ = 1000;
};

// One timer serves the whole hub. It is set again after a pass has ended, so passes do not
// overlap.
void Hub::State::start_sweep() {
  sweep.expires_after(std::chrono::seconds(5));
  sweep.async_wait([this](boost::system::error_code ec) {
    if (ec || closed) return;
    auto now = Clock::now();
    // Collected first, because check_timeouts can abort a connection and erase it from conns
    // during the walk.
    std::vector<std::shared_ptr<Connection>> all;
    all.reserve(conns.size());
    for (auto& [ptr, weak] : conns)
      if (auto c = weak.lock()) all.push_back(std::move(c));
    for (auto& c : all) c->check_timeouts(now);
    start_sweep();
  });
}

Hub::Hub(asio::io_context& io, AppContext& app, asio::thread_pool& workers, Limits limits)
    : state_(std::make_shared<State>(io, app, workers, limits)) {
  // Every subscriber holds a socket: the usual soft limit of 1,024
  // descriptors would cap them well below what one gateway can serve.
  rlimit lim{};
  // With a hard limit of 4,096 the soft limit rises to 4,096; with 1,048,576 it rises to 65,536. A
  // soft limit already at 65,536 or above is left alone, and if setrlimit fails the old one stays.
  if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max && lim.rlim_cur < 65536) {
    lim.rlim_cur = std::min<rlim_t>(lim.rlim_max, 65536);
    ::setrlimit(RLIMIT_NOFILE, &lim);
  }
  state_->start_sweep();
}

Hub::~Hub() {
  // Covers a sweep whose handler was already queued when cancel came, since that handler gets no
  // error.
  state_->closed = true;
  state_->sweep.cancel();
}

namespace {

// An answer on a connection that never became a WebSocket.
void refuse_upgrade(tcp::socket socket, int status, std::string_view reason, const std::string& message,
                    std::string_view extra_header = {}) {
  auto body = dump(json{{"message", message}});
  // Text and socket are shared with the handler because the write outlasts this function.
  // extra_header must bring its own line end, as the blank line follows directly.
  auto text = std::make_shared<std::string>(
      "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
      "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\nConnection: close\r\n" + std::string(extra_header) + "\r\n" + body);
  auto sock = std::make_shared<tcp::socket>(std::move(socket));
  asio::async_write(*sock, asio::buffer(*text), [sock, text](boost::system::error_code, size_t) {
    boost::system::error_code ec;
    sock->shutdown(tcp::socket::shutdown_both, ec);
    sock->close(ec);
  });
}

// Looks for one item in a comma-separated header, ignoring case: "keep-alive, Upgrade" contains
// "upgrade". A missing header contains nothing.
bool has_token(const std::string* header, std::string_view token) {
  if (!header) return false;
  for (auto& part : split(*header, ','))
    if (iequals(trim(part), token)) return true;
  return false;
}

}  // namespace

// Must run on the I/O thread, since starting a connection writes to the hub's maps. The checks
// come before a Connection exists, so a failure can still be answered in plain HTTP.
void Hub::upgrade(tcp::socket socket, http::Request head, std::string leftover) {
  if (state_->closed) return;
  if (head.path != "/realtime/v1/websocket" && head.path != "/realtime/v1/websocket/")
    return refuse_upgrade(std::move(socket), 404, "Not Found", "Not found");
  if (head.method != "GET" || !has_token(head.header("upgrade"), "websocket") ||
      !has_token(head.header("connection"), "upgrade"))
    return refuse_upgrade(std::move(socket), 400, "Bad Request", "Expected a WebSocket upgrade");
  const std::string* version = head.header("sec-websocket-version");
  if (!version || trim(*version) != "13")
    return refuse_upgrade(std::move(socket), 426, "Upgrade Required", "Unsupported WebSocket version",
                          "Sec-WebSocket-Version: 13\r\n");
  const std::string* key = head.header("sec-websocket-key");
  // Sixteen bytes in base64 take 24 characters. Only the length is checked, not the content.
  if (!key || trim(*key).size() != 24)
    return refuse_upgrade(std::move(socket), 400, "Bad Request", "Missing or malformed Sec-WebSocket-Key");

  auto params = http::parse_query(head.query);
  if (!params) return refuse_upgrade(std::move(socket), 400, "Bad Request", "Malformed query string");
  // A client that names no version gets v1; an unknown version is refused.
  Vsn vsn = Vsn::v1;
  if (const std::string* v = http::find_param(*params, "vsn")) {
    if (*v == "2.0.0") vsn = Vsn::v2;
    else if (*v != "1.0.0")
      return refuse_upgrade(std::move(socket), 400, "Bad Request", "Unsupported serializer version");
  }
  // The API key comes in the query (browsers cannot set headers here).
  http::Request key_only;
  // identify sees nothing but this key, so other headers of the request do not affect the result.
  // The query parameter wins over the header.
  if (const std::string* apikey = http::find_param(*params, "apikey")) key_only.headers.emplace_back("apikey", *apikey);
  else if (const std::string* h = head.header("apikey")) key_only.headers.emplace_back("apikey", *h);
  if (!auth::identify(key_only, state_->app.keys, now_seconds(), &state_->app.tokens))
    return refuse_upgrade(std::move(socket), 401, "Unauthorized", "Invalid API key");

  std::string response =
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
      ws::accept_key(*key) + "\r\n";
  // Sent only when the client offered it, because browsers fail a connection whose server picks a
  // subprotocol they did not ask for.
  if (has_token(head.header("sec-websocket-protocol"), "phoenix")) response += "Sec-WebSocket-Protocol: phoenix\r\n";
  response += "\r\n";
  auto conn = std::make_shared<Connection>(state_, std::move(socket), vsn);
  conn->start(std::move(response), std::move(leftover));
  log::info("GET /realtime/v1/websocket 101");
}

void Hub::close_all() {
  // Collected first, since closing a connection with a full queue aborts it and erases it from
  // conns. The close frames are written asynchronously, so the I/O thread must keep running for
  // them to go out.
  std::vector<std::shared_ptr<Connection>> all;
  for (auto& [ptr, weak] : state_->conns)
    if (auto c = weak.lock()) all.push_back(std::move(c));
  for (auto& c : all) c->close(ws::close_code::going_away, "server shutting down");
}

// Finds the channels whose bindings match one change. The walk is posted to the I/O thread and the
// caller blocks for the answer, so calling this on the I/O thread would make it wait for itself.
// Filter conditions are not evaluated here; they are returned with the binding ids.
std::vector<Candidate> Hub::candidates(const std::string& schema, const std::string& table, const std::string& op) {
  auto promise = std::make_shared<std::promise<std::vector<Candidate>>>();
  auto future = promise->get_future();
  asio::post(state_->io, [state = state_, promise, schema, table, op] {
    std::vector<Candidate> out;
    // Told after the walk: a send may drop a connection, and with it its
    // entry in the map being walked.
    std::vector<std::pair<std::shared_ptr<Connection>, std::string>> expired;
    double now = static_cast<double>(now_seconds());
    for (auto& [ptr, weak] : state->conns) {
      auto conn = weak.lock();
      if (!conn || !conn->alive()) continue;
      for (auto& [topic, ch] : conn->channels()) {
        if (!ch.joined || !ch.reader || ch.bindings->empty()) continue;
        Candidate cand;
        for (const auto& b : *ch.bindings) {
          if (b.schema != schema) continue;
          // A null table, like "*", matches any table in the schema.
          if (b.table.is_string() && b.table != "*" && b.table != table) continue;
          if (b.event != "*" && !iequals(b.event, op)) continue;
          cand.bindings.emplace_back(b.id, &b.conditions);
        }
        if (cand.bindings.empty()) continue;
        // An expired token stops the flow until the client sends a new one.
        if (ch.reader->exp > 0 && now >= ch.reader->exp) {
          // The notice goes out when a change arrives that the channel would have matched, not at
          // the moment of expiry.
          if (!ch.expiry_told) {
            ch.expiry_told = true;
            expired.emplace_back(conn, topic);
          }
          continue;
        }
        cand.conn = conn;
        cand.topic = topic;
        cand.serial = ch.serial;
        cand.reader = ch.reader;
        // cand.bindings points at conditions inside this vector, so the candidate has to share its
        // ownership.
        cand.keep = ch.bindings;
        out.push_back(std::move(cand));
      }
    }
    for (auto& [conn, topic] : expired)
      conn->tell(topic, "error", "Token has expired: send a new access_token to receive changes again");
    promise->set_value(std::move(out));
  });
  // Once the I/O thread has stopped (shutting down) no answer comes.
  for (int i = 0; i < 100; ++i) {
    // A hundred waits of 50 ms add up to about five seconds. After that the caller gets an empty
    // list, the same as when nothing matched.
    if (future.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready) return future.get();
    if (state_->io.stopped()) return {};
  }
  return {};
}

// data must already be JSON text, because it is spliced into the message without being parsed or
// escaped.
void Hub::deliver(std::vector<std::pair<Candidate, std::vector<std::int64_t>>> targets, std::string data) {
  asio::post(state_->io, [targets = std::move(targets), data = std::move(data)] {
    for (const auto& [cand, ids] : targets) {
      auto conn = cand.conn.lock();
      if (!conn || !conn->alive()) continue;
      // The candidate still owns the Reader it was matched with, so a newer one cannot have the
      // same address and comparing pointers is enough.
      auto it = conn->channels().find(cand.topic);
      // Joined again, left, or re-authorised since the check: not for it.
      if (it == conn->channels().end() || it->second.serial != cand.serial || it->second.reader != cand.reader)
        continue;
      std::string head = dump(json(cand.topic));
      std::string payload = R"({"ids":)" + dump(json(ids)) + R"(,"data":)" + data + "}";
      // For id 7 on "realtime:a", v2 gets
      // [null,null,"realtime:a","postgres_changes",{"ids":[7],"data":...}], while v1 gets the same
      // parts as an object with named fields.
      if (conn->vsn() == Vsn::v2) {
        conn->send_frame(ws::Opcode::text, "[null,null," + head + R"(,"postgres_changes",)" + payload + "]");
      } else {
        conn->send_frame(ws::Opcode::text, R"({"join_ref":null,"ref":null,"topic":)" + head +
                                               R"(,"event":"postgres_changes","payload":)" + payload + "}");
      }
    }
  });
}

}  // namespace kelvoria::gateway::realtime
