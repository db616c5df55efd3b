#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelvoria/result.hpp"

namespace kelvoria::gateway::mail {

struct Attachment {
  std::string filename;  // a plain name, never a path
  std::string mime;
  std::string content;
};

// A message as it becomes a mail item. Every text is valid UTF-8 without
// NUL or other control characters that the database or the page would choke on.
struct ParsedMail {
  std::string subject;
  std::string from_addr;  // lower case
  std::optional<std::string> from_name;
  std::vector<std::string> to;
  std::vector<std::string> cc;
  std::optional<std::int64_t> sent_at;  // seconds since the epoch
  std::optional<std::string> message_id;
  std::string html;
  std::vector<Attachment> attachments;
};

struct MimeLimits {
  size_t max_parts = 200;
  size_t max_depth = 12;
  size_t max_attachments = 50;
  size_t max_decoded_bytes = 64u << 20;  // all parts together
  size_t max_body_bytes = 500u << 10;    // the item body; a larger HTML part is kept as a file
};

// Parses a whole message (headers and body). Fails on what is no message at
// all, on a missing sender, and on trees beyond the limits; never on odd
// charsets or 8-bit headers, which come out as the closest valid UTF-8.
Result<ParsedMail, std::string> parse_message(std::string_view raw, const MimeLimits& limits = {});

// Text as simple HTML: escaped, paragraphs at blank lines, line breaks kept.
std::string text_to_html(std::string_view text);

// Valid UTF-8 with control characters other than tab and line ends dropped.
std::string clean_text(std::string_view text, bool keep_newlines);

}  // namespace kelvoria::gateway::mail
