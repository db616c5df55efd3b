#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvoria::gateway::mail {

struct Envelope {
  std::string client_ip;
  std::string helo;
  std::string mail_from;  // empty for the null sender
  std::vector<std::string> rcpt;
};

struct SessionSettings {
  std::string hostname = "kelvoria.local";
  std::string capture_address;  // the one recipient taken, compared without case
  size_t max_bytes = 25u << 20;
};

// One SMTP conversation (RFC 5321), without the socket: lines in, replies
// out. The reader splits lines and enforces their length with line_limit().
class SmtpSession {
 public:
  // Gets the envelope and the message (CRLF lines, dots unstuffed) once DATA
  // ends; answers with the full reply line.
  using Deliver = std::function<std::string(const Envelope&, const std::string& message)>;

  SmtpSession(SessionSettings settings, std::string client_ip, Deliver deliver);

  std::string greeting() const;
  // One line without its LF; crlf says whether a CR preceded it (only a
  // CR LF "." CR LF ends the data). Returns the reply, possibly empty.
  std::string feed(std::string_view line, bool crlf);
  // The reader dropped a line longer than line_limit().
  std::string overlong();
  size_t line_limit() const { return in_data_ ? 1000 : 512; }
  bool closed() const { return closed_; }

 private:
  std::string command(std::string_view line);
  std::string end_of_data();
  void reset();

  SessionSettings settings_;
  Deliver deliver_;
  Envelope env_;
  bool greeted_ = false;
  bool has_from_ = false;
  bool in_data_ = false;
  bool closed_ = false;
  bool data_overlong_ = false;
  size_t data_size_ = 0;
  int errors_ = 0;
  std::string data_;
};

}  // namespace kelvoria::gateway::mail
