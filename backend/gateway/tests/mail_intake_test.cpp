// Mail capture: MIME parsing into a mail item, the sender checks (SPF, DKIM
// with a key made here, registered and verified addresses), the SMTP
// conversation and the listening server.
#include <glib.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The header spells C's boolean as _Bool, which C++ does not know.
#define _Bool bool
extern "C" {
#include <opendkim/dkim.h>
}
#undef _Bool

#include "mail/intake.hpp"
#include "mail/mime.hpp"
#include "mail/sender_checks.hpp"
#include "mail/smtp.hpp"
#include "mail/smtp_session.hpp"

using namespace kelvoria::gateway::mail;

namespace {

// Looks at the input, not at the output built so far, to decide whether an LF needs a CR, so text
// that already has CR LF passes through unchanged and the function can be applied twice. For
// example "a\nb\r\n" becomes "a\r\nb\r\n".
std::string crlf(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += "\r\n";
    else out.push_back(text[i]);
  }
  return out;
}

// An RSA key made for the run: the private half as PEM for signing, the
// public half as the p= value of a DKIM key record.
struct TestKey {
  std::string private_pem;
  std::string public_b64;
};

// The static local is built on the first call and then shared, so the key that signs and the key
// published in the zone are the two halves of one pair. A fresh key on each call would make every
// signature fail to verify.
const TestKey& test_key() {
  static const TestKey key = [] {
    TestKey k;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(EVP_RSA_gen(2048), EVP_PKEY_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_PrivateKey(bio.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    // The pointer refers to memory the BIO owns, with no terminating NUL promised, so the bytes
    // are copied out by length while the BIO is still alive.
    long n = BIO_get_mem_data(bio.get(), &data);
    k.private_pem.assign(data, static_cast<size_t>(n));
    // The first call, with a null output, only returns the encoded length. The second one writes
    // the bytes and moves its pointer past them, which is why it gets the separate variable p.
    int der_len = i2d_PUBKEY(pkey.get(), nullptr);
    std::string der(static_cast<size_t>(der_len), '\0');
    auto* p = reinterpret_cast<unsigned char*>(der.data());
    i2d_PUBKEY(pkey.get(), &p);
    // Base64 takes four characters for each started group of three bytes, and EVP_EncodeBlock adds
    // a NUL. Ten bytes need 4 * 4 + 1 = 17 places. The returned length, 16 there, leaves out the
    // NUL, so the resize below drops it.
    std::string b64(4 * ((der.size() + 2) / 3) + 1, '\0');
    int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()),
                              reinterpret_cast<const unsigned char*>(der.data()), static_cast<int>(der.size()));
    b64.resize(static_cast<size_t>(len));
    k.public_b64 = b64;
    return k;
  }();
  return key;
}

// The message with a DKIM-Signature header of `domain` in front.
std::string sign_for(const std::string& message, const std::string& domain, const std::string& selector = "sel") {
  // The library handle must outlive the signing handle made from it: d is freed by hand before the
  // return, and the deleter closes the library afterwards.
  std::unique_ptr<DKIM_LIB, void (*)(DKIM_LIB*)> lib(dkim_init(nullptr, nullptr), dkim_close);
  DKIM_STAT status;
  // A local copy, because dkim_sigkey_t is a pointer to non-const bytes while the shared key is
  // const.
  std::string key = test_key().private_pem;
  // Relaxed canonicalization for both header and body. The length -1 puts the whole body under the
  // signature, so a later change anywhere in it breaks the body hash.
  DKIM* d = dkim_sign(
      lib.get(), reinterpret_cast<const unsigned char*>("test"), nullptr, reinterpret_cast<dkim_sigkey_t>(key.data()),
      reinterpret_cast<const unsigned char*>(selector.c_str()), reinterpret_cast<const unsigned char*>(domain.c_str()),
      DKIM_CANON_RELAXED, DKIM_CANON_RELAXED, DKIM_SIGN_RSASHA256, -1, &status);
  EXPECT_NE(d, nullptr);
  std::string copy = message;
  dkim_chunk(d, reinterpret_cast<u_char*>(copy.data()), copy.size());
  // A null chunk of length zero tells the library that the message is complete. It has to come
  // before dkim_eom, which computes the signature.
  dkim_chunk(d, nullptr, 0);
  EXPECT_EQ(dkim_eom(d, nullptr), DKIM_STAT_OK);
  u_char* header = nullptr;
  size_t len = 0;
  // The library returns the header's value without its name. The length passed in tells it how
  // much of the first line the name will use up when it folds, and the name itself is put in front
  // below.
  dkim_getsighdr_d(d, std::strlen("DKIM-Signature: "), &header, &len);
  std::string signed_message =
      "DKIM-Signature: " + std::string(reinterpret_cast<char*>(header), len) + "\r\n" + message;
  dkim_free(d);
  // Widens any lone LF in the folded header. Messages passed in with CR LF keep their exact bytes,
  // which matters because they are already signed.
  return crlf(signed_message);
}

