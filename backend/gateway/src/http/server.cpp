/*
 * Serves HTTP connections: a session reads a request on the I/O thread, has a pool thread run the
 * handler, then returns to the I/O thread to go on with the connection. The request head picks the
 * path: an ordinary request is read whole first, one under the streamed prefix moves to a worker
 * that uses the socket itself, and an upgrade gives the socket away. Pending callbacks hold the
 * session by shared pointer, so it lives until the last of them is gone. Its steps follow one
 * another, which is why its fields need no lock even when a worker touches them.
 */
#include <utility>  // before asio: boost 1.74 awaitable.hpp misses it

#include "http/server.hpp"

#include <poll.h>
#include <sys/sendfile.h>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <cerrno>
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

// Sessions and the accept callback share this, so it can outlive the Server object. The context
// and the pool are only referenced and must outlive all of them.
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

// A template because ordinary and streamed requests use different Beast body types. Names are
// lower-cased before merging, so "Accept: a" and "accept: b" end up as one "accept" entry with the
// value "a, b".
template <class Msg>
Request to_request_head(const Msg& msg) {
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
  return r;
}

// Moves the body out of the parser's message to spare a copy, so that message's body must not be
// read afterwards.
Request to_request(bhttp::request<bhttp::string_body>& msg) {
  Request r = to_request_head(msg);
  r.body = std::move(msg.body());
  return r;
}

// Blocking reads and writes on a non-blocking socket with the idle timeout,
// for a worker that owns the connection while it streams a request.
class TimedStream {
 public:
  using executor_type = tcp::socket::executor_type;
  // The socket must already be in non-blocking mode. Otherwise asio would do the waiting itself,
  // without a limit, and the timeout would never apply.
  TimedStream(tcp::socket& s, int timeout_ms) : s_(s), timeout_ms_(timeout_ms) {}
  executor_type get_executor() { return s_.get_executor(); }

  template <class Buffers>
  size_t read_some(const Buffers& b, beast::error_code& ec) {
    return io(POLLIN, ec, [&] { return s_.read_some(b, ec); });
  }
  // Beast's synchronous stream concept asks for a throwing overload beside the one with an error
  // code.
  template <class Buffers>
  size_t read_some(const Buffers& b) {
    beast::error_code ec;
    size_t n = read_some(b, ec);
    if (ec) throw beast::system_error(ec);
    return n;
  }
  template <class Buffers>
  size_t write_some(const Buffers& b, beast::error_code& ec) {
    return io(POLLOUT, ec, [&] { return s_.write_some(b, ec); });
  }
  template <class Buffers>
  size_t write_some(const Buffers& b) {
    beast::error_code ec;
    size_t n = write_some(b, ec);
    if (ec) throw beast::system_error(ec);
    return n;
  }

 private:
  // Tries the operation first and polls only when it would block. The timeout bounds each single
  // wait, not the whole transfer, so a slow peer that keeps moving bytes is not cut off. A poll
  // interrupted by a signal just goes round again.
  template <class Op>
  size_t io(short events, beast::error_code& ec, Op op) {
    for (;;) {
      ec = {};
      size_t n = op();
      if (ec != asio::error::would_block && ec != asio::error::try_again) return n;
      pollfd p{s_.native_handle(), events, 0};
      int r = ::poll(&p, 1, timeout_ms_);
      if (r == 0) {
        ec = beast::error::timeout;
        return 0;
      }
      if (r < 0 && errno != EINTR) {
        ec = beast::error_code(errno, boost::system::system_category());
        return 0;
      }
    }
  }
  tcp::socket& s_;
  int timeout_ms_;
};

