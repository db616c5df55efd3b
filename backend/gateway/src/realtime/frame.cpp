/*
 * Reads and writes WebSocket frames for the server's end of a connection. The decoder works
 * through its byte buffer, and each call to next() gives one event, or nothing when more bytes are
 * needed or a violation was set. Fragments gather in message_, with message_op_ holding the kind
 * of the message in progress, while control frames between them are returned straight away. The
 * encoders build whole, unmasked frames, and accept_key() computes the handshake reply.
 */
#include "realtime/frame.hpp"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include "util/strings.hpp"

namespace kelvoria::gateway::realtime::ws {

namespace {

// Opcodes 11 to 15 count as control here too, but next() has already refused them through
// known_opcode().
bool is_control(std::uint8_t op) { return op >= 8; }
bool known_opcode(std::uint8_t op) { return op <= 2 || (op >= 8 && op <= 10); }

// Codes a peer may send (RFC 6455 section 7.4); 1005 and 1006 are never on
// the wire.
bool valid_close_code(std::uint16_t c) {
  if (c >= 3000 && c <= 4999) return true;
  return c >= 1000 && c <= 1014 && c != 1004 && c != 1005 && c != 1006;
}

}  // namespace

bool valid_text(std::string_view s) {
  // valid_utf8 refuses NUL, which is fine inside a text message.
  size_t start = 0;
  // The <= lets a text that ends in NUL reach its last, empty piece. "a", NUL, "b" is checked as
  // "a" and then "b"; NUL is never part of a longer UTF-8 character, so the cut splits none.
  while (start <= s.size()) {
    size_t nul = s.find('\0', start);
    size_t end = nul == std::string_view::npos ? s.size() : nul;
    if (!valid_utf8(s.substr(start, end - start))) return false;
    if (nul == std::string_view::npos) break;
    start = nul + 1;
  }
  return true;
}

// One read may bring several frames, so the caller has to repeat the call until it returns
// nothing.
std::optional<Event> Decoder::next(std::optional<Violation>& violation) {
  // Nothing returned with violation set means a broken stream, not a short one; the buffered
  // bytes, later frames included, are dropped.
  auto bad = [&](std::uint16_t code, std::string reason) -> std::optional<Event> {
    violation = Violation{code, std::move(reason)};
    buffer_.clear();
    message_.clear();
    return std::nullopt;
  };
  for (;;) {
    // Bytes leave the buffer only once a whole frame is there, so returning early loses nothing:
    // the next call reads the header again from the start.
    if (buffer_.size() < 2) return std::nullopt;
    auto byte = [&](size_t i) { return static_cast<std::uint8_t>(buffer_[i]); };
    bool fin = byte(0) & 0x80;
    std::uint8_t op = byte(0) & 0x0F;
    if (byte(0) & 0x70) return bad(close_code::protocol_error, "reserved bits set");
    if (!known_opcode(op)) return bad(close_code::protocol_error, "unknown opcode");
    if (!(byte(1) & 0x80)) return bad(close_code::protocol_error, "client frames must be masked");
    std::uint64_t len = byte(1) & 0x7F;
    size_t header = 2;
    // 126 and 127 announce a longer length field, so the limit of 125 also keeps control frames to
    // the two-byte header.
    if (is_control(op) && (!fin || len > 125))
      return bad(close_code::protocol_error, "control frames must be whole and short");
    if (len == 126) {
      if (buffer_.size() < 4) return std::nullopt;
      // The high byte comes first: 0x01 0x00 is 256. A value below 126 would have fitted in the
      // second header byte.
      len = (std::uint64_t{byte(2)} << 8) | byte(3);
      if (len < 126) return bad(close_code::protocol_error, "length not in its shortest form");
      header = 4;
    } else if (len == 127) {
      if (buffer_.size() < 10) return std::nullopt;
      len = 0;
      for (size_t i = 2; i < 10; ++i) len = (len << 8) | byte(i);
      if (len >> 63) return bad(close_code::protocol_error, "length out of range");
      if (len <= 0xFFFF) return bad(close_code::protocol_error, "length not in its shortest form");
      header = 10;
    }
    // Control frames skip these checks because they may arrive between the fragments of a message.
    // Opcode 0 continues the message in progress; any other data opcode starts one.
    if (!is_control(op)) {
      if (op == 0 && !message_op_) return bad(close_code::protocol_error, "continuation without a message");
      if (op != 0 && message_op_) return bad(close_code::protocol_error, "new message inside a fragmented one");
      // Judged on the declared length, before any of the payload is kept.
      if (len > max_message_ || message_.size() + len > max_message_)
        return bad(close_code::too_big, "message too big");
    }
    // The 4 is the masking key between header and payload. The subtraction cannot wrap, as the
    // header is known to be present, nor can the sum, as the top bit of len is clear.
    if (buffer_.size() - header < 4 + len) return std::nullopt;
    const std::uint8_t* mask = reinterpret_cast<const std::uint8_t*>(buffer_.data() + header);
    std::string payload(buffer_.data() + header + 4, static_cast<size_t>(len));
    // mask points into buffer_, so the unmasking must be finished before the erase below moves
    // those bytes. The key repeats every four bytes.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(payload[i] ^ mask[i % 4]);
    buffer_.erase(0, header + 4 + static_cast<size_t>(len));

    switch (static_cast<Opcode>(op)) {
      case Opcode::ping: return Event{Event::ping, std::move(payload)};
      case Opcode::pong: return Event{Event::pong, std::move(payload)};
      case Opcode::close: {
        // A close payload is either empty or starts with a two-byte code, so a single byte cannot
        // be read as either.
        if (payload.size() == 1) return bad(close_code::protocol_error, "close payload of one byte");
        Event e{Event::close, {}};
        if (payload.size() >= 2) {
          // High byte first: 0x03 0xE8 is 1000. The casts keep bytes above 0x7F from being
          // sign-extended.
          e.close_code = static_cast<std::uint16_t>((static_cast<std::uint8_t>(payload[0]) << 8) |
                                                    static_cast<std::uint8_t>(payload[1]));
          if (!valid_close_code(e.close_code)) return bad(close_code::protocol_error, "invalid close code");
          e.data = payload.substr(2);
          if (!valid_text(e.data)) return bad(close_code::invalid_data, "close reason is not UTF-8");
        }
        return e;
      }
      default: break;
    }
    // Only the first fragment names the kind; continuations leave message_op_ as it is.
    if (op != 0) message_op_ = static_cast<Opcode>(op);
    if (message_.empty() && fin) {
      message_ = std::move(payload);
    } else {
      message_ += payload;
    }
    if (!fin) continue;
    Event e{*message_op_ == Opcode::text ? Event::text : Event::binary, std::move(message_)};
    // A moved-from string has no specified content, and the next message would be appended to
    // whatever was left.
    message_.clear();
    message_op_.reset();
    // Checked on the joined message, since a character may be split between two fragments.
    if (e.kind == Event::text && !valid_text(e.data)) return bad(close_code::invalid_data, "text is not UTF-8");
    return e;
  }
}

// Emptying a string keeps its capacity, so swapping with a new one is what gives the memory back.
// A partly received frame or message is left alone.
void Decoder::shrink() {
  if (buffer_.empty()) std::string().swap(buffer_);
  if (message_.empty()) std::string().swap(message_);
}

std::string encode(Opcode op, std::string_view payload) {
  std::string out;
  // 10 is the longest header: two bytes and an eight-byte length.
  out.reserve(payload.size() + 10);
  // 0x80 marks the frame as final. The mask bit in the next byte stays clear, as servers send
  // unmasked.
  out.push_back(static_cast<char>(0x80 | static_cast<std::uint8_t>(op)));
  std::uint64_t len = payload.size();
  if (len < 126) {
    out.push_back(static_cast<char>(len));
  } else if (len <= 0xFFFF) {
    out.push_back(static_cast<char>(126));
    // A payload of 300 bytes gives 126, 0x01, 0x2C.
    out.push_back(static_cast<char>(len >> 8));
    out.push_back(static_cast<char>(len & 0xFF));
  } else {
    out.push_back(static_cast<char>(127));
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<char>((len >> shift) & 0xFF));
  }
  out.append(payload);
  return out;
}

std::string encode_close(std::uint16_t code, std::string_view reason) {
  std::string payload;
  payload.push_back(static_cast<char>(code >> 8));
  payload.push_back(static_cast<char>(code & 0xFF));
  // A control payload holds at most 125 bytes; cut on a character boundary.
  size_t n = std::min<size_t>(reason.size(), 123);
  while (n > 0 && n < reason.size() && (static_cast<std::uint8_t>(reason[n]) & 0xC0) == 0x80) --n;
  // The code takes two of the 125 bytes, leaving 123. If a two-byte character sits at offsets 122
  // and 123, n steps back to 122 and the character is left out whole.
  payload.append(reason.substr(0, n));
  return encode(Opcode::close, payload);
}

std::string accept_key(std::string_view client_key) {
  static constexpr std::string_view kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  std::string text(trim(client_key));
  text += kGuid;
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  // Base64 makes four characters of every three bytes, rounded up: 20 bytes give 28, plus the NUL
  // that EVP_EncodeBlock writes but does not count in n.
  unsigned char out[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
  int n = EVP_EncodeBlock(out, digest, SHA_DIGEST_LENGTH);
  return std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n));
}

}  // namespace kelvoria::gateway::realtime::ws
