#include <utility>  // before asio: boost 1.74 awaitable.hpp misses it

#include "http/server.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <limits>
#include <optional>

#include "util/log.hpp"
#include "util/strings.hpp"

namespace kelvoria::gateway::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;

struct Server::State {
  asio::io_context& io;
  asio::thread_pool& workers;
  Handler handler;
  ServerLimits limits;
  tcp::acceptor acceptor;
  State(asio::io_context& i, asio::thread_pool& w, Handler h, ServerLimits l)
      : io(i), workers(w), handler(std::move(h)), limits(l), acceptor(i) {}
};

namespace {

Request to_request(bhttp::request<bhttp::string_body>& msg) {
  Request r;
  r.method = std::string(msg.method_string());
  std::string_view target = msg.target();
  size_t q = target.find('?');
  r.path = std::string(target.substr(0, q));
  if (q != std::string_view::npos) r.query = std::string(target.substr(q + 1));
  for (const auto& field : msg) {
    std::string name = to_lower(field.name_string());
    std::string value(field.value());
    bool merged = false;
    for (auto& [k, v] : r.headers) {
      if (k == name) {
        v += ", " + value;
        merged = true;
        break;
      }
    }
    if (!merged) r.headers.emplace_back(std::move(name), std::move(value));
  }
  r.body = std::move(msg.body());
  return r;
}

Response plain_error(int status, const std::string& code, const std::string& message) {
  return Response::json(status, {{"code", code}, {"message", message}, {"details", nullptr}, {"hint", nullptr}});
}

// One connection: read a request, hand it to a worker, write the answer,
// repeat while the client keeps the connection alive. All socket work runs
// on the single I/O thread, so no strand is needed.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, std::shared_ptr<Server::State> state)
      : stream_(std::move(socket)), state_(std::move(state)) {}

  void start() {
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
  }