// The four keys are the error shape PostgREST uses, so its clients can read these errors too.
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
    // A Beast parser takes one message only, so each request gets a new one. buffer_ is kept,
    // since it may already hold the start of a pipelined request.
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(state_->limits.max_header));
    // The declared length is judged once the header is complete (below), so
    // an oversized body can be drained and answered with 413.
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    stream_.expires_after(std::chrono::seconds(state_->limits.idle_seconds));
    bhttp::async_read_header(stream_, buffer_, *parser_,
                             [self = shared_from_this()](beast::error_code ec, size_t) { self->on_header(ec); });
  }

  // Ends that need no answer: the client closed or reset the connection, it went idle, or the
  // operation was cancelled.
  static bool quiet_end(const beast::error_code& ec) {
    return ec == bhttp::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::eof ||
           ec == asio::error::connection_reset || ec == asio::error::operation_aborted;
  }

  void on_header(beast::error_code ec) {
    if (quiet_end(ec)) return close();
    if (ec) return fail_and_close(ec == bhttp::error::header_limit ? 431 : 400);
    // An unset upgrade function is what turns this path off; an empty upgrade_prefix would match
    // every target.
    if (state_->limits.upgrade && parser_->upgrade() &&
        starts_with(parser_->get().target(), state_->limits.upgrade_prefix))
      return hand_over();
    // An empty prefix would match every target as well, so here it has to mean that streaming is
    // off.
    if (!state_->limits.streamed_prefix.empty() && starts_with(parser_->get().target(), state_->limits.streamed_prefix))
      return stream();
    auto length = parser_->content_length();
    // With the default limit of 10 MiB, a declared 12 MiB is read and dropped before the 413 goes
    // out, while a declared 100 MiB is past the eightfold mark and gets the 413 at once.
    if (length && *length > state_->limits.max_body) {
      // Drop what the client still sends (within reason), so it gets to see
      // the 413 instead of a reset connection.
      if (*length > 8 * state_->limits.max_body) return fail_and_close(413);
      // The header read may have pulled in the first bytes of the body. With 12,000,000 declared
      // and 1,000 already buffered, 11,999,000 are still to come.
      drain_left_ = *length > buffer_.size() ? *length - buffer_.size() : 0;
      buffer_.consume(buffer_.size());
      return drain();
    }
    // These declare no length up front, so the parser has to count as it reads. Its body_limit
    // error becomes a 413 in on_read.
    parser_->body_limit(state_->limits.max_body);  // chunked bodies
    bhttp::async_read(stream_, buffer_, *parser_,
                      [self = shared_from_this()](beast::error_code e, size_t) { self->on_read(e); });
  }

  void on_read(beast::error_code ec) {
    if (quiet_end(ec)) return close();
    if (ec) return fail_and_close(ec == bhttp::error::body_limit ? 413 : 400);

    auto& msg = parser_->get();
    // Copied into fields because write() and on_write() need them after the handler has run.
    keep_alive_ = msg.keep_alive();
    version_ = msg.version();
    head_ = msg.method() == bhttp::verb::head;
    started_ = std::chrono::steady_clock::now();
    auto req = std::make_shared<Request>(to_request(msg));
    method_ = req->method;
    path_ = req->path;
    // No timeout while a worker handles it; the database has its own.
    stream_.expires_never();
    // Holding self keeps the session alive while the handler runs. The answer is posted back
    // because stream_ belongs to the I/O thread.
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

  // The client may have sent data right behind the request head. Those bytes sit in buffer_ and
  // would be lost if only the socket were passed on. No callback is left pending, so the session
  // ends here.
  void hand_over() {
    Request head = to_request_head(parser_->get());
    std::string leftover(static_cast<const char*>(buffer_.data().data()), buffer_.size());
    buffer_.consume(buffer_.size());
    stream_.expires_never();
    state_->limits.upgrade(stream_.release_socket(), std::move(head), std::move(leftover));
  }

  // The whole request on a worker, body and answer streamed; the I/O thread
  // has no operation pending on the socket meanwhile.
  void stream() {
    auto& msg = parser_->get();
    keep_alive_ = msg.keep_alive();
    version_ = msg.version();
    head_ = msg.method() == bhttp::verb::head;
    started_ = std::chrono::steady_clock::now();
    // The worker bounds its own waits through TimedStream, so the stream's timer stays out of it.
    stream_.expires_never();
    asio::thread_pool& pool = state_->limits.stream_workers ? *state_->limits.stream_workers : state_->workers;
    asio::post(pool, [self = shared_from_this()] { self->stream_on_worker(); });
  }

  void stream_on_worker() {
    auto& sock = stream_.socket();
    beast::error_code ec;
    sock.non_blocking(true, ec);
    TimedStream ts(sock, state_->limits.idle_seconds * 1000);
    // Reads of up to 64 KiB at a time: the buffer's free room sets their size.
    buffer_.reserve(64 * 1024);
    // Changes the body type while keeping the parsed head. Beast permits this only before any of
    // the body has been parsed, so on_header must branch off to here before it starts reading a
    // body.
    bhttp::request_parser<bhttp::buffer_body> body_parser(std::move(*parser_));
    body_parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    // Once a read has failed, each later read_body call returns -1 too, and the connection is not
    // reused.
    bool body_failed = false;
    Request req = to_request_head(body_parser.get());
    method_ = req.method;
    path_ = req.path;
    // A client waiting for "100 Continue" gets it only once the handler
    // asks for the body, so an early refusal costs it no upload.
    const std::string* expect = req.header("expect");
    // HTTP/1.0 has no interim answers, hence the version check.
    bool send_continue = expect && to_lower(*expect) == "100-continue" && version_ >= 11;
    // A body framed by its length is read straight into the handler's
    // buffer; chunked ones go through the parser.
    std::optional<std::uint64_t> direct_left;
    // With neither a length nor chunks there is no body: direct_left stays unset and the parser
    // already counts as done.
    if (!body_parser.chunked() && body_parser.content_length()) direct_left = *body_parser.content_length();
    // Captures this stack frame by reference, so the handler must not keep read_body and call it
    // after returning.
    req.read_body = [&](char* buf, size_t size) -> long {
      if (body_failed) return -1;
      // Cleared before the write, so the interim answer goes out at most once.
      if (send_continue) {
        send_continue = false;
        beast::error_code e;
        asio::write(ts, asio::buffer(std::string_view("HTTP/1.1 100 Continue\r\n\r\n")), e);
        if (e) {
          body_failed = true;
          return -1;
        }
      }
      if (direct_left) {
        if (*direct_left > 0) {
          // Never asks beyond the declared end: with 100 bytes left and room for 65536 it reads
          // 100, so a pipelined request is not handed out as body.
          size_t want = static_cast<size_t>(std::min<std::uint64_t>(size, *direct_left));
          size_t n = 0;
          // Bytes that came in along with the head are the start of the body and must go out
          // before anything from the socket.
          if (buffer_.size() > 0) {
            n = asio::buffer_copy(asio::buffer(buf, want), buffer_.data());
            buffer_.consume(n);
          } else {
            beast::error_code e;
            n = ts.read_some(asio::buffer(buf, want), e);
            if (e || n == 0) {
              body_failed = true;
              return -1;
            }
          }
          *direct_left -= n;
          return static_cast<long>(n);
        }
      }
      while (!direct_left && !body_parser.is_done()) {
        // The parser writes into the handler's buffer and lowers body().size to the room left: of
        // 65536 bytes with 60000 left, 5536 were filled. need_buffer only says that the buffer is
        // full. A round may consume nothing but chunk framing, giving n == 0, and then the loop
        // reads on.
        body_parser.get().body().data = buf;
        body_parser.get().body().size = size;
        beast::error_code e;
        bhttp::read_some(ts, buffer_, body_parser, e);
        if (e == bhttp::error::need_buffer) e = {};
        if (e) {
          body_failed = true;
          return -1;
        }
        size_t n = size - body_parser.get().body().size;
        if (n > 0) return static_cast<long>(n);
      }
      // Bytes past the declared end that do not start another request mean
      // the client sent more than it said.
      if (!buffer_.data().size()) {
        // The socket is non-blocking, so this returns at once when nothing has arrived. What it
        // does get goes into buffer_, where the next read() finds it if it is a pipelined request.
        char probe[64];
        beast::error_code pe;
        size_t got = sock.read_some(asio::buffer(probe), pe);
        if (got) buffer_.commit(asio::buffer_copy(buffer_.prepare(got), asio::buffer(probe, got)));
      }
      if (buffer_.size()) {
        std::string_view next(static_cast<const char*>(buffer_.data().data()), buffer_.size());
        size_t i = 0;
        while (i < next.size() && next[i] >= 'A' && next[i] <= 'Z') ++i;
        // A request starts with an upper-case method and a space. "GET /" passes, and so does a
        // lone "GET" whose rest may still be on its way; "xyz" and "AB1" fail.
        if (i == 0 || (i < next.size() && next[i] != ' ')) {
          body_failed = true;
          return -1;
        }
      }
      return 0;
    };

    Response res;
    try {
      res = state_->handler(req);
    } catch (const std::exception& e) {
      log::error(std::string("request failed: ") + e.what());
      res = plain_error(500, "internal_error", "Internal server error");
    }
    // If the handler stopped early, the rest of the body is still on the wire and would be parsed
    // as the next request, so the connection cannot be kept.
    bool body_done = (direct_left ? *direct_left == 0 : body_parser.is_done()) && !body_failed;
    if (!body_done) keep_alive_ = false;
    status_ = res.status;

    bool wrote = write_streamed(ts, std::move(res));
    sock.non_blocking(false, ec);
    asio::post(stream_.get_executor(), [self = shared_from_this(), wrote, body_done] {
      if (!wrote) return self->close();
      if (!body_done) {
        // Whatever the client still sends is dropped, so it sees the answer.
        self->closing_ = true;
        return self->on_write({});
      }
      self->on_write({});
    });
  }

  // Returns false when the answer could not be sent whole; the caller then closes the connection
  // without lingering.
  bool write_streamed(TimedStream& ts, Response res) {
    beast::error_code ec;
    bhttp::response<bhttp::string_body> msg(static_cast<bhttp::status>(res.status), version_);
    for (auto& [k, v] : res.headers) msg.set(k, v);
    msg.keep_alive(keep_alive_);
    if (res.file) {
      // Set by hand because the message's own body stays empty. A HEAD answer carries this length
      // and stops after the header.
      msg.content_length(res.file->length);
      bhttp::response_serializer<bhttp::string_body> sr(msg);
      bhttp::write_header(ts, sr, ec);
      if (ec || head_) return !ec;
      // Straight from the page cache to the socket.
      off_t at = static_cast<off_t>(res.file->offset);
      std::uint64_t left = res.file->length;
      int sock = stream_.socket().native_handle();
      while (left > 0) {
        // Sends at most 16 MiB per call, so 40 MiB takes at least three. sendfile advances the
        // offset itself and leaves the descriptor's own position alone. A result of 0 means that
        // the file ended before the promised length, and it falls through to the failure below.
        ssize_t n = ::sendfile(sock, res.file->fd, &at, static_cast<size_t>(std::min<std::uint64_t>(left, 1 << 24)));
        if (n > 0) {
          left -= static_cast<std::uint64_t>(n);
          continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The socket's send buffer is full; wait for room, up to the idle limit.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
          pollfd p{sock, POLLOUT, 0};
          if (::poll(&p, 1, state_->limits.idle_seconds * 1000) > 0) continue;
        }
        return false;  // the length was sent: the client must see a cut
      }
      return true;
    }
    if (head_) {
      msg.content_length(res.body.size());
      bhttp::response_serializer<bhttp::string_body> sr(msg);
      bhttp::write_header(ts, sr, ec);
      return !ec;
    }
    msg.body() = std::move(res.body);
    msg.prepare_payload();
    bhttp::write(ts, msg, ec);
    return !ec;
  }

  // Both ways out, nothing left to read or a read error, lead to the 413. The timeout is renewed
  // for each read, so it limits silence and not the total time.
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
      // Whole MiB, rounded down: 10485760 bytes gives 10.
      message = "Request body too large (limit " + std::to_string(state_->limits.max_body / (1024 * 1024)) + " MiB)";
    } else if (status == 431) {
      message = "Request header fields too large";
    }
    keep_alive_ = false;
    closing_ = true;
    log::info("refused a request: " + std::to_string(status) + " " + message);
    write(plain_error(status, code, message), true);
  }

  // For refusals the version is fixed at 11, because the header may have failed to parse before
  // version_ was set from it.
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
    // async_write only refers to the message, so the callback holds msg to keep it alive until the
    // write ends.
    bhttp::async_write(stream_, *msg,
                       [self = shared_from_this(), msg](beast::error_code ec, size_t) { self->on_write(ec); });
  }

  void on_write(beast::error_code ec) {
    if (closing_) {
      // This covers the whole linger, since linger() does not renew it. The request log line below
      // is skipped on this path.
      stream_.expires_after(std::chrono::seconds(2));
      beast::error_code e;
      stream_.socket().shutdown(tcp::socket::shutdown_send, e);
      return linger();
    }
    // 12345 microseconds are logged as "12.3ms"; the rest is cut off, not rounded.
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
      // More than 4 MiB dropped ends the linger even if the client is still sending.
      if (e || self->lingered_ > 4 * 1024 * 1024) return self->close();
      self->linger();
    });
  }

  void close() {
    // Errors are ignored: the peer may already be gone, and the socket is to be closed either way.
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
  // Once set it stays set, so the connection takes no further request.
  bool closing_ = false;
  bool keep_alive_ = false;
  bool head_ = false;
  // Beast writes HTTP/1.1 as 11.
  unsigned version_ = 11;
  int status_ = 0;
  std::string method_, path_;
  std::chrono::steady_clock::time_point started_;
};

