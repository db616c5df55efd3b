/*
 * Checks outgoing mail: smtp_send talks to a small relay on the loopback interface, and the Mailer
 * writes into a temporary directory. The relay binds its port when it is constructed, so the port
 * is known before its thread starts serving a single connection. That thread and the test share
 * the recorded commands and data without a lock, so refuse_rcpt is set before serve() and the
 * records are read only after the join.
 */
#include <utility>  // before asio: boost 1.74 awaitable.hpp misses it

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <filesystem>
#include <istream>
#include <thread>

#include "mail/outbox.hpp"
#include "mail/smtp.hpp"

using namespace kelvoria::gateway;

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {
// A one-message SMTP server: records the commands and the DATA it gets and
// refuses the recipient when asked to.
struct FakeRelay {
  asio::io_context io;
  tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
  std::vector<std::string> commands;
  std::string data;
  bool refuse_rcpt = false;
  std::thread thread;

  unsigned short port() const { return acceptor.local_endpoint().port(); }

  void serve() {
    thread = std::thread([this] {
      tcp::socket s(io);
      acceptor.accept(s);
      asio::streambuf buf;
      auto say = [&](const std::string& l) { asio::write(s, asio::buffer(l + "\r\n")); };
      // A read may bring in more than one line. The surplus stays in buf for the next call, so all
      // calls have to share that buffer.
      auto line = [&] {
        asio::read_until(s, buf, "\r\n");
        std::istream in(&buf);
        std::string l;
        std::getline(in, l);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        return l;
      };
      // The hyphen marks a greeting that continues, so the client has to read on to the second
      // line before it sends a command.
      say("220-relay ready");
      say("220 relay ready");
      for (;;) {
        std::string cmd = line();
        commands.push_back(cmd);
        if (cmd.rfind("RCPT", 0) == 0 && refuse_rcpt) {
          say("550 no such user");
        } else if (cmd == "DATA") {
          say("354 go on");
          // Doubled dots are recorded as they arrive, which lets the test see the stuffing itself.
          for (std::string l = line(); l != "."; l = line()) data += l + "\n";
          say("250 queued");
        } else if (cmd == "QUIT") {
          say("221 bye");
          return;
        } else {
          say("250 ok");
        }
        // Leaving closes the socket without waiting for QUIT, so the client has to report the
        // refusal even when the relay hangs up, and the join cannot hang on a further command.
        if (refuse_rcpt && cmd.rfind("RCPT", 0) == 0) return;
      }
    });
  }
  // Destroying a thread that is still joinable would end the program, so a test that has not
  // joined it gets that done here.
  ~FakeRelay() {
    if (thread.joinable()) thread.join();
  }
};
}  // namespace

TEST(Smtp, DeliversWithDotStuffing) {
  FakeRelay relay;
  relay.serve();
  std::string err = mail::smtp_send("127.0.0.1", relay.port(), "kelvoria <from@example.com>", "to@example.com",
                                    "Subject: x\r\n\r\nline one\r\n.hidden line\r\n.\r\nend");
  relay.thread.join();
  EXPECT_EQ(err, "");
  ASSERT_GE(relay.commands.size(), 4u);
  EXPECT_EQ(relay.commands[1], "MAIL FROM:<from@example.com>");
  EXPECT_EQ(relay.commands[2], "RCPT TO:<to@example.com>");
  // A line of its own "." would have ended the message early.
  EXPECT_NE(relay.data.find("\n..hidden line\n"), std::string::npos);
  // The lone dot is doubled as well, and "end" gets the line break it lacked, so that the closing
  // dot stands on its own line.
  EXPECT_NE(relay.data.find("\n..\nend\n"), std::string::npos);
}

TEST(Smtp, ReportsARefusal) {
  FakeRelay relay;
  relay.refuse_rcpt = true;
  relay.serve();
  std::string err = mail::smtp_send("127.0.0.1", relay.port(), "from@example.com", "nobody@example.com", "x");
  relay.thread.join();
  EXPECT_NE(err, "");
}

TEST(Outbox, WritesPrivateFilesAndListsThem) {
  // The process id keeps parallel runs apart, and the removal clears what an earlier run with the
  // same id may have left, which would upset the count of one.
  auto dir = std::filesystem::temp_directory_path() / ("kelvoria-outbox-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  {
    mail::Mailer mailer(dir, "kelvoria <no-reply@kelvoria.local>", std::nullopt);
    EXPECT_TRUE(mailer.send({"a@example.com", "Reset", "text with http://x/link", {"http://x/link"}}));
    // A line break in the recipient or subject would start a header of its own, here a hidden
    // extra recipient. Both are refused, and the list below shows that they left no file.
    EXPECT_FALSE(mailer.send({"a@example.com\r\nBcc: b@example.com", "Reset", "t", {}}));
    EXPECT_FALSE(mailer.send({"a@example.com", "Subject\r\nBcc: b@example.com", "t", {}}));
    auto list = mailer.list();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["to"], "a@example.com");
    EXPECT_EQ(list[0]["links"][0], "http://x/link");
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    struct stat st {};
    ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << entry.path();  // links in mail sign people in
  }
  std::filesystem::remove_all(dir);
}