Zone example_zone() {
  return {
      {{"example.org", DnsType::txt}, {"v=spf1 ip4:192.0.2.10 -all"}},
      {{"sel._domainkey.example.org", DnsType::txt}, {"v=DKIM1; k=rsa; p=" + test_key().public_b64}},
      {{"other.net", DnsType::txt}, {"v=spf1 ip4:192.0.2.10 -all"}},
      {{"sel._domainkey.other.net", DnsType::txt}, {"v=DKIM1; k=rsa; p=" + test_key().public_b64}},
  };
}

// Carries both address forms in Cc, markup characters in the body, a single line break and a blank
// line, so one message exercises name splitting, escaping and paragraph building.
const std::string kPlain = crlf(
    "From: Alice Example <alice@example.org>\n"
    "To: capture@kelvoria.local\n"
    "Cc: Bob <bob@example.org>, carol@example.org\n"
    "Subject: Quarterly numbers\n"
    "Date: Tue, 15 Dec 2026 10:00:00 +0000\n"
    "Message-ID: <q1@example.org>\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=utf-8\n"
    "\n"
    "Hello <team> & all,\n"
    "line two\n"
    "\n"
    "New paragraph.\n");

// The rows are captured by value, so the lookup stays usable after the argument is gone. An
// unknown address is a successful result holding an empty optional, which is distinct from a
// failed lookup. Addresses are compared exactly, including case.
SenderLookup senders_table(std::vector<std::pair<std::string, Sender>> rows) {
  return [rows](const std::string& address) -> kelvoria::Result<std::optional<Sender>, std::string> {
    for (const auto& [a, s] : rows)
      if (a == address) return std::optional<Sender>(s);
    return std::optional<Sender>();
  };
}

}  // namespace

// --- Parsing -----------------------------------------------------------------------------------

TEST(MailMime, PlainTextBecomesEscapedHtmlWithTheEnvelope) {
  auto m = parse_message(kPlain);
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->from_addr, "alice@example.org");
  EXPECT_EQ(m->from_name.value_or(""), "Alice Example");
  EXPECT_EQ(m->to, std::vector<std::string>{"capture@kelvoria.local"});
  EXPECT_EQ(m->cc, (std::vector<std::string>{"bob@example.org", "carol@example.org"}));
  EXPECT_EQ(m->subject, "Quarterly numbers");
  EXPECT_EQ(m->message_id.value_or(""), "q1@example.org");
  // 15 December 2026 is 348 days after 1 January, whose midnight UTC is 1767225600. Adding 348 *
  // 86400 and ten hours gives 1797328800.
  EXPECT_EQ(m->sent_at.value_or(0), 1797328800);
  // A single line break turns into <br>, a blank line starts a new paragraph, and the final line
  // break leaves no trace.
  EXPECT_EQ(m->html, "<p>Hello &lt;team&gt; &amp; all,<br>line two</p><p>New paragraph.</p>");
  EXPECT_TRUE(m->attachments.empty());
}

