#pragma once
#include <utility>  // before asio: boost 1.74 awaitable.hpp misses it

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "http/types.hpp"
#include "realtime/phoenix.hpp"

namespace kelvoria::gateway {
struct AppContext;
}

namespace kelvoria::gateway::realtime {

struct Limits {
  size_t max_message = 1024 * 1024;          // one client message, assembled
  size_t max_queue_bytes = 4 * 1024 * 1024;  // unsent bytes before a client counts as gone
  size_t max_queue_messages = 4096;          // unsent messages, likewise
  size_t max_channels = 100;                 // per connection
  int idle_seconds = 120;                    // clients heartbeat every 25 s
  int write_stall_seconds = 30;              // a write that long in flight drops the client
};

class Connection;

// Who a channel listens as: the role and claims of the token it joined (or
// last refreshed) with, checked against every change it would receive.
struct Reader {
  std::string role;
  std::string claims;
  std::string sub;
  double exp = 0;  // 0: no expiry (the API key alone)
};

// A channel's interest in one change: the bindings whose event and table it
// fits, each with its filter conditions.
struct Candidate {
  std::weak_ptr<Connection> conn;
  std::string topic;
  std::uint64_t serial = 0;  // the join this was taken from
  std::shared_ptr<const Reader> reader;
  std::vector<std::pair<std::int64_t, const std::vector<Condition>*>> bindings;
  std::shared_ptr<const void> keep;  // keeps the conditions alive
};

// All realtime connections, on the server's single I/O thread: the WebSocket
// upgrade, the channel protocol, broadcast, and delivery of database changes
// that the change source has checked. Nothing here blocks: database work runs
// on the workers and answers come back to the I/O thread.
class Hub {
 public:
  Hub(boost::asio::io_context& io, AppContext& app, boost::asio::thread_pool& workers, Limits limits = {});
  ~Hub();
  Hub(const Hub&) = delete;
  Hub& operator=(const Hub&) = delete;

  // A request for the WebSocket path, handed over by the HTTP server with
  // the bytes it read past the head. I/O thread.
  void upgrade(boost::asio::ip::tcp::socket socket, http::Request head, std::string leftover);
  // Ends every connection (going away). I/O thread.
  void close_all();

  // For the change source (any thread): the channels that listen to a change
  // of `op` on schema.table, taken on the I/O thread.
  std::vector<Candidate> candidates(const std::string& schema, const std::string& table, const std::string& op);
  // Sends one checked change: each channel gets the ids of its bindings
  // that matched. `data` is the event's JSON text. Any thread.
  void deliver(std::vector<std::pair<Candidate, std::vector<std::int64_t>>> targets, std::string data);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace kelvoria::gateway::realtime
