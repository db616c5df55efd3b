// The MIME entry point against a generated corpus of broken messages: run
// under the sanitizer build, none may crash it, and whatever it accepts must
// come out as text the database and the page can take.
#include <glib.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mail/mime.hpp"

using namespace kelvoria::gateway::mail;

namespace {

// Starting points that already hold difficult but plausible input: nested multiparts, an encoded
// file name, an enclosed message, an address group and a date that does not parse. The fragments
// below reuse the boundaries XX and YY, so inserting one can open or close the parts of the second
// seed.
const std::vector<std::string> kSeeds = {
    "From: A <a@example.org>\r\nTo: capture@kelvoria.local\r\nSubject: plain\r\nContent-Type: text/plain; "
    "charset=utf-8\r\n\r\nhello\r\n",
    "From: a@example.org\r\nSubject: =?utf-8?Q?caf=C3=A9?=\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; "
    "boundary=\"XX\"\r\n\r\n--XX\r\nContent-Type: multipart/alternative; boundary=YY\r\n\r\n--YY\r\nContent-Type: "
    "text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\nCaf=E9\r\n--YY\r\n"
    "Content-Type: text/html\r\n\r\n<p>x</p>\r\n--YY--\r\n--XX\r\nContent-Type: application/zip; name=a.zip\r\n"
    "Content-Disposition: attachment; filename*=utf-8''%E2%82%AC.zip\r\nContent-Transfer-Encoding: base64\r\n\r\n"
    "UEsDBAoAAAAAAA==\r\n--XX\r\nContent-Type: message/rfc822\r\n\r\nFrom: b@example.org\r\nSubject: inner\r\n\r\n"
    "inner body\r\n--XX--\r\n",
    "From: =?koi8-r?B?8NLJ18XU?= <a@example.org>\r\nCc: group: x@example.org, y@example.org;\r\nDate: not a "
    "date\r\nContent-Type: text/html; charset=windows-1251\r\nContent-Transfer-Encoding: 8bit\r\n\r\n<b>\xcf\xf0\xe8"
    "</b>\r\n",
};

// The run of NULs is built with an explicit length, because a plain literal would end at its first
// NUL and insert nothing.
const std::vector<std::string> kInserts = {
    "\r\n",
    "\n",
    "\r\n\r\n",
    "--XX\r\n",
    "--XX--\r\n",
    "--YY\r\nContent-Type: multipart/mixed; boundary=YY\r\n\r\n",
    "Content-Type: multipart/mixed; boundary=\"\"\r\n",
    "Content-Type: message/rfc822\r\n\r\n",
    "Content-Transfer-Encoding: base64\r\n",
    "Content-Transfer-Encoding: x-uuencode\r\n\r\nbegin 644 f\r\n",
    "Content-Transfer-Encoding: quoted-printable\r\n\r\n=\r\n=ZZ=0",
    "=?utf-8?B?####?=",
    "=?x-\xff\xfe?Q?=FF?=",
    "charset=\"\xff\"",
    std::string("\0\0\0", 3),
    "\xff\xfe\xc3\x28\xe2\x82",
    "Content-Disposition: attachment; filename=\"../../x\"\r\n",
    "From: <>\r\n",
    "From: \"unterminated <a@\r\n",
};

// Applies one to six random edits to its own copy of the message. The generator is passed by
// reference so that each call continues the sequence. With a copy, every message of one seed would
// get the same edits.
std::string mutate(std::string s, std::mt19937& rng) {
  // Gives an index from 0 to n - 1. The zero case is needed because n - 1 would wrap around to the
  // largest size_t.
  auto pick = [&rng](size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  int steps = 1 + static_cast<int>(pick(6));
  for (int i = 0; i < steps; ++i) {
    // One more than the size, so the position can also be the very end. Insert, substr, erase and
    // resize all accept that position, even on an empty string.
    size_t at = pick(s.size() + 1);
    switch (pick(6)) {
      case 0:  // flip bytes
        for (int k = 0; k < 8 && !s.empty(); ++k) s[pick(s.size())] = static_cast<char>(pick(256));
        break;
      case 1: s.insert(at, kInserts[pick(kInserts.size())]); break;
      case 2: s.resize(at); break;  // cut short
      case 3: {                     // repeat a stretch
        size_t len = pick(200);
        std::string piece = s.substr(at, len);
        // The stretch was copied first, so the insertions do not change what is repeated. One step
        // adds at most 19 copies of 199 bytes, 3781 in all, which keeps the corpus small.
        for (size_t r = pick(20); r > 0; --r) s.insert(at, piece);
        break;
      }
      case 4: s.erase(at, pick(50)); break;
      default: s.insert(at, std::string(pick(3000), static_cast<char>(pick(256)))); break;  // a long run
    }
  }
  return s;
}

// Structures no mutation reaches in a few steps.
std::vector<std::string> monsters() {
  std::vector<std::string> out;
  const std::string head = "From: a@example.org\r\nSubject: m\r\n";
  // The depths run from modest to extreme, so both ordinary nesting and recursion that could
  // exhaust the stack are tried, once with multiparts and once with enclosed messages.
  for (int depth : {30, 150, 2000}) {
    std::string deep = head + "Content-Type: multipart/mixed; boundary=b0\r\n\r\n";
    for (int i = 1; i < depth; ++i)
      deep += "--b" + std::to_string(i - 1) + "\r\nContent-Type: multipart/mixed; boundary=b" + std::to_string(i) +
              "\r\n\r\n";
    out.push_back(deep);
    std::string nested = head;
    for (int i = 0; i < depth; ++i) nested += "Content-Type: message/rfc822\r\n\r\nFrom: b@example.org\r\n";
    out.push_back(nested);
  }
  std::string wide = head + "Content-Type: multipart/mixed; boundary=w\r\n\r\n";
  for (int i = 0; i < 20000; ++i) wide += "--w\r\n\r\nx\r\n";
  out.push_back(wide);
  out.push_back(head + "Content-Type: multipart/mixed; boundary=never\r\n\r\n--never\r\nContent-Type: text/plain\r\n");
  out.push_back(head + std::string(100000, 'H') + ": v\r\n\r\nbody");
  // 2 << 20 is 2097152, so the body is 2 MiB of NUL bytes.
  out.push_back(head + "Content-Type: text/plain\r\n\r\n" + std::string(2 << 20, '\0'));
  return out;
}

bool clean(const std::string& s, bool newlines_allowed) {
  if (!g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr)) return false;
  // The unsigned type matters: as signed values, the bytes of multi-byte characters would be
  // negative and count as control characters. Where newlines are allowed a tab is too, but a CR is
  // refused in both modes.
  for (unsigned char c : s)
    if ((c < 0x20 && !(newlines_allowed && (c == '\n' || c == '\t'))) || c == 0x7f) return false;
  return true;
}

void check(const std::string& message, const MimeLimits& limits) {
  auto m = parse_message(message, limits);
  // Refusing a broken message is a good outcome, so only accepted ones are examined further.
  if (!m) return;
  EXPECT_TRUE(clean(m->subject, false));
  EXPECT_TRUE(clean(m->from_addr, false));
  EXPECT_TRUE(clean(m->from_name.value_or(""), false));
  EXPECT_TRUE(clean(m->message_id.value_or(""), false));
  EXPECT_TRUE(clean(m->html, true));
  for (const auto& a : m->to) EXPECT_TRUE(clean(a, false));
  for (const auto& a : m->cc) EXPECT_TRUE(clean(a, false));
  EXPECT_LE(m->attachments.size(), limits.max_attachments + 2);  // plus the oversize body kept as files
  for (const auto& a : m->attachments) {
    EXPECT_TRUE(clean(a.filename, false));
    // A name must be usable as a plain file name: not empty, without a slash that could lead to
    // another directory, and without a leading dot that would hide it or form "..".
    EXPECT_FALSE(a.filename.empty());
    EXPECT_EQ(a.filename.find('/'), std::string::npos);
    EXPECT_NE(a.filename[0], '.');
  }
}

}  // namespace

TEST(MailMimeCorpus, ThousandBrokenMessagesNeitherCrashNorYieldBadText) {
  // The fixed seed makes the corpus the same on each run with the same standard library, so the
  // message number in the trace is enough to reproduce a failure.
  std::mt19937 rng(20261215);
  MimeLimits limits;
  for (int i = 0; i < 1000; ++i) {
    // The seeds are taken in turn, so the first is mutated 334 times and the other two 333 times
    // each.
    std::string message = mutate(kSeeds[static_cast<size_t>(i) % kSeeds.size()], rng);
    SCOPED_TRACE("corpus message " + std::to_string(i));
    check(message, limits);
  }
  for (const auto& m : monsters()) check(m, limits);
}