TEST(MailMime, BodiesAttachmentsAndCharsets) {
  struct Case {
    const char* name;
    std::string message;
    std::string subject;
    std::string html;
    std::vector<std::pair<std::string, std::string>> attachments;  // name, content
  };
  const std::string head = "From: a@example.org\nTo: capture@kelvoria.local\nMIME-Version: 1.0\n";
  // In a multipart message the line break before a boundary belongs to the boundary, so "note
  // body" has none, while the plain HTML message keeps its last one. The attachment name comes
  // from Content-Disposition, not from the name on Content-Type: slashes become underscores,
  // giving ".._.._etc_report.pdf", and the leading dots go, leaving "_.._etc_report.pdf". The raw
  // subject bytes are read as Latin-1. Its literal is split before the "e", which would otherwise
  // be taken as another hex digit of the escape.
  std::vector<Case> cases = {
      {"html only",
       head + "Subject: h\nContent-Type: text/html; charset=utf-8\n\n<p>Hi <b>there</b></p>\n",
       "h",
       "<p>Hi <b>there</b></p>\n",
       {}},
      {"alternative prefers html",
       head + "Subject: alt\nContent-Type: multipart/alternative; boundary=b1\n\n--b1\nContent-Type: text/plain\n\n"
              "plain version\n--b1\nContent-Type: text/html\n\n<p>html version</p>\n--b1--\n",
       "alt",
       "<p>html version</p>",
       {}},
      {"attachments beside the text",
       head + "Subject: files\nContent-Type: multipart/mixed; boundary=mx\n\n--mx\nContent-Type: text/plain\n\n"
              "see attached\n--mx\nContent-Type: application/pdf; name=\"r.pdf\"\nContent-Disposition: attachment; "
              "filename=\"../../etc/report.pdf\"\nContent-Transfer-Encoding: base64\n\nJVBERi0xLjQK\n--mx\n"
              "Content-Type: text/plain; name=notes.txt\nContent-Disposition: attachment; filename=notes.txt\n\n"
              "note body\n--mx--\n",
       "files",
       "<p>see attached</p>",
       {{"_.._etc_report.pdf", "%PDF-1.4\n"}, {"notes.txt", "note body"}}},
      {"latin-1 body and encoded subject",
       head + "Subject: =?koi8-r?B?8NLJ18XU?=\nContent-Type: text/plain; charset=iso-8859-1\n"
              "Content-Transfer-Encoding: quoted-printable\n\nCaf=E9 cr=E8me\n",
       "Привет",
       "<p>Café crème</p>",
       {}},
      {"raw 8-bit header and a charset that does not exist",
       head + "Subject: Gr\xfc\xdf"
              "e\nContent-Type: text/plain; charset=no-such-charset\n\nbad \xff\xfe bytes\n",
       "Grüße",
       "",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = parse_message(crlf(c.message));
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->subject, c.subject);
    // An empty expectation means the exact HTML is left open, as for the unknown charset. The
    // result must still be valid UTF-8.
    if (!c.html.empty()) {
      EXPECT_EQ(m->html, c.html);
    }
    // With an explicit length this check also rejects an embedded NUL.
    EXPECT_TRUE(g_utf8_validate(m->html.data(), static_cast<gssize>(m->html.size()), nullptr));
    ASSERT_EQ(m->attachments.size(), c.attachments.size());
    for (size_t i = 0; i < c.attachments.size(); ++i) {
      EXPECT_EQ(m->attachments[i].filename, c.attachments[i].first);
      EXPECT_EQ(m->attachments[i].content, c.attachments[i].second);
    }
  }
}

TEST(MailMime, LimitsRefuseInsteadOfStoring) {
  const std::string head = "From: a@example.org\nMIME-Version: 1.0\nSubject: x\n";
  // Boundaries b0 to b4999 each open inside the one before and none is closed, so the parser meets
  // 5000 levels of nesting and has to stop by a limit of its own.
  std::string deep = head + "Content-Type: multipart/mixed; boundary=b0\n\n";
  for (int i = 1; i < 5000; ++i)
    deep += "--b" + std::to_string(i - 1) + "\nContent-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\n\n";
  // Every part declares far more than the whole message holds.
  std::string many = head + "Content-Type: multipart/mixed; boundary=m\n\n";
  for (int i = 0; i < 80; ++i)
    many += "--m\nContent-Type: application/zip\nContent-Disposition: attachment; filename=z" + std::to_string(i) +
            ".zip\n\nPK\n";
  many += "--m--\n";
  // 4000 base64 characters decode to 3000 bytes, three times the limit of 1000 set below. The
  // limit counts decoded bytes, not the size on the wire.
  std::string big = head + "Content-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\n" +
                    std::string(4000, 'A') + "\n";
  MimeLimits small;
  small.max_decoded_bytes = 1000;
  EXPECT_FALSE(parse_message(crlf(deep)));
  EXPECT_FALSE(parse_message(crlf(many)));  // more attachments than taken
  EXPECT_FALSE(parse_message(crlf(big), small));
  EXPECT_FALSE(parse_message("no headers, no sender"));
  EXPECT_FALSE(parse_message(crlf("From: not an address\nSubject: x\n\nbody\n")));
}

