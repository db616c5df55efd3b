#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "config.hpp"
#include "http/types.hpp"
#include "mail/intake.hpp"
#include "mail/outbox.hpp"
#include "mail/resolver.hpp"

namespace kelvoria::gateway::pg {
class Pool;
}

namespace kelvoria::gateway::mail {

// Mail capture as a whole: the SMTP intake that files accepted messages, and
// the confirmation mail for each newly added sender address.
class MailService {
 public:
  MailService(const Config& config, pg::Pool& pool, const storage::ContentStore& store, Mailer& mailer);
  ~MailService();
  MailService(const MailService&) = delete;
  MailService& operator=(const MailService&) = delete;

  // An error when a port that was asked for cannot be had; the default port
  // being taken only turns the intake off, with a warning.
  std::string start();
  void stop();
  // "host:port" while the intake listens.
  std::optional<std::string> intake_address() const { return address_; }

 private:
  std::string deliver(const Envelope& env, const std::string& message);
  void confirmation_loop();
  void send_confirmations();

  const Config& config_;
  pg::Pool& pool_;
  const storage::ContentStore& store_;
  Mailer& mailer_;
  Resolver dns_;
  std::unique_ptr<IntakeServer> server_;
  std::optional<std::string> address_;
  std::thread confirmer_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stopping_ = false;
};

// /mail/v1/confirm: the page a confirmation link opens. The link only shows
// a button; the address is confirmed by the POST it sends, so that a link
// checker fetching the link confirms nothing.
http::Response confirm_route(pg::Pool& pool, const http::Request& req);

}  // namespace kelvoria::gateway::mail
