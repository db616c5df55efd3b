#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "kelvoria/result.hpp"
#include "mail/mime.hpp"
#include "mail/resolver.hpp"
#include "mail/smtp_session.hpp"

namespace kelvoria::gateway::pg {
class Pool;
}
namespace kelvoria::gateway::storage {
class ContentStore;
}

namespace kelvoria::gateway::mail {

struct Sender {
  std::string user_id;
  bool verified = false;
};
// The account a sender address is registered to; nothing when none is. An
// error when the database cannot be asked.
using SenderLookup = std::function<Result<std::optional<Sender>, std::string>(const std::string& address)>;

struct Verdict {
  std::string reply;   // the SMTP reply line, without CR LF
  std::string reason;  // for the log: never the message's content
  std::optional<ParsedMail> mail;
  std::string user_id;
};

// Whether a message is taken, in the order that tells a sender nothing about
// an address it cannot prove to own: SPF for the envelope sender, then a DKIM
// signature of the From domain, then the registered and verified address.
Verdict judge(const Envelope& env, std::string_view message, const Resolver& dns, const SenderLookup& senders,
              const MimeLimits& limits = {});

// Writes the attachments to storage and files the mail for the user in one
// transaction; the new (or, for a Message-ID filed before, the existing) item id.
Result<std::string, std::string> file_mail(pg::Pool& pool, const storage::ContentStore& store,
                                           const std::string& user_id, const ParsedMail& mail);

SenderLookup database_senders(pg::Pool& pool);

// The listening side: one thread accepts, one thread per conversation (a
// few at most), every read and write under a timeout.
class IntakeServer {
 public:
  struct Options {
    SessionSettings session;
    int max_connections = 8;
    int idle_timeout_ms = 120'000;
  };
  using Deliver = SmtpSession::Deliver;

  IntakeServer(Options options, Deliver deliver);
  ~IntakeServer();
  IntakeServer(const IntakeServer&) = delete;
  IntakeServer& operator=(const IntakeServer&) = delete;

  // Binds and starts accepting; an error text when it cannot bind.
  std::string listen(const std::string& host, unsigned short port);
  unsigned short port() const { return port_; }
  void stop();

 private:
  void accept_loop();
  void converse(int fd, std::string client_ip);

  Options options_;
  Deliver deliver_;
  int listen_fd_ = -1;
  int wake_fd_ = -1;
  unsigned short port_ = 0;
  std::thread acceptor_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::list<int> open_fds_;
  int active_ = 0;
  std::atomic<bool> stopping_{false};
};

}  // namespace kelvoria::gateway::mail
