/*
 * Turns the lines of one SMTP client into replies as a small state machine. feed() passes a line
 * to command() or, between DATA and the closing dot, collects it as message text; end_of_data()
 * then hands envelope and text to deliver_ and returns its answer. Greeting, MAIL, RCPT and DATA
 * must come in that order, which greeted_, has_from_ and the recipient list enforce. reset() ends
 * a transaction but not the conversation, so more messages can follow.
 */
#include "mail/smtp_session.hpp"

#include <algorithm>
#include <optional>

namespace kelvoria::gateway::mail {

namespace {
// Errors add up over the whole connection; the eleventh closes it.
constexpr int kMaxErrors = 10;
// Only the capture address is accepted and repeats are not merged, so this bounds how often it can
// be listed.
constexpr size_t kMaxRecipients = 50;

std::string upper(std::string_view v) {
  std::string s(v);
  for (auto& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string lower(std::string_view v) {
  std::string s(v);
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// "<path> params" after "FROM:" or "TO:": the path and the parameters, or
// nothing when the path is not well-formed.
std::optional<std::pair<std::string, std::string>> path_of(std::string_view rest) {
  rest = trim(rest);
  if (rest.empty() || rest.front() != '<') return std::nullopt;
  auto close = rest.find('>');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view path = rest.substr(1, close - 1);
  // A source route ("@a,@b:user@host") is allowed and ignored.
  if (!path.empty() && path.front() == '@') {
    auto colon = path.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    path = path.substr(colon + 1);
  }
  // RFC 5321 allows a path of 256 characters including its angle brackets, which leaves 254 for
  // the address.
  if (path.size() > 254) return std::nullopt;
  for (char c : path)
    if (static_cast<unsigned char>(c) <= ' ' || c == '<' || c == '>') return std::nullopt;
  // An empty path is the null sender and passes here; RCPT turns it away itself. Any other path
  // needs an '@' that is neither first nor last.
  if (!path.empty() && (path.find('@') == std::string_view::npos || path.front() == '@' || path.back() == '@'))
    return std::nullopt;
  // Lower case for the address and upper case for the parameters, so the recipient comparison and
  // the search for "SIZE=" can be plain ones.
  return std::make_pair(lower(path), upper(trim(rest.substr(close + 1))));
}
}  // namespace

SmtpSession::SmtpSession(SessionSettings settings, std::string client_ip, Deliver deliver)
    : settings_(std::move(settings)), deliver_(std::move(deliver)) {
  env_.client_ip = std::move(client_ip);
  settings_.capture_address = lower(settings_.capture_address);
}

std::string SmtpSession::greeting() const { return "220 " + settings_.hostname + " ESMTP mail intake ready\r\n"; }

// Leaves greeted_, errors_, the HELO name and the client address alone, since they belong to the
// connection and not to one message.
void SmtpSession::reset() {
  has_from_ = false;
  in_data_ = false;
  data_overlong_ = false;
  data_size_ = 0;
  env_.mail_from.clear();
  env_.rcpt.clear();
  data_.clear();
}

// A client sending data expects no reply before the closing dot, so there the problem is only
// remembered and end_of_data() reports it. Outside data it counts as an error.
std::string SmtpSession::overlong() {
  if (in_data_) {
    data_overlong_ = true;
    return {};
  }
  if (++errors_ > kMaxErrors) {
    closed_ = true;
    return "421 4.7.0 Too many errors, closing\r\n";
  }
  return "500 5.5.2 Line too long\r\n";
}

std::string SmtpSession::feed(std::string_view line, bool crlf) {
  // Lines that a pipelining client had already sent get no reply once the session is closed.
  if (closed_) return {};
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (!in_data_) return command(line);
  // Tested before the extra dot is removed: a message line "." arrives as "..", fails this test,
  // loses one dot and stays text.
  if (line == "." && crlf) return end_of_data();
  if (!line.empty() && line.front() == '.') line.remove_prefix(1);
  // The 2 is for the CRLF put back below. Counting goes on past the limit while storing stops, so
  // memory stays bounded and end_of_data() still sees the excess. With a limit of 10, "abcd"
  // counts 6 and is kept; a second one makes 12 and is not.
  data_size_ += line.size() + 2;
  if (data_size_ <= settings_.max_bytes) {
    data_.append(line);
    data_ += "\r\n";
  }
  return {};
}

std::string SmtpSession::end_of_data() {
  std::string reply;
  if (data_size_ > settings_.max_bytes)
    reply = "552 5.3.4 Message too big, the limit is " + std::to_string(settings_.max_bytes) + " bytes\r\n";
  else if (data_overlong_) reply = "554 5.6.0 A line of the message is longer than 998 characters\r\n";
  else reply = deliver_(env_, data_) + "\r\n";
  // Must follow the delivery, which reads env_ and data_ by reference. It also leaves data mode,
  // so the next line is a command again.
  reset();
  return reply;
}

std::string SmtpSession::command(std::string_view line) {
  // Without a space this is npos, and substr then takes the whole line as the verb.
  auto space = line.find(' ');
  std::string verb = upper(line.substr(0, space));
  std::string_view arg = space == std::string_view::npos ? std::string_view() : trim(line.substr(space + 1));
  // Counts the error and swaps the reply for a 421 once there are too many. The replies about size
  // and recipient count do not pass through here and cost the client nothing.
  auto bad = [this](std::string reply) {
    if (++errors_ > kMaxErrors) {
      closed_ = true;
      return std::string("421 4.7.0 Too many errors, closing\r\n");
    }
    return reply;
  };

  if (verb == "EHLO" || verb == "HELO") {
    if (arg.empty()) return bad("501 5.5.4 Say who you are\r\n");
    // A repeated greeting drops a transaction already begun.
    reset();
    greeted_ = true;
    env_.helo = lower(arg.substr(0, std::min<size_t>(arg.size(), 255)));
    if (verb == "HELO") return "250 " + settings_.hostname + "\r\n";
    return "250-" + settings_.hostname + "\r\n250-SIZE " + std::to_string(settings_.max_bytes) +
           "\r\n250-8BITMIME\r\n250-PIPELINING\r\n250 ENHANCEDSTATUSCODES\r\n";
  }
  if (verb == "QUIT") {
    closed_ = true;
    return "221 2.0.0 Bye\r\n";
  }
  if (verb == "NOOP") return "250 2.0.0 OK\r\n";
  if (verb == "RSET") {
    reset();
    return "250 2.0.0 OK\r\n";
  }
  if (verb == "VRFY") return "252 2.5.2 Cannot verify the user\r\n";
  if (verb == "MAIL") {
    if (!greeted_) return bad("503 5.5.1 Say EHLO first\r\n");
    if (has_from_) return bad("503 5.5.1 Sender already given\r\n");
    if (upper(arg.substr(0, 5)) != "FROM:") return bad("501 5.5.4 Syntax: MAIL FROM:<address>\r\n");
    auto path = path_of(arg.substr(5));
    if (!path) return bad("501 5.1.7 Bad sender address\r\n");
    auto size_at = path->second.find("SIZE=");
    if (size_at != std::string::npos) {
      size_t declared = 0;
      bool digits = false, overflow = false;
      for (size_t i = size_at + 5; i < path->second.size() && path->second[i] >= '0' && path->second[i] <= '9'; ++i) {
        digits = true;
        // Testing before multiplying keeps declared from growing beyond ten times the limit plus
        // nine. With a limit of 100, "2000" gives 2, 20, 200, and the last digit finds 200 above
        // 100 and sets overflow.
        if (declared > settings_.max_bytes) overflow = true;
        else declared = declared * 10 + static_cast<size_t>(path->second[i] - '0');
      }
      if (!digits) return bad("501 5.5.4 Bad SIZE\r\n");
      if (overflow || declared > settings_.max_bytes)
        return "552 5.3.4 Message too big, the limit is " + std::to_string(settings_.max_bytes) + " bytes\r\n";
    }
    env_.mail_from = path->first;
    has_from_ = true;
    return "250 2.1.0 OK\r\n";
  }
  if (verb == "RCPT") {
    if (!has_from_) return bad("503 5.5.1 Need MAIL first\r\n");
    if (upper(arg.substr(0, 3)) != "TO:") return bad("501 5.5.4 Syntax: RCPT TO:<address>\r\n");
    auto path = path_of(arg.substr(3));
    if (!path || path->first.empty()) return bad("501 5.1.3 Bad recipient address\r\n");
    if (path->first != settings_.capture_address) return bad("550 5.1.1 No such mailbox here\r\n");
    if (env_.rcpt.size() >= kMaxRecipients) return "452 4.5.3 Too many recipients\r\n";
    env_.rcpt.push_back(path->first);
    return "250 2.1.5 OK\r\n";
  }
  if (verb == "DATA") {
    if (!has_from_) return bad("503 5.5.1 Need MAIL first\r\n");
    if (env_.rcpt.empty()) return bad("554 5.5.1 No valid recipients\r\n");
    if (!arg.empty()) return bad("501 5.5.4 DATA takes no argument\r\n");
    // From now on feed() collects lines instead of running them, and line_limit() rises from 512
    // to 1000.
    in_data_ = true;
    return "354 End data with <CR><LF>.<CR><LF>\r\n";
  }
  return bad("500 5.5.2 Command not recognised\r\n");
}

}  // namespace kelvoria::gateway::mail
