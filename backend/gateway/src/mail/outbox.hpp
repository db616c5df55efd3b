#pragma once
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

namespace kelvoria::gateway::mail {

struct Message {
  std::string to;
  std::string subject;
  std::string text;
  std::vector<std::string> links;
};

struct Relay {
  std::string host;
  unsigned short port = 25;
};

// Mail is written to <data-dir>/outbox (one .eml to read, one .json for
// tools) and, when a relay is set, also handed to it from a background
// thread. Bodies carry sign-in links: they are never logged.
class Mailer {
 public:
  Mailer(std::filesystem::path outbox, std::string from, std::optional<Relay> relay);
  ~Mailer();
  Mailer(const Mailer&) = delete;
  Mailer& operator=(const Mailer&) = delete;

  bool send(const Message& m);
  nlohmann::json list() const;

 private:
  void relay_loop();
  std::filesystem::path dir_;
  std::string from_;
  std::optional<Relay> relay_;
  std::deque<std::string> queue_;  // full messages for the relay: recipient + data
  std::deque<std::string> rcpt_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace kelvoria::gateway::mail