// Keeps one accept pending at a time; its callback starts the next. Once the acceptor is closed
// the chain ends and lets go of the state.
void accept_next(std::shared_ptr<Server::State> state) {
  state->acceptor.async_accept([state](beast::error_code ec, tcp::socket socket) {
    if (!state->acceptor.is_open()) return;
    if (!ec) std::make_shared<Session>(std::move(socket), state)->start();
    // Out of descriptors the pending connection stays queued and accept fails
    // again at once: pause so the loop does not spin while sessions close.
    if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space || ec == asio::error::no_memory ||
        ec == beast::error_code(ENFILE, boost::system::system_category())) {
      // The callback holds the timer, which would otherwise be destroyed on return and cancel its
      // own wait.
      auto timer = std::make_shared<asio::steady_timer>(state->io, std::chrono::milliseconds(100));
      timer->async_wait([state, timer](beast::error_code) {
        if (state->acceptor.is_open()) accept_next(state);
      });
      return;
    }
    accept_next(state);
  });
}

}  // namespace

Server::Server(asio::io_context& io, asio::thread_pool& workers, Handler handler, ServerLimits limits)
    : state_(std::make_shared<State>(io, workers, std::move(handler), limits)) {}

// Each step runs only if the ones before it succeeded, so ec still holds the first failure when
// the message is built.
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

// After listening on port 0 this gives the port the system picked.
unsigned short Server::port() const { return state_->acceptor.local_endpoint().port(); }

// Posted because the acceptor is used on the I/O thread. Only accepting ends; open sessions carry
// on.
void Server::stop() {
  asio::post(state_->io, [s = state_] {
    beast::error_code ec;
    s->acceptor.close(ec);
  });
}

}  // namespace kelvoria::gateway::http
