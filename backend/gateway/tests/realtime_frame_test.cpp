/*
 * Checks the WebSocket frame decoder and encoder at byte level, using hand-built client frames as
 * input. Decoder tests make bytes with client_frame, pass them through run, and compare the
 * collected events or the violation with a table row. A new Decoder is made for each run, so no
 * state passes from one case to the next. Encoder tests go the other way and look at the raw
 * header bytes and total size of what a server would send.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "realtime/frame.hpp"

using namespace kelvoria::gateway::realtime::ws;

namespace {

// A client frame: header, mask key and masked payload, with the length in
// the form asked for (0: shortest; 2 or 8: that many extended bytes).
std::string client_frame(std::uint8_t first, std::string_view payload, int ext = 0, bool masked = true) {
  std::string f;
  f.push_back(static_cast<char>(first));
  std::uint64_t len = payload.size();
  std::uint8_t mask_bit = masked ? 0x80 : 0;
  // A forced ext skips this branch, which lets a test write a length in a longer form than it
  // needs, such as 5 in two extended bytes.
  if (ext == 0 && len < 126) {
    f.push_back(static_cast<char>(mask_bit | len));
  } else if (ext == 2 || (ext == 0 && len <= 0xFFFF)) {
    f.push_back(static_cast<char>(mask_bit | 126));
    f.push_back(static_cast<char>(len >> 8));
    f.push_back(static_cast<char>(len & 0xFF));
  } else {
    f.push_back(static_cast<char>(mask_bit | 127));
    // Network byte order, highest byte first: 70000 is 0x11170, so the eight bytes end in 01 11
    // 70.
    for (int s = 56; s >= 0; s -= 8) f.push_back(static_cast<char>((len >> s) & 0xFF));
  }
  const char key[4] = {0x12, 0x34, 0x56, 0x78};
  if (masked) f.append(key, 4);
  // The key index starts at 0 again for each frame, so a fragment has to be unmasked from its own
  // start, not from its place in the whole message.
  for (size_t i = 0; i < payload.size(); ++i)
    f.push_back(masked ? static_cast<char>(payload[i] ^ key[i % 4]) : payload[i]);
  return f;
}

// What one decoder run produced. Events completed before a violation stay in the list beside it.
struct Outcome {
  std::vector<Event> events;
  std::optional<Violation> violation;
};

// Piece 0 feeds all bytes in one call. Any other value feeds slices of that size, the last one
// shorter if need be because substr stops at the end, and feeding ends at the first violation.
Outcome run(const std::string& bytes, size_t max = 1024, size_t piece = 0) {
  Decoder d(max);
  Outcome out;
  // One feed can complete several events or none, so the decoder is drained after each feed until
  // next yields nothing.
  auto pull = [&] {
    while (auto e = d.next(out.violation)) out.events.push_back(std::move(*e));
  };
  if (piece == 0) {
    d.feed(bytes);
    pull();
  } else {
    for (size_t i = 0; i < bytes.size() && !out.violation; i += piece) {
      d.feed(std::string_view(bytes).substr(i, piece));
      pull();
    }
  }
  return out;
}

// Puts the status code in network byte order before the reason: 1000 becomes 03 E8.
std::string close_payload(std::uint16_t code, std::string_view reason = "") {
  std::string p{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  return p + std::string(reason);
}

}  // namespace

TEST(WebSocketDecoder, ReadsWholeFragmentedAndInterleavedFrames) {
  const std::string big(70000, 'x');
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::pair<Event::Kind, std::string>> want;
  };
  // In the first byte, 0x80 marks the final frame and the low four bits are the opcode. So 0x01
  // opens a text message, 0x00 continues it and 0x80 ends it. The ping row expects the ping before
  // the text, because a control frame is delivered at once while the message around it is still
  // open. The split UTF-8 row shows that text is judged as a whole message, not per fragment.
  const std::vector<Case> cases = {
      {"text", client_frame(0x81, "hello"), {{Event::text, "hello"}}},
      {"empty text", client_frame(0x81, ""), {{Event::text, ""}}},
      {"binary", client_frame(0x82, std::string("\x03\x00\xff", 3)), {{Event::binary, std::string("\x03\x00\xff", 3)}}},
      {"16-bit length", client_frame(0x81, std::string(300, 'a')), {{Event::text, std::string(300, 'a')}}},
      {"64-bit length", client_frame(0x82, big), {{Event::binary, big}}},
      {"fragments",
       client_frame(0x01, "hel") + client_frame(0x00, "l") + client_frame(0x80, "o"),
       {{Event::text, "hello"}}},
      {"ping between fragments",
       client_frame(0x01, "he") + client_frame(0x89, "p") + client_frame(0x80, "y"),
       {{Event::ping, "p"}, {Event::text, "hey"}}},
      {"pong", client_frame(0x8A, "x"), {{Event::pong, "x"}}},
      {"two in one read", client_frame(0x81, "a") + client_frame(0x81, "b"), {{Event::text, "a"}, {Event::text, "b"}}},
      {"utf-8 split across fragments",
       client_frame(0x01, "\xd0") + client_frame(0x80, "\xb9"),
       {{Event::text, "\xd0\xb9"}}},
      {"NUL in text", client_frame(0x81, std::string("a\0b", 3)), {{Event::text, std::string("a\0b", 3)}}},
  };
  for (const auto& c : cases) {
    // The same events must come out however the bytes are cut. Size 1 splits inside the header,
    // length and key. Size 7 cuts "hello", an 11-byte frame, after its 6 header and key bytes and
    // one payload byte.
    for (size_t piece : {size_t{0}, size_t{1}, size_t{7}}) {
      // The limit has to exceed the 70000-byte row, which the default of 1024 would refuse.
      auto out = run(c.bytes, 100000, piece);
      ASSERT_FALSE(out.violation) << c.name << ": " << out.violation->reason;
      ASSERT_EQ(out.events.size(), c.want.size()) << c.name << " piece " << piece;
      for (size_t i = 0; i < c.want.size(); ++i) {
        EXPECT_EQ(out.events[i].kind, c.want[i].first) << c.name;
        EXPECT_EQ(out.events[i].data, c.want[i].second) << c.name;
      }
    }
  }
}

TEST(WebSocketDecoder, ReadsCloseCodesAndRefusesBadOnes) {
  auto ok = run(client_frame(0x88, close_payload(1000, "bye")));
  ASSERT_FALSE(ok.violation);
  ASSERT_EQ(ok.events.size(), 1u);
  EXPECT_EQ(ok.events[0].kind, Event::close);
  EXPECT_EQ(ok.events[0].close_code, 1000);
  EXPECT_EQ(ok.events[0].data, "bye");

  // A close frame may have no payload at all; it is then reported with code 0, which no valid
  // close frame can carry.
  auto bare = run(client_frame(0x88, ""));
  ASSERT_EQ(bare.events.size(), 1u);
  EXPECT_EQ(bare.events[0].close_code, 0);

  // 3000 and 4999 are the ends of the range left to libraries and applications; 2999 and 5000
  // below lie just outside it.
  for (std::uint16_t code : {1001, 1011, 3000, 4999})
    EXPECT_FALSE(run(client_frame(0x88, close_payload(code))).violation);
  // 1005, 1006 and 1015 exist for local reporting and must not appear on the wire, so they are
  // refused although they are defined codes.
  for (std::uint16_t code : {0, 999, 1004, 1005, 1006, 1015, 2999, 5000}) {
    auto out = run(client_frame(0x88, close_payload(code)));
    ASSERT_TRUE(out.violation) << code;
    EXPECT_EQ(out.violation->code, close_code::protocol_error) << code;
  }
}

TEST(WebSocketDecoder, ClosesOnProtocolViolations) {
  struct Case {
    const char* name;
    std::string bytes;
    std::uint16_t code;
  };
  // Each row breaks one rule. 0xC1 is a final text frame with the 0x40 reserved bit added. A ping
  // of 126 bytes is one over the control frame limit of 125. In the fragment row each part of 600
  // fits the limit of 1024, but the sum of 1200 does not, so the size has to be tracked across the
  // message.
  const std::vector<Case> cases = {
      {"unmasked", client_frame(0x81, "hi", 0, false), close_code::protocol_error},
      {"reserved bit", client_frame(0xC1, "hi"), close_code::protocol_error},
      {"unknown opcode", client_frame(0x83, "hi"), close_code::protocol_error},
      {"unknown control opcode", client_frame(0x8B, ""), close_code::protocol_error},
      {"fragmented ping", client_frame(0x09, "p"), close_code::protocol_error},
      {"long ping", client_frame(0x89, std::string(126, 'p')), close_code::protocol_error},
      {"continuation first", client_frame(0x80, "x"), close_code::protocol_error},
      {"text inside a fragmented message", client_frame(0x01, "a") + client_frame(0x81, "b"),
       close_code::protocol_error},
      {"16-bit length for a short payload", client_frame(0x81, "short", 2), close_code::protocol_error},
      {"64-bit length for a medium payload", client_frame(0x81, std::string(200, 'a'), 8), close_code::protocol_error},
      {"one-byte close", client_frame(0x88, "x"), close_code::protocol_error},
      {"text not utf-8", client_frame(0x81, "\xff\xfe"), close_code::invalid_data},
      {"overlong utf-8", client_frame(0x81, "\xc0\xaf"), close_code::invalid_data},
      {"close reason not utf-8", client_frame(0x88, close_payload(1000, "\xff")), close_code::invalid_data},
      {"too big at once", client_frame(0x82, std::string(2000, 'a')), close_code::too_big},
      {"too big in fragments", client_frame(0x02, std::string(600, 'a')) + client_frame(0x80, std::string(600, 'b')),
       close_code::too_big},
      {"garbage", std::string("GET / HTTP/1.1\r\n\r\n"), close_code::protocol_error},
  };
  for (const auto& c : cases) {
    auto out = run(c.bytes, 1024);
    ASSERT_TRUE(out.violation) << c.name;
    EXPECT_EQ(out.violation->code, c.code) << c.name << ": " << out.violation->reason;
    EXPECT_FALSE(out.violation->reason.empty()) << c.name;
  }
}

TEST(WebSocketDecoder, JudgesAHugeDeclaredLengthBeforeItsPayloadArrives) {
  // Only the header: the decoder must refuse without waiting for 1 GiB.
  std::string header = client_frame(0x82, "", 8);
  header[1] = static_cast<char>(0x80 | 127);
  std::uint64_t len = 1ull << 30;
  // Overwrites the eight length bytes at offsets 2 to 9, leaving the mask key behind them in
  // place. For 1 << 30 the byte at offset 6 becomes 0x40 and the others 0.
  for (int i = 0; i < 8; ++i) header[2 + i] = static_cast<char>((len >> (56 - 8 * i)) & 0xFF);
  auto out = run(header, 1024);
  ASSERT_TRUE(out.violation);
  EXPECT_EQ(out.violation->code, close_code::too_big);

  // The length is now above 2^63, which the protocol forbids. It is also over the limit, so the
  // expected protocol_error fixes the order of the checks: form before size.
  header[2] = static_cast<char>(0x80);  // most significant bit set
  out = run(header, 1024);
  ASSERT_TRUE(out.violation);
  EXPECT_EQ(out.violation->code, close_code::protocol_error);
}

TEST(WebSocketEncoder, WritesUnmaskedFramesInTheShortestLengthForm) {
  struct Case {
    size_t len;
    std::string head;
  };
  // The rows sit on both sides of each change of form: 125 fits the second byte, 126 to 65535 take
  // two more bytes, 65536 takes eight. Heads containing zero bytes need an explicit length, or the
  // string would end at the first one.
  const std::vector<Case> cases = {
      {0, std::string("\x81\x00", 2)},
      {125, std::string("\x81\x7d")},
      {126, std::string("\x81\x7e\x00\x7e", 4)},
      {65535, std::string("\x81\x7e\xff\xff")},
      {65536, std::string("\x81\x7f\x00\x00\x00\x00\x00\x01\x00\x00", 10)},
  };
  for (const auto& c : cases) {
    std::string f = encode(Opcode::text, std::string(c.len, 'a'));
    EXPECT_EQ(f.substr(0, c.head.size()), c.head) << c.len;
    // The exact size also rules out a mask key, which would add four bytes.
    EXPECT_EQ(f.size(), c.head.size() + c.len) << c.len;
  }
  // The code takes 2 of the 125 payload bytes, so 123 of the 200 reason bytes can stay. 1002 is
  // 0x03EA.
  std::string close = encode_close(1002, std::string(200, 'r'));
  EXPECT_EQ(static_cast<std::uint8_t>(close[0]), 0x88);
  EXPECT_EQ(static_cast<std::uint8_t>(close[1]), 125);  // cut to a control frame
  EXPECT_EQ(close.substr(2, 2), std::string("\x03\xea"));
  // A reason is never cut inside a character.
  std::string cyr = encode_close(1000, std::string(100, 'a') + "яяяяяяяяяяяя");
  // The reason is 100 + 12 * 2 = 124 bytes, one over the 123 that fit. A cut at 123 would split
  // the last two-byte letter, so it moves back to 122. The frame is then 2 header bytes, 2 code
  // bytes and 122 of reason.
  EXPECT_EQ(cyr.size(), 2u + 2u + 122u);
  EXPECT_TRUE(valid_text(cyr.substr(4)));
}

// A fixed input and output pair is used because the browser computes the same value on its side; a
// self-consistent but different result would fail the handshake.
TEST(WebSocketHandshake, ComputesTheAcceptKeyOfTheRfcExample) {
  EXPECT_EQ(accept_key("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}
