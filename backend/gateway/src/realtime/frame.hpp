#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvoria::gateway::realtime::ws {

// RFC 6455 framing, server side: client frames must be masked, ours are not;
// no extensions are negotiated, so the reserved bits must stay clear.
enum class Opcode : std::uint8_t { continuation = 0, text = 1, binary = 2, close = 8, ping = 9, pong = 10 };

namespace close_code {
constexpr std::uint16_t normal = 1000;
constexpr std::uint16_t going_away = 1001;
constexpr std::uint16_t protocol_error = 1002;
constexpr std::uint16_t invalid_data = 1007;
constexpr std::uint16_t policy = 1008;
constexpr std::uint16_t too_big = 1009;
constexpr std::uint16_t internal_error = 1011;
}  // namespace close_code

// Why the connection must end: the close code to send and a short reason.
struct Violation {
  std::uint16_t code;
  std::string reason;
};

// One whole message, or a control frame, taken from the stream.
struct Event {
  enum Kind { text, binary, ping, pong, close } kind;
  std::string data;              // message or control payload (close: the reason)
  std::uint16_t close_code = 0;  // close only; 0 when the peer sent none
};

// Reads client frames as bytes arrive and reassembles fragmented messages.
// Control frames may come between the fragments of a message, as the RFC
// allows. A message larger than `max_message` ends the connection (1009).
class Decoder {
 public:
  explicit Decoder(size_t max_message) : max_message_(max_message) {}

  void feed(std::string_view bytes) { buffer_.append(bytes); }
  // The next event; nullopt when more bytes are needed. After a violation
  // the decoder is spent.
  std::optional<Event> next(std::optional<Violation>& violation);
  // Bytes held for an incomplete frame or message (for the memory bound).
  size_t held() const { return buffer_.size() + message_.size(); }
  // Frees the buffers' storage once they are empty, so idle connections
  // keep nothing.
  void shrink();

 private:
  std::string buffer_;   // bytes not parsed yet
  std::string message_;  // fragments of the message being assembled
  std::optional<Opcode> message_op_;
  size_t max_message_;
};

// A server frame (unmasked) with the whole payload.
std::string encode(Opcode op, std::string_view payload);
// A close frame with a code and a reason (cut to fit a control frame).
std::string encode_close(std::uint16_t code, std::string_view reason);
// Sec-WebSocket-Accept for the client's Sec-WebSocket-Key.
std::string accept_key(std::string_view client_key);
// UTF-8 as text messages require (NUL included, unlike names and keys).
bool valid_text(std::string_view s);

}  // namespace kelvoria::gateway::realtime::ws
