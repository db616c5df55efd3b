/*
 * Runs mail capture and the page that confirms sender addresses. start() launches a thread that
 * mails out confirmation links and, when a port applies, an SMTP listener that hands finished
 * messages to deliver(), where they are judged and the accepted ones filed. stop() ends both, the
 * thread by way of stopping_, which mutex_ guards. start() may run only once, since assigning to a
 * std::thread that is still joinable ends the process. confirm_route stands apart from the service
 * and needs only the pool and the request.
 */
#include "mail/service.hpp"

#include <chrono>

#include "http/query.hpp"
#include "mail/sender_checks.hpp"
#include "pg/pool.hpp"
#include "util/log.hpp"

namespace kelvoria::gateway::mail {

// Only references are kept, so all four arguments must outlive the service.
MailService::MailService(const Config& config, pg::Pool& pool, const storage::ContentStore& store, Mailer& mailer)
    : config_(config), pool_(pool), store_(store), mailer_(mailer) {}

// Destroying confirmer_ while it is still joinable would end the process, so the join in stop()
// has to come first.
MailService::~MailService() { stop(); }

// The confirmation thread starts before anything can fail and keeps running when the intake is off
// or an error is returned, so stop() is needed in those cases too.
std::string MailService::start() {
  confirmer_ = std::thread([this] { confirmation_loop(); });
  // Off unless a port is set, except in the local setup; port 0 turns it off.
  unsigned short port = 0;
  // An explicit 0 is taken here as well, so it turns the intake off even in local mode; the
  // default counts only when no port was set.
  if (config_.intake_port) port = *config_.intake_port;
  else if (config_.local_mode()) port = Config::kDefaultIntakePort;
  if (port == 0) return {};
  // dns_ has to be in place before the server listens, because deliver() uses it for each message.
  if (!config_.mail_dns_zone.empty()) {
    auto zone = load_zone(config_.mail_dns_zone);
    if (!zone) return "mail intake: " + zone.error();
    dns_ = zone_resolver(std::move(*zone));
  } else {
    dns_ = system_resolver();
  }
  IntakeServer::Options options;
  options.session.capture_address = config_.capture_address;
  options.session.max_bytes = config_.intake_max_bytes;
  server_ = std::make_unique<IntakeServer>(
      options, [this](const Envelope& env, const std::string& message) { return deliver(env, message); });
  if (auto err = server_->listen(config_.intake_host, port); !err.empty()) {
    // Dropped so that stop() does not reach for a server that never listened.
    server_.reset();
    if (config_.intake_port) return err;
    log::warn(err + "; the mail intake is off (set --intake-port to choose another port)");
    return {};
  }
  address_ = config_.intake_host + ":" + std::to_string(server_->port());
  return {};
}

void MailService::stop() {
  if (server_) server_->stop();
  {
    // Changing the flag under the mutex keeps the loop from testing it, missing the notification
    // and then sleeping out its full wait.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  // After the first join the thread is no longer joinable, so a later call, such as the
  // destructor's, skips this.
  if (confirmer_.joinable()) confirmer_.join();
}

// Runs for each finished message, and the returned text becomes the SMTP reply. Refused and filed
// mail get the reply chosen by judge(); a failure to file gives a 451, which tells the sender to
// keep the message and try again.
std::string MailService::deliver(const Envelope& env, const std::string& message) {
  Verdict v = judge(env, message, dns_, database_senders(pool_));
  if (!v.mail) {
    log::info("mail intake: refused a message from " + env.client_ip + " (envelope sender domain '" +
              domain_of(env.mail_from) + "'): " + v.reason);
    return v.reply;
  }
  auto filed = file_mail(pool_, store_, v.user_id, *v.mail);
  if (!filed) {
    log::warn("mail intake: could not file a message from " + env.client_ip + ": " + filed.error());
    return "451 4.3.0 The message could not be stored, try later";
  }
  log::info("mail intake: filed a message as item " + *filed + " with " + std::to_string(v.mail->attachments.size()) +
            " attachment(s)");
  return v.reply;
}

void MailService::confirmation_loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Released during the database and mail work, so stop() can set the flag at once; its join
    // still waits for the current round to end.
    lock.unlock();
    send_confirmations();
    lock.lock();
    // The predicate ends the wait early on stop() and sees through spurious wakeups. Otherwise the
    // next round begins after a second.
    cv_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; });
  }
}

