/*
 * Delivers one message to a relay over a new, blocking connection, in lockstep: say() writes a
 * command and expect() waits for the reply and checks its first digit. A refusal or network error
 * is thrown, ends the exchange and leaves smtp_send as text. All replies go through one buffer,
 * because a read may already bring in part of the next line.
 */
#include "mail/smtp.hpp"

#include <utility>  // before asio: boost 1.74 awaitable.hpp misses it

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <istream>

namespace kelvoria::gateway::mail {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {
// Address part of "Name <addr>" or the text itself.
std::string bare_address(const std::string& s) {
  auto lt = s.find('<');
  // Searching from the '<' onward keeps an earlier '>' in the display name from being taken for
  // the end.
  auto gt = s.find('>', lt == std::string::npos ? 0 : lt);
  if (lt != std::string::npos && gt != std::string::npos) return s.substr(lt + 1, gt - lt - 1);
  return s;
}

std::string read_reply(tcp::socket& sock, asio::streambuf& buf) {
  // Multi-line replies continue with "NNN-"; the last line is "NNN ".
  for (;;) {
    asio::read_until(sock, buf, "\r\n");
    std::istream in(&buf);
    std::string line;
    std::getline(in, line);
    // A bare "250" is shorter than four characters and also counts as the last line. The CR stays
    // on the end, which does not matter to expect().
    if (line.size() < 4 || line[3] != '-') return line;
  }
}

void expect(tcp::socket& sock, asio::streambuf& buf, char first_digit, const char* step) {
  std::string reply = read_reply(sock, buf);
  if (reply.empty() || reply[0] != first_digit) throw std::runtime_error(std::string(step) + " refused by relay");
}

void say(tcp::socket& sock, const std::string& line) { asio::write(sock, asio::buffer(line + "\r\n")); }
}  // namespace

std::string smtp_send(const std::string& host, unsigned short port, const std::string& from, const std::string& to,
                      const std::string& data) {
  try {
    asio::io_context io;
    tcp::resolver resolver(io);
    tcp::socket sock(io);
    asio::connect(sock, resolver.resolve(host, std::to_string(port)));
    asio::streambuf buf;
    expect(sock, buf, '2', "greeting");
    say(sock, "HELO kelvoria.local");
    expect(sock, buf, '2', "HELO");
    say(sock, "MAIL FROM:<" + bare_address(from) + ">");
    expect(sock, buf, '2', "MAIL FROM");
    say(sock, "RCPT TO:<" + bare_address(to) + ">");
    expect(sock, buf, '2', "RCPT TO");
    say(sock, "DATA");
    expect(sock, buf, '3', "DATA");
    // Dot-stuffing: a line that starts with '.' gets another one.
    std::string body;
    // Starts as true so that a dot opening the message is doubled too; "a\n.b" goes out as
    // "a\n..b".
    bool line_start = true;
    for (char c : data) {
      if (line_start && c == '.') body.push_back('.');
      body.push_back(c);
      line_start = c == '\n';
    }
    // The leading CRLF puts the closing dot on a line of its own even when data does not end with
    // a line break.
    asio::write(sock, asio::buffer(body + "\r\n.\r\n"));
    expect(sock, buf, '2', "message");
    // The relay has accepted the message by now, so the reply to QUIT is not awaited.
    say(sock, "QUIT");
    return {};
  } catch (const std::exception& e) {
    return e.what();
  }
}

}  // namespace kelvoria::gateway::mail
