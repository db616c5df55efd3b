#pragma once
#include <utility>  // before asio: boost 1.74 awaitable.hpp misses it

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <functional>
#include <memory>
#include <string>

#include "http/types.hpp"

namespace kelvoria::gateway::http {

struct ServerLimits {
  size_t max_body = 10 * 1024 * 1024;  // larger bodies get 413
  size_t max_header = 64 * 1024;       // request line + headers
  int idle_seconds = 30;               // keep-alive and slow clients
  // Requests under this path prefix are handled whole on a worker: the body
  // is read through Request::read_body and a FileBody is sent as it is read,
  // so neither is held in memory; their size is the handler's to judge.
  std::string streamed_prefix;
  // Where streamed requests run, so that slow uploads and downloads never
  // take the workers of the other requests; the workers when null.
  boost::asio::thread_pool* stream_workers = nullptr;
  // WebSocket upgrades under this path prefix leave HTTP: the socket, the
  // request head and any bytes read past it go to `upgrade`, on the I/O
  // thread.
  std::string upgrade_prefix;
  std::function<void(boost::asio::ip::tcp::socket, Request, std::string)> upgrade;
};

// HTTP/1.1 on one I/O thread; each request is handled on the worker pool so
// blocking database calls never stall reading or writing other connections.
class Server {
 public:
  using Handler = std::function<Response(const Request&)>;
  Server(boost::asio::io_context& io, boost::asio::thread_pool& workers, Handler handler, ServerLimits limits = {});
  // Binds and starts accepting; returns an error text on failure.
  std::string listen(const std::string& host, unsigned short port);
  unsigned short port() const;
  void stop();

  struct State;  // shared with the connection coroutines

 private:
  std::shared_ptr<State> state_;
};

}  // namespace kelvoria::gateway::http
