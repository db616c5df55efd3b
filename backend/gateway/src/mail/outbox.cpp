/*
 * Composes plain text mails, stores each as a pair of files and, with a relay configured, passes
 * it to a worker thread for SMTP delivery. The files are written first, so the outbox has its copy
 * whatever the relay does. queue_ and rcpt_ run in parallel, entry by entry, and are guarded by
 * mutex_ together with stopping_. Destruction waits until the worker has tried what is still
 * queued.
 */
#include "mail/outbox.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "crypto/crypto.hpp"
#include "mail/smtp.hpp"
#include "util/files.hpp"
#include "util/log.hpp"

namespace kelvoria::gateway::mail {

namespace fs = std::filesystem;

Mailer::Mailer(fs::path outbox, std::string from, std::optional<Relay> relay)
    : dir_(std::move(outbox)), from_(std::move(from)), relay_(std::move(relay)) {
  // A failure here does not throw; it shows later, when send cannot write its files.
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (relay_) worker_ = std::thread([this] { relay_loop(); });
}

Mailer::~Mailer() {
  {
    // Set under the mutex, or the worker could test the flag, miss the notification and sleep on,
    // leaving join waiting forever.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (worker_.joinable()) worker_.join();
}

// True means the mail is in the outbox; the outcome at the relay is only logged.
bool Mailer::send(const Message& m) {
  // A line break would end the header and turn the rest of the value into a header of its own.
  if (m.to.find_first_of("\r\n") != std::string::npos || m.subject.find_first_of("\r\n") != std::string::npos)
    return false;
  auto now = std::chrono::system_clock::now();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char stamp[32], date[64];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%S", &tm);
  std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &tm);
  // The time comes first so that names sort by second; the random part keeps mails of the same
  // millisecond apart.
  std::string id = std::string(stamp) + "-" + std::to_string(ms % 1000) + "-" + crypto::hex(crypto::random_bytes(4));

  std::string eml = "From: " + from_ + "\r\nTo: " + m.to + "\r\nSubject: " + m.subject + "\r\nDate: " + date +
                    "\r\nMessage-ID: <" + id +
                    "@kelvoria.local>\r\nMIME-Version: 1.0\r\n"
                    "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
  for (char c : m.text) {
    if (c == '\n') eml += "\r\n";
    else eml.push_back(c);
  }
  nlohmann::json meta = {{"id", id},       {"to", m.to},       {"from", from_},   {"subject", m.subject},
                         {"text", m.text}, {"links", m.links}, {"created_at", ms}};
  // The .json comes second and list reads only those, so a mail is not listed before its .eml
  // exists.
  bool ok = write_file_atomic(dir_ / (id + ".eml"), eml, 0600) &&
            write_file_atomic(dir_ / (id + ".json"), meta.dump(2), 0600);
  if (!ok) {
    log::error("cannot write mail to the outbox " + dir_.string());
    return false;
  }
  log::info("mail '" + m.subject + "' written to the outbox as " + id);
  if (relay_) {
    std::lock_guard lock(mutex_);
    queue_.push_back(eml);
    rcpt_.push_back(m.to);
    cv_.notify_one();
  }
  return true;
}

nlohmann::json Mailer::list() const {
  std::vector<fs::path> files;
  std::error_code ec;
  // A directory that cannot be read yields an empty list. The iteration order is unspecified,
  // hence the sort.
  for (const auto& e : fs::directory_iterator(dir_, ec))
    if (e.path().extension() == ".json") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  nlohmann::json out = nlohmann::json::array();
  for (const auto& f : files) {
    auto text = read_file(f);
    if (!text) continue;
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_discarded()) out.push_back(std::move(j));
  }
  return out;
}

void Mailer::relay_loop() {
  for (;;) {
    std::string data, to;
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      // Empty after the wait means stopping; otherwise the remaining mails go out first.
      if (queue_.empty()) return;
      data = std::move(queue_.front());
      to = std::move(rcpt_.front());
      queue_.pop_front();
      rcpt_.pop_front();
    }
    // Runs without the lock, so send need not wait for the network. Each mail gets one attempt.
    std::string err = smtp_send(relay_->host, relay_->port, from_, to, data);
    if (err.empty()) log::info("mail handed to the SMTP relay");
    else log::warn("SMTP relay failed: " + err + " (the copy in the outbox stays)");
  }
}

}  // namespace kelvoria::gateway::mail