// A body of 500 bytes against a limit of 100 does not make the whole message fail. The HTML moves
// to an attachment, and what stays in the body must itself fit the limit.
TEST(MailMime, HtmlTooLargeForABodyIsKeptAsAFile) {
  MimeLimits limits;
  limits.max_body_bytes = 100;
  std::string html(500, 'x');
  auto m = parse_message(crlf("From: a@example.org\nContent-Type: text/html\n\n" + html + "\n"), limits);
  ASSERT_TRUE(m) << m.error();
  ASSERT_EQ(m->attachments.size(), 1u);
  EXPECT_EQ(m->attachments[0].filename, "message.html");
  EXPECT_LE(m->html.size(), 100u);
}

// --- Acceptance --------------------------------------------------------------------------------

TEST(MailJudge, OnlyAuthenticatedMailFromAVerifiedRegisteredSender) {
  Resolver dns = zone_resolver(example_zone());
  auto senders = senders_table({{"alice@example.org", {"u-alice", true}}, {"una@example.org", {"u-una", false}}});
  const std::string una = crlf("From: una@example.org\nSubject: s\n\nhi\n");
  const std::string stranger = crlf("From: stranger@other.net\nSubject: s\n\nhi\n");
  // The replacement has the same 14 characters in length and touches only the body, so the headers
  // and the message size stay as signed and only the body hash can reveal the change.
  std::string tampered = sign_for(kPlain, "example.org");
  tampered.replace(tampered.find("New paragraph."), 14, "Old paragraph.");

  struct Case {
    const char* name;
    Envelope env;
    std::string message;
    std::string reply_prefix;
  };
  // The starting point that passes. The envelopes below copy it and change one field each, so that
  // a refusal can be put down to that field.
  Envelope good{"192.0.2.10", "mx.example.org", "alice@example.org", {"capture@kelvoria.local"}};
  Envelope elsewhere = good;
  elsewhere.client_ip = "198.51.100.7";
  Envelope null_sender = good;
  null_sender.mail_from = "";
  Envelope foreign_envelope = good;
  foreign_envelope.mail_from = "bounce@other.net";
  // The prefixes tell the checks apart: 5.7.20 for a signature that is absent, broken or from the
  // wrong domain, 5.7.23 for a host the SPF record does not list, 5.7.1 for an envelope or address
  // that is not accepted. Una and the stranger are sent from a listed host and properly signed for
  // their own domains, so it is the sender lookup that decides. The bounce address passes SPF for
  // other.net, yet that domain does not match the From header.
  std::vector<Case> cases = {
      {"signed by the sender's domain", good, sign_for(kPlain, "example.org"), "250 "},
      {"body changed after signing", good, tampered, "550 5.7.20"},
      {"no signature", good, kPlain, "550 5.7.20"},
      {"signed by another domain", good, sign_for(kPlain, "other.net"), "550 5.7.20"},
      {"sent from a host the domain does not list", elsewhere, sign_for(kPlain, "example.org"), "550 5.7.23"},
      {"null envelope sender", null_sender, sign_for(kPlain, "example.org"), "550 5.7.1"},
      {"envelope of another domain", foreign_envelope, sign_for(kPlain, "example.org"), "550 5.7.1"},
      {"unverified address", {"192.0.2.10", "mx", "una@example.org", {}}, sign_for(una, "example.org"), "550 5.7.1"},
      {"unregistered address",
       {"192.0.2.10", "mx", "stranger@other.net", {}},
       sign_for(stranger, "other.net"),
       "550 5.7.1"},
      {"not a message", good, "\x01\x02", "554 5.6.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Verdict v = judge(c.env, c.message, dns, senders);
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(v.reply.rfind(c.reply_prefix, 0), 0u) << v.reply;
    // A parsed mail comes back only with acceptance, so a caller cannot store a refused message by
    // mistake.
    EXPECT_EQ(v.mail.has_value(), c.reply_prefix == "250 ");
    if (v.mail) {
      EXPECT_EQ(v.user_id, "u-alice");
    }
    // The log reason never quotes the message.
    EXPECT_EQ(v.reason.find("paragraph"), std::string::npos);
  }
  // An unregistered address gets the same 5.7.1 code, so the text is what tells the owner of a
  // registered address that verification is still to be done.
  Verdict unverified = judge({"192.0.2.10", "mx", "una@example.org", {}}, sign_for(una, "example.org"), dns, senders);
  EXPECT_NE(unverified.reply.find("not verified"), std::string::npos);
}

// Trouble on the receiving side says nothing about the mail, so the answer is a temporary 451 that
// lets the sending server try again. A 5xx reply would make it give up and bounce the message.
TEST(MailJudge, DnsOrDatabaseTroubleAsksToRetry) {
  Resolver down = [](std::string_view, DnsType) { return DnsAnswer{DnsAnswer::Status::temp_fail, {}}; };
  Envelope env{"192.0.2.10", "mx", "alice@example.org", {}};
  std::string message = sign_for(kPlain, "example.org");
  auto senders = senders_table({{"alice@example.org", {"u", true}}});
  EXPECT_EQ(judge(env, message, down, senders).reply.substr(0, 3), "451");
  SenderLookup broken = [](const std::string&) -> kelvoria::Result<std::optional<Sender>, std::string> {
    return kelvoria::fail(std::string("connection lost"));
  };
  // The zone works here and the mail would pass SPF and DKIM, so the failing lookup is the only
  // cause left for the 451.
  EXPECT_EQ(judge(env, message, zone_resolver(example_zone()), broken).reply.substr(0, 3), "451");
}

// Case and a trailing dot are ignored, and a subdomain matches its parent only at a dot:
// "badexample.org" ends in the same letters but is another domain. A bare "org" is refused, or
// every domain below it would align, and two empty names do not match each other.
TEST(MailJudge, DomainAlignment) {
  struct Case {
    const char* a;
    const char* b;
    bool aligned;
  };
  for (const auto& c : std::vector<Case>{{"example.org", "EXAMPLE.org.", true},
                                         {"mail.example.org", "example.org", true},
                                         {"example.org", "badexample.org", false},
                                         {"example.org", "org", false},
                                         {"", "", false}}) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(domains_aligned(c.a, c.b), c.aligned);
  }
}

