/*
 * Takes in mail over SMTP, decides whether its sender may deliver and files it for a user. The
 * server runs one accept thread and a detached thread per connection, which cuts the bytes into
 * lines and feeds them to an SmtpSession. judge works on a complete message and never touches a
 * socket, while file_mail stores the attachments before the database call that names them. mutex_
 * guards the open sockets and the count of running conversations, which stop() needs to end them
 * and wait.
 */
#include "mail/intake.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>

#include "crypto/crypto.hpp"
#include "mail/sender_checks.hpp"
#include "pg/pool.hpp"
#include "storage/store.hpp"
#include "util/log.hpp"

namespace kelvoria::gateway::mail {

using nlohmann::json;

// Replies starting with 4 ask the sending server to try again, and those with 5 are final, so
// lookups that could not be completed get a 451. The sender lookup comes last and runs only for
// mail that passed both SPF and DKIM. A refusal leaves user_id and mail unset.
Verdict judge(const Envelope& env, std::string_view message, const Resolver& dns, const SenderLookup& senders,
              const MimeLimits& limits) {
  Verdict v;
  auto refuse = [&v](std::string reply, std::string reason) {
    v.reply = std::move(reply);
    v.reason = std::move(reason);
    return v;
  };
  auto parsed = parse_message(message, limits);
  if (!parsed) return refuse("554 5.6.0 The message could not be read", "unreadable: " + parsed.error());
  const std::string& from = parsed->from_addr;
  std::string from_domain = domain_of(from);

  if (env.mail_from.empty()) return refuse("550 5.7.1 Mail from the null sender is not taken", "null sender");
  // SPF speaks for the envelope sender's domain only. This match is what lets its result count for
  // the From address that the lookup uses.
  if (!domains_aligned(domain_of(env.mail_from), from_domain))
    return refuse("550 5.7.1 The envelope sender does not match the From address", "envelope and From differ");
  switch (check_spf(dns, env.client_ip, env.helo, env.mail_from)) {
    case Check::pass: break;
    case Check::temp_error: return refuse("451 4.7.24 SPF check could not be completed, try later", "SPF temp error");
    case Check::fail: return refuse("550 5.7.23 SPF check failed", "SPF fail");
  }
  auto dkim = check_dkim(dns, message);
  bool aligned = false;
  // One aligned domain is enough; further signatures by other domains do no harm.
  for (const auto& d : dkim.domains) aligned = aligned || domains_aligned(d, from_domain);
  if (!aligned) {
    // A temporary error matters only when no aligned domain was found.
    if (dkim.check == Check::temp_error)
      return refuse("451 4.7.5 DKIM check could not be completed, try later", "DKIM temp error");
    return refuse("550 5.7.20 No valid DKIM signature of the sender's domain", "DKIM fail");
  }
  auto sender = senders(from);
  // Three outcomes: the lookup itself failed, the address is unknown, or a sender was found.
  if (!sender) return refuse("451 4.3.0 Temporary failure, try later", "sender lookup failed: " + sender.error());
  if (!*sender) return refuse("550 5.7.1 The sender address is not registered", "unregistered sender");
  if (!(*sender)->verified) return refuse("550 5.7.1 The sender address is not verified yet", "unverified sender");
  v.reply = "250 2.0.0 Message accepted";
  v.user_id = (*sender)->user_id;
  v.mail = std::move(*parsed);
  return v;
}

// The returned function keeps a reference to the pool, which must outlive it.
SenderLookup database_senders(pg::Pool& pool) {
  return [&pool](const std::string& address) -> Result<std::optional<Sender>, std::string> {
    auto lease = pool.acquire(std::chrono::seconds(10));
    if (!lease) return fail(lease.error().message);
    auto r = (*lease)->exec_params("select user_id::text, verified from app.mail_sender($1)", {address});
    if (!r) return fail(r.error().message);
    if (r->rows() == 0) return std::optional<Sender>();
    // PostgreSQL sends a boolean in text form as "t" or "f".
    return std::optional<Sender>(Sender{std::string(r->get(0, 0)), r->get(0, 1) == "t"});
  };
}

Result<std::string, std::string> file_mail(pg::Pool& pool, const storage::ContentStore& store,
                                           const std::string& user_id, const ParsedMail& mail) {
  std::vector<std::string> written;
  // Undoes the stored contents when a later step fails, so that no contents stay behind without a
  // mail.
  auto drop = [&] {
    for (const auto& v : written) store.remove(v);
  };
  json files = json::array();
  for (const auto& a : mail.attachments) {
    auto writer = store.begin();
    if (!writer) {
      drop();
      return fail(writer.error());
    }
    std::string version = storage::ContentStore::new_version();
    if (!writer->write(a.content.data(), a.content.size())) {
      drop();
      return fail(std::string("cannot write an attachment"));
    }
    auto committed = writer->commit(store, version);
    if (!committed) {
      drop();
      return fail(committed.error());
    }
    // Recorded only after the commit, so drop() removes just what was really stored.
    written.push_back(version);
    // Eight random bytes give a folder name of 16 hex digits, so two attachments with the same
    // filename do not collide.
    files.push_back({{"path", user_id + "/mail/" + crypto::hex(crypto::random_bytes(8)) + "/" + a.filename},
                     {"version", version},
                     {"name", a.filename},
                     {"mime", a.mime},
                     {"size", a.content.size()},
                     {"sha256", crypto::sha256_hex(a.content)}});
  }
  // Fields the mail lacks are passed as JSON null.
  json envelope = {{"from_addr", mail.from_addr},
                   {"from_name", mail.from_name ? json(*mail.from_name) : json()},
                   {"to", mail.to},
                   {"cc", mail.cc},
                   {"sent_at", mail.sent_at ? json(*mail.sent_at) : json()},
                   {"message_id", mail.message_id ? json(*mail.message_id) : json()}};
  auto lease = pool.acquire(std::chrono::seconds(10));
  if (!lease) {
    drop();
    return fail(lease.error().message);
  }
  auto r = (*lease)->exec_params("select app.capture_mail($1::uuid, $2::jsonb, $3, $4, $5::jsonb)::text",
                                 {user_id, envelope.dump(), mail.subject, mail.html, files.dump()});
  // An error with a sqlstate came from the server, so the statement did not take effect and the
  // contents can go.
  if (!r) {
    // A lost connection may have committed: the janitor sweeps contents no
    // object names once they are old enough, so nothing is removed here then.
    if (!r.error().sqlstate.empty()) drop();
    return fail(r.error().message);
  }
  return std::string(r->get(0, 0));
}

// --- The listening side ------------------------------------------------------------------------

IntakeServer::IntakeServer(Options options, Deliver deliver)
    : options_(std::move(options)), deliver_(std::move(deliver)) {}

IntakeServer::~IntakeServer() { stop(); }

std::string IntakeServer::listen(const std::string& host, unsigned short port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The host must be a numeric address; names are not looked up.
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
  addrinfo* res = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res) != 0 || !res)
    return "mail intake: bad listen address " + host;
  int fd = ::socket(res->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  bool ok = fd >= 0 && ::bind(fd, res->ai_addr, res->ai_addrlen) == 0 && ::listen(fd, 16) == 0;
  freeaddrinfo(res);
  if (!ok) {
    // Taken before ::close, which may change errno.
    std::string err = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return "mail intake: cannot listen on " + host + ":" + std::to_string(port) + ": " + err;
  }
  sockaddr_storage bound{};
  socklen_t len = sizeof bound;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
  // Read back from the socket, so port_ is right even when port 0 let the system choose.
  port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                            : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  listen_fd_ = fd;
  // Lets stop() wake the accept loop, whose poll has no timeout. Both descriptors must be set
  // before the thread starts, since it reads them at once.
  wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  acceptor_ = std::thread([this] { accept_loop(); });
  return {};
}