// Handles at most 20 addresses a round. Without a database connection the round is skipped and the
// loop comes back later; one failed mail is logged and does not hold up the rest.
void MailService::send_confirmations() {
  if (!pool_.available()) return;
  auto lease = pool_.acquire(std::chrono::seconds(5));
  if (!lease) return;
  auto r = (*lease)->exec("select email, token from app.take_inbound_confirmations(20)");
  if (!r) return;
  for (int i = 0; i < r->rows(); ++i) {
    std::string link = config_.base_url() + "/mail/v1/confirm?token=" + std::string(r->get(i, 1));
    Message m;
    m.to = std::string(r->get(i, 0));
    m.subject = "Confirm your sender address";
    m.text =
        "Someone (hopefully you) added this address as a sender for mail capture.\n\n"
        "Confirm it here:\n" +
        link + "\n\nUntil it is confirmed, mail from this address is not accepted.\n";
    m.links = {link};
    if (!mailer_.send(m)) log::warn("could not send a sender address confirmation");
  }
}

namespace {
// Both kinds of quote are escaped because the result also goes into an attribute value, the hidden
// token field.
std::string escape_html(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// inner goes into the page as it is, so callers must pass outside text through escape_html first.
http::Response page(int status, const std::string& inner) {
  http::Response r;
  r.status = status;
  r.body =
      "<!doctype html><html><head><meta charset=\"utf-8\"><title>Sender address</title></head>"
      "<body style=\"font-family:sans-serif;max-width:32em;margin:3em auto\">" +
      inner + "</body></html>";
  r.set("Content-Type", "text/html; charset=utf-8");
  // Blocks scripts and outside content; the exceptions are the inline style above and a form that
  // posts to this same origin.
  r.set("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'");
  // The page's own URL contains the token: this header keeps it out of Referer, and the next one
  // keeps the page out of caches.
  r.set("Referrer-Policy", "no-referrer");
  r.set("Cache-Control", "no-store");
  r.set("X-Frame-Options", "DENY");
  return r;
}
}  // namespace

http::Response confirm_route(pg::Pool& pool, const http::Request& req) {
  bool post = req.method == "POST";
  if (!post && req.method != "GET") return http::Response::json(405, {{"message", "Method not allowed"}});
  // The form sends its fields URL-encoded, the same format as a query string, so one parser serves
  // both methods.
  auto params = http::parse_query(post ? req.body : req.query);
  const std::string* token = params ? http::find_param(*params, "token") : nullptr;
  // Checked before a connection is taken, so an empty or overlong token costs no database work.
  if (!token || token->empty() || token->size() > 200) return page(400, "<p>This confirmation link is incomplete.</p>");
  auto lease = pool.acquire(std::chrono::seconds(10));
  if (!lease) return page(503, "<p>The service is not available right now; try again shortly.</p>");
  // The token travels as a bound parameter and never becomes part of the SQL text.
  auto r = (*lease)->exec_params(
      post ? "select app.confirm_inbound_address($1)" : "select app.inbound_confirmation_email($1)", {*token});
  if (!r || r->rows() == 0 || r->is_null(0, 0))
    return page(404,
                "<p>This confirmation link is not valid or has expired. Remove the address and add it again "
                "for a new link.</p>");
  std::string email = escape_html(r->get(0, 0));
  if (post) return page(200, "<p>Confirmed: mail from <b>" + email + "</b> is now accepted.</p>");
  return page(200, "<p>Accept mail from <b>" + email +
                       "</b> into your workspace?</p><form method=\"post\"><input type=\"hidden\" name=\"token\" "
                       "value=\"" +
                       escape_html(*token) + "\"><button type=\"submit\">Confirm</button></form>");
}

}  // namespace kelvoria::gateway::mail