// --- The SMTP conversation ---------------------------------------------------------------------

namespace {
// Feeds lines (LF-separated, each sent with CR LF unless it ends in "\x01",
// which marks a bare LF) and collects the reply codes.
struct Conversation {
  std::vector<std::string> delivered;
  SmtpSession session;
  // The small limit lets a case go over it with two lines. The capture address is in mixed case on
  // purpose, since the cases use it in lower case and expect it to be accepted.
  explicit Conversation(size_t max_bytes = 1000)
      : session({"test.local", "Capture@Kelvoria.local", max_bytes}, "192.0.2.10",
                [this](const Envelope& env, const std::string& message) {
                  delivered.push_back(env.mail_from + "|" + message);
                  return std::string("250 2.0.0 taken");
                }) {}
  std::vector<std::string> run(const std::vector<std::string>& lines) {
    std::vector<std::string> codes;
    for (auto line : lines) {
      bool bare = !line.empty() && line.back() == '\x01';
      if (bare) line.pop_back();
      else line += "\r";
      // The limit is asked for again before each line and compared with the CR included. A line
      // over it is reported through overlong() and its content is not passed on.
      std::string reply = line.size() > session.line_limit() ? session.overlong() : session.feed(line, !bare);
      // Lines inside the message data get no reply, so there are fewer codes than lines. In the
      // first case nine lines give six codes, because the two header lines and the dotted line are
      // silent.
      if (!reply.empty()) codes.push_back(reply.substr(0, 3));
    }
    return codes;
  }
};
}  // namespace