// The accept thread is joined first, so no connection can be added after the sockets are shut
// down. A second call returns at once.
void IntakeServer::stop() {
  if (stopping_.exchange(true)) return;
  if (wake_fd_ >= 0) {
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_fd_, &one, sizeof one);
  }
  if (acceptor_.joinable()) acceptor_.join();
  {
    std::unique_lock lock(mutex_);
    // shutdown wakes threads waiting on their sockets, but each conversation closes its own. The
    // wait releases the mutex, which they need in order to sign off.
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
    cv_.wait(lock, [this] { return active_ == 0; });
  }
  if (listen_fd_ >= 0) ::close(listen_fd_);
  if (wake_fd_ >= 0) ::close(wake_fd_);
  listen_fd_ = wake_fd_ = -1;
}

void IntakeServer::accept_loop() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (stopping_ || (fds[1].revents & POLLIN)) return;
    if (!(fds[0].revents & POLLIN)) continue;
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    int fd = ::accept4(listen_fd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
    if (fd < 0) {
      // Out of descriptors the connection stays queued and poll reports it again at once, so pause
      // instead of spinning.
      if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    char ip[INET6_ADDRSTRLEN] = {};
    if (peer.ss_family == AF_INET6) {
      auto* a = reinterpret_cast<sockaddr_in6*>(&peer);
      // An IPv4 client on an IPv6 socket shows up as a mapped address. Its last four bytes, from
      // index 12, are the plain IPv4 one.
      if (IN6_IS_ADDR_V4MAPPED(&a->sin6_addr)) inet_ntop(AF_INET, &a->sin6_addr.s6_addr[12], ip, sizeof ip);
      else inet_ntop(AF_INET6, &a->sin6_addr, ip, sizeof ip);
    } else {
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&peer)->sin_addr, ip, sizeof ip);
    }
    std::unique_lock lock(mutex_);
    if (active_ >= options_.max_connections) {
      // Unlocked before sending, so conversations that are ending need not wait for this.
      lock.unlock();
      static const char busy[] = "421 4.3.2 Too many connections, try later\r\n";
      [[maybe_unused]] auto n = ::send(fd, busy, sizeof busy - 1, MSG_NOSIGNAL);
      ::close(fd);
      continue;
    }
    // Counted here and not in the new thread, so that stop(), having joined this one, sees every
    // conversation that was started.
    ++active_;
    open_fds_.push_back(fd);
    std::thread([this, fd, client = std::string(ip)] { converse(fd, client); }).detach();
  }
}