 private:
  void read() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(state_->limits.max_header));
    // The declared length is judged once the header is complete (below), so
    // an oversized body can be drained and answered with 413.
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    stream_.expires_after(std::chrono::seconds(state_->limits.idle_seconds));
    bhttp::async_read_header(stream_, buffer_, *parser_,
                             [self = shared_from_this()](beast::error_code ec, size_t) { self->on_header(ec); });
  }

  static bool quiet_end(const beast::error_code& ec) {
    return ec == bhttp::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::eof ||
           ec == asio::error::connection_reset || ec == asio::error::operation_aborted;
  }

  void on_header(beast::error_code ec) {
    if (quiet_end(ec)) return close();
    if (ec) return fail_and_close(ec == bhttp::error::header_limit ? 431 : 400);
    auto length = parser_->content_length();
    if (length && *length > state_->limits.max_body) {
      // Drop what the client still sends (within reason), so it gets to see
      // the 413 instead of a reset connection.
      if (*length > 8 * state_->limits.max_body) return fail_and_close(413);
      drain_left_ = *length > buffer_.size() ? *length - buffer_.size() : 0;
      buffer_.consume(buffer_.size());
      return drain();
    }
    parser_->body_limit(state_->limits.max_body);  // chunked bodies
    bhttp::async_read(stream_, buffer_, *parser_,
                      [self = shared_from_this()](beast::error_code e, size_t) { self->on_read(e); });
  }

  void on_read(beast::error_code ec) {
    if (quiet_end(ec)) return close();
    if (ec) return fail_and_close(ec == bhttp::error::body_limit ? 413 : 400);

    auto& msg = parser_->get();
    keep_alive_ = msg.keep_alive();
    version_ = msg.version();
    head_ = msg.method() == bhttp::verb::head;
    started_ = std::chrono::steady_clock::now();
    auto req = std::make_shared<Request>(to_request(msg));
    method_ = req->method;
    path_ = req->path;
    // No timeout while a worker handles it; the database has its own.
    stream_.expires_never();
    asio::post(state_->workers, [self = shared_from_this(), req] {
      Response res;
      try {
        res = self->state_->handler(*req);
      } catch (const std::exception& e) {
        log::error(std::string("request failed: ") + e.what());
        res = plain_error(500, "internal_error", "Internal server error");
      }
      asio::post(self->stream_.get_executor(),
                 [self, res = std::move(res)]() mutable { self->write(std::move(res), false); });
    });
  }

  void drain() {
    if (drain_left_ == 0) return fail_and_close(413);
    sink_.resize(64 * 1024);
    stream_.expires_after(std::chrono::seconds(state_->limits.idle_seconds));
    size_t want = static_cast<size_t>(std::min<std::uint64_t>(sink_.size(), drain_left_));
    stream_.async_read_some(asio::buffer(sink_.data(), want),
                            [self = shared_from_this()](beast::error_code ec, size_t n) {
                              if (ec) return self->fail_and_close(413);
                              self->drain_left_ -= n;
                              self->drain();
                            });
  }

  void fail_and_close(int status) {
    std::string message = "Malformed HTTP request";
    std::string code = "PGRST000";
    if (status == 413) {
      code = "PGRST413";
      message = "Request body too large (limit " + std::to_string(state_->limits.max_body / (1024 * 1024)) + " MiB)";
    } else if (status == 431) {
      message = "Request header fields too large";
    }
    keep_alive_ = false;
    closing_ = true;
    log::info("refused a request: " + std::to_string(status) + " " + message);
    write(plain_error(status, code, message), true);
  }

  void write(Response res, bool closing) {
    status_ = res.status;
    auto msg = std::make_shared<bhttp::response<bhttp::string_body>>(static_cast<bhttp::status>(res.status),
                                                                     closing ? 11 : version_);
    for (auto& [k, v] : res.headers) msg->set(k, v);
    msg->keep_alive(keep_alive_);
    if (head_) {
      msg->content_length(res.body.size());
    } else {
      msg->body() = std::move(res.body);
      msg->prepare_payload();
    }
    stream_.expires_after(std::chrono::seconds(state_->limits.idle_seconds));
    bhttp::async_write(stream_, *msg,
                       [self = shared_from_this(), msg](beast::error_code ec, size_t) { self->on_write(ec); });
  }

  void on_write(beast::error_code ec) {
    if (closing_) {
      stream_.expires_after(std::chrono::seconds(2));
      beast::error_code e;
      stream_.socket().shutdown(tcp::socket::shutdown_send, e);
      return linger();
    }
    auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started_).count();
    // Path only: query strings may carry tokens.
    log::info(method_ + " " + json_escape_for_log(path_.substr(0, 200)) + " " + std::to_string(status_) + " " +
              std::to_string(us / 1000) + "." + std::to_string((us % 1000) / 100) + "ms");
    if (ec || !keep_alive_) return close();
    read();
  }

  // After an error answer the client may still be sending; closing at once
  // would reset the connection and lose the answer. Stop writing, then read
  // and drop (for a short while) until the client closes its side.
  void linger() {
    sink_.resize(64 * 1024);
    stream_.async_read_some(asio::buffer(sink_), [self = shared_from_this()](beast::error_code e, size_t n) {
      self->lingered_ += n;
      if (e || self->lingered_ > 4 * 1024 * 1024) return self->close();
      self->linger();
    });
  }

  void close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.socket().close(ec);
  }

  beast::tcp_stream stream_;
  std::shared_ptr<Server::State> state_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  std::vector<char> sink_;
  std::uint64_t drain_left_ = 0;
  std::uint64_t lingered_ = 0;
  bool closing_ = false;
  bool keep_alive_ = false;
  bool head_ = false;
  unsigned version_ = 11;
  int status_ = 0;
  std::string method_, path_;
  std::chrono::steady_clock::time_point started_;
};

void accept_next(std::shared_ptr<Server::State> state) {
  state->acceptor.async_accept([state](beast::error_code ec, tcp::socket socket) {
    if (!state->acceptor.is_open()) return;
    if (!ec) std::make_shared<Session>(std::move(socket), state)->start();
    accept_next(state);
  });
}

}  // namespace

Server::Server(asio::io_context& io, asio::thread_pool& workers, Handler handler, ServerLimits limits)
    : state_(std::make_shared<State>(io, workers, std::move(handler), limits)) {}

std::string Server::listen(const std::string& host, unsigned short port) {
  beast::error_code ec;
  auto address = asio::ip::make_address(host, ec);
  if (ec) return "invalid listen address " + host;
  tcp::endpoint ep(address, port);
  state_->acceptor.open(ep.protocol(), ec);
  if (!ec) state_->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) state_->acceptor.bind(ep, ec);
  if (!ec) state_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return "cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message();
  accept_next(state_);
  return {};
}

unsigned short Server::port() const { return state_->acceptor.local_endpoint().port(); }

void Server::stop() {
  asio::post(state_->io, [s = state_] {
    beast::error_code ec;
    s->acceptor.close(ec);
  });
}

}  // namespace kelvoria::gateway::http