TEST(MailSmtpSession, Conversations) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> codes;
    std::vector<std::string> delivered;
  };
  const std::string long_line(600, 'x');
  // A declared size of 21 digits does not fit in 64 bits and must still count as too large. Two
  // lines of 500 with their CR LF make 1004 bytes against a limit of 1000, and the 552 waits for
  // the final dot so that the rest of the data is not read as commands. A dot ended by a bare LF
  // is kept as an empty line, since accepting it as the end would let text inside a message pass
  // for new commands. DATA answers 503 without a sender but 554 when no recipient was accepted.
  std::vector<Case> cases = {
      {"one message, dots unstuffed",
       {"EHLO mx.example.org", "MAIL FROM:<Alice@Example.org> SIZE=100", "RCPT TO:<capture@kelvoria.local>", "DATA",
        "Subject: x", "", "..leading dot", ".", "QUIT"},
       {"250", "250", "250", "354", "250", "221"},
       {"alice@example.org|Subject: x\r\n\r\n.leading dot\r\n"}},
      {"order of commands",
       {"MAIL FROM:<a@example.org>", "HELO mx", "RCPT TO:<capture@kelvoria.local>", "DATA", "MAIL FROM:<>",
        "MAIL FROM:<a@example.org>", "NOOP", "RSET", "DATA", "BOGUS"},
       {"503", "250", "503", "503", "250", "503", "250", "250", "503", "500"},
       {}},
      {"only the capture address",
       {"HELO mx", "MAIL FROM:<a@example.org>", "RCPT TO:<someone@kelvoria.local>", "RCPT TO:<bad", "DATA"},
       {"250", "250", "550", "501", "554"},
       {}},
      {"declared size over the limit",
       {"EHLO mx", "MAIL FROM:<a@example.org> SIZE=999999999999999999999"},
       {"250", "552"},
       {}},
      {"message over the limit is refused after its end",
       {"HELO mx", "MAIL FROM:<a@example.org>", "RCPT TO:<capture@kelvoria.local>", "DATA", std::string(500, 'a'),
        std::string(500, 'b'), ".", "NOOP"},
       {"250", "250", "250", "354", "552", "250"},
       {}},
      {"a bare LF dot does not end the data",
       {"HELO mx", "MAIL FROM:<a@example.org>", "RCPT TO:<capture@kelvoria.local>", "DATA", "a", ".\x01", "b", "."},
       {"250", "250", "250", "354", "250"},
       {"a@example.org|a\r\n\r\nb\r\n"}},
      {"overlong lines", {"HELO mx", long_line, "MAIL FROM:<a@example.org>"}, {"250", "500", "250"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Conversation conv;
    EXPECT_EQ(conv.run(c.lines), c.codes);
    EXPECT_EQ(conv.delivered, c.delivered);
  }
}

TEST(MailSmtpSession, TooManyErrorsEndTheConversation) {
  Conversation conv;
  std::vector<std::string> lines(12, "WHAT");
  auto codes = conv.run(lines);
  // Twelve bad commands give eleven replies: the eleventh is the 421 that closes the session, and
  // the twelfth line gets no answer.
  ASSERT_EQ(codes.size(), 11u);
  EXPECT_EQ(codes.back(), "421");
  EXPECT_TRUE(conv.session.closed());
}

TEST(MailIntakeServer, TakesMailOverTheSocketAndRefusesOtherRecipients) {
  // Declared before the server because the handler holds a reference to it, so it must be
  // destroyed after the server.
  std::vector<std::string> got;
  IntakeServer::Options options;
  options.session.capture_address = "capture@kelvoria.local";
  options.idle_timeout_ms = 5000;
  IntakeServer server(options, [&got](const Envelope& env, const std::string& message) {
    got.push_back(env.client_ip + " " + env.mail_from + " " + message);
    return std::string("250 2.0.0 taken");
  });
  // Port 0 lets the system choose a free port, and port() then tells the client which one, so
  // parallel runs do not collide.
  ASSERT_EQ(server.listen("127.0.0.1", 0), "");
  EXPECT_EQ(smtp_send("127.0.0.1", server.port(), "a@example.org", "capture@kelvoria.local", "Subject: s\r\n\r\nx"),
            "");
  EXPECT_NE(smtp_send("127.0.0.1", server.port(), "a@example.org", "other@kelvoria.local", "Subject: s\r\n\r\nx"), "");
  // The handler appends to the list while the server runs, so the list is read only after the
  // stop.
  server.stop();
  ASSERT_EQ(got.size(), 1u);
  // The text was sent without a final line break and arrives with one, since the closing dot needs
  // a line of its own. The refused recipient left no second entry.
  EXPECT_EQ(got[0], "127.0.0.1 a@example.org Subject: s\r\n\r\nx\r\n");
}