namespace {
// A send may take only part of the text, so it loops over the rest. MSG_NOSIGNAL turns a closed
// peer into an error instead of a SIGPIPE.
bool send_all(int fd, std::string_view text, int timeout_ms) {
  while (!text.empty()) {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return false;
    ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}
}  // namespace

void IntakeServer::converse(int fd, std::string client_ip) {
  {
    // Lives in an inner block so that it is destroyed before this thread signs off; after that the
    // server and deliver_ may be gone.
    SmtpSession session(options_.session, client_ip, deliver_);
    std::string buf;
    // Kept across reads, since a line may arrive in several pieces.
    std::string line;
    bool discarding = false;  // inside a line past the limit, until its LF
    char chunk[16384];
    bool ok = send_all(fd, session.greeting(), options_.idle_timeout_ms);
    while (ok && !session.closed() && !stopping_) {
      pollfd p{fd, POLLIN, 0};
      int ready = ::poll(&p, 1, options_.idle_timeout_ms);
      if (ready <= 0) {
        if (ready == 0) send_all(fd, "421 4.4.2 Idle too long, closing\r\n", 1000);
        break;
      }
      ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      std::string replies;
      for (ssize_t i = 0; i < n && !session.closed(); ++i) {
        char c = chunk[i];
        if (c == '\n') {
          if (discarding) {
            replies += session.overlong();
            discarding = false;
          } else {
            // The CR stays on the line; the flag tells feed whether the line ended in CRLF or a
            // bare LF.
            bool crlf = !line.empty() && line.back() == '\r';
            replies += session.feed(line, crlf);
          }
          line.clear();
          continue;
        }
        if (discarding) continue;
        line.push_back(c);
        // Dropping the line here bounds its memory. The rest is skipped up to the LF, where
        // overlong() replies once for the whole line.
        if (line.size() > session.line_limit()) {
          discarding = true;
          line.clear();
        }
      }
      // Replies of pipelined commands go out together.
      if (!replies.empty()) ok = send_all(fd, replies, options_.idle_timeout_ms);
    }
  }
  // Removed and closed under the lock, so stop() never shuts down a number the system has already
  // reused. Notifying under it keeps stop() from returning, and cv_ from being destroyed, before
  // notify_all is done.
  std::lock_guard lock(mutex_);
  open_fds_.remove(fd);
  ::close(fd);
  --active_;
  cv_.notify_all();
}

}  // namespace kelvoria::gateway::mail
