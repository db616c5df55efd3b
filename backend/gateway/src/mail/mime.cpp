/*
 * Turns the raw bytes of a mail into a ParsedMail. parse_message bounds the number of parts, lets
 * GMime build the tree, reads the headers and then hands the body to a Walk, which goes through
 * the tree depth first. The walk keeps the first HTML and the first plain text as body candidates
 * and files the rest as attachments, all against one shared budget of decoded bytes. At the end
 * one candidate becomes the item body. Header texts, addresses and file names pass through
 * clean_text on the way.
 */
#include "mail/mime.hpp"

#include <gmime/gmime.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace kelvoria::gateway::mail {

namespace {

// Deleter for GObject references this code owns. Pointers from GMime's getters are borrowed from
// the message and stay raw: wrapping one in Ref would release it twice.
struct Unref {
  void operator()(void* p) const {
    if (p) g_object_unref(p);
  }
};
template <typename T>
using Ref = std::unique_ptr<T, Unref>;

// For strings GLib hands over to the caller, which must go back through g_free and not delete.
struct GFree {
  void operator()(void* p) const { g_free(p); }
};
using GString_ = std::unique_ptr<char, GFree>;

// Several threads may parse at once; call_once lets one of them initialise GMime while the others
// wait for it to finish.
void init_gmime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

// Changes ASCII letters alone, whatever the locale, so the bytes of multi-byte UTF-8 characters
// come through intact.
std::string lower(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Folds s but not prefix: the prefix has to be given in lower case, or it never matches.
bool starts_with_ci(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Each part has at most one Content-Type header, so their count bounds the
// tree before the parser, which descends recursively, sees it.
size_t content_type_lines(std::string_view raw) {
  size_t n = 0;
  // Tests each line start, in bodies as well as headers, so a Content-Type line quoted in a text
  // counts too. The result is a bound and not the exact number of parts.
  for (size_t at = 0; at < raw.size();) {
    if (starts_with_ci(raw.substr(at), "content-type:")) ++n;
    size_t nl = raw.find('\n', at);
    if (nl == std::string_view::npos) break;
    at = nl + 1;
  }
  return n;
}

// Mailboxes of a list, groups flattened; only well-formed, cleaned addresses.
void collect(InternetAddressList* list, std::vector<std::string>& out, int depth = 0) {
  // The outer list is depth 0, so groups are read down to two levels and anything nested deeper is
  // left out.
  if (!list || depth > 2) return;
  int n = internet_address_list_length(list);
  // The cap holds across nested groups as well, because the recursion appends to the same vector.
  for (int i = 0; i < n && out.size() < 500; ++i) {
    InternetAddress* a = internet_address_list_get_address(list, i);
    if (INTERNET_ADDRESS_IS_MAILBOX(a)) {
      const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a));
      std::string s = addr ? clean_text(addr, false) : "";
      // An address that is too long is dropped and not cut, since a shortened one would be a
      // different address.
      if (!s.empty() && s.size() <= 320) out.push_back(lower(s));
    } else if (INTERNET_ADDRESS_IS_GROUP(a)) {
      collect(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)), out, depth + 1);
    }
  }
}

// Takes the zero-based position among the attachments, used when no name is left: index 0 gives
// "attachment-1".
std::string safe_filename(const char* name, size_t index) {
  std::string s = name ? clean_text(name, false) : "";
  // Separators go first, then leading dots and spaces: "../a.txt" becomes ".._a.txt" and then
  // "_a.txt".
  for (auto& c : s)
    if (c == '/' || c == '\\') c = '_';
  while (!s.empty() && (s.front() == '.' || s.front() == ' ')) s.erase(s.begin());
  if (s.size() > 200) {
    // s[cut] is the first byte to go. While it is a UTF-8 continuation byte the cut moves back, so
    // no character is split: with a three-byte character at 199 to 201 the name ends up 199 bytes
    // long.
    size_t cut = 200;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    s.resize(cut);
  }
  if (s.empty()) s = "attachment-" + std::to_string(index + 1);
  return s;
}

// State of one pass over the tree. A false from visit or leaf means error is set and ends the
// whole walk. parse_message initialises the fields by position, so their order matters there.
struct Walk {
  const MimeLimits& limits;
  ParsedMail& out;
  size_t parts = 0;
  // Running total over body texts, attachments and forwarded messages; it never goes down.
  size_t decoded = 0;
  // Unset means no HTML part was taken yet, which differs from one that was taken and is empty.
  std::optional<std::string> html;
  std::optional<std::string> text;
  std::string error;

  // Undoes the transfer encoding, such as base64. Missing or unwritable content gives an empty
  // string, so the part still shows up as an empty file; nullopt is kept for the exceeded budget,
  // which ends the walk.
  std::optional<std::string> decode(GMimePart* part) {
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content) return std::string();
    Ref<GMimeStream> mem(g_mime_stream_mem_new());
    if (g_mime_data_wrapper_write_to_stream(content, mem.get()) < 0) return std::string();
    // The array belongs to the stream, so its bytes are copied out before mem is released.
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.get()));
    decoded += bytes->len;
    if (decoded > limits.max_decoded_bytes) {
      error = "the message decodes to more than the size limit";
      return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
  }

  // Decides whether a part is body text or a file. Whatever is neither HTML nor plain text ends up
  // as an attachment, even an inline image without a name.
  bool leaf(GMimeObject* obj) {
    GMimePart* part = GMIME_PART(obj);
    GMimeContentType* ct = g_mime_object_get_content_type(obj);
    // A missing type counts as plain text; g_strdup makes that default a heap string too, so
    // GString_ can free either one.
    GString_ type(ct ? g_mime_content_type_get_mime_type(ct) : g_strdup("text/plain"));
    std::string mime = lower(clean_text(type.get(), false));
    GMimeContentDisposition* disp = g_mime_object_get_content_disposition(obj);
    const char* filename = g_mime_part_get_filename(part);
    // A file name is enough to make it an attachment, even when the disposition says inline or is
    // absent.
    bool attachment = (disp && g_mime_content_disposition_is_attachment(disp)) || filename;
    bool is_html = mime == "text/html", is_text = mime == "text/plain";
    if (!attachment && ((is_html && !html) || (is_text && !text)) && GMIME_IS_TEXT_PART(obj)) {
      // Unlike decode, this also converts the part's charset to UTF-8.
      GString_ t(g_mime_text_part_get_text(GMIME_TEXT_PART(obj)));
      std::string body = t ? clean_text(t.get(), true) : "";
      decoded += body.size();
      if (decoded > limits.max_decoded_bytes) {
        error = "the message decodes to more than the size limit";
        return false;
      }
      (is_html ? html : text) = std::move(body);
      return true;
    }
    if (!attachment && (is_html || is_text)) return true;  // a later alternative of a kind already taken
    // Checked before decoding, so a part beyond the limit costs no work. With the default of 50,
    // the 51st attachment fails the message.
    if (out.attachments.size() >= limits.max_attachments) {
      error = "too many attachments";
      return false;
    }
    auto content = decode(part);
    if (!content) return false;
    out.attachments.push_back({safe_filename(filename, out.attachments.size()), mime, std::move(*content)});
    return true;
  }

  // Counts containers as well as leaves. The root has depth 0, so with the default limit a part at
  // depth 12 is still taken and one at 13 fails.
  bool visit(GMimeObject* obj, size_t depth) {
    if (++parts > limits.max_parts) {
      error = "too many parts";
      return false;
    }
    if (depth > limits.max_depth) {
      error = "parts nested too deep";
      return false;
    }
    if (GMIME_IS_MULTIPART(obj)) {
      GMimeMultipart* mp = GMIME_MULTIPART(obj);
      int n = g_mime_multipart_get_count(mp);
      for (int i = 0; i < n; ++i)
        if (!visit(g_mime_multipart_get_part(mp, i), depth + 1)) return false;
      return true;
    }
    if (GMIME_IS_MESSAGE_PART(obj)) {
      // A forwarded message is kept whole, as a file to open.
      GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(obj));
      // A forwarded part without a message inside is skipped without failing the mail.
      if (!inner) return true;
      if (out.attachments.size() >= limits.max_attachments) {
        error = "too many attachments";
        return false;
      }
      Ref<GMimeStream> mem(g_mime_stream_mem_new());
      // Writes headers and body in their encoded form. The inner tree is not visited, so its parts
      // count neither as parts nor as attachments of this mail.
      g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, mem.get());
      GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.get()));
      decoded += bytes->len;
      if (decoded > limits.max_decoded_bytes) {
        error = "the message decodes to more than the size limit";
        return false;
      }
      const char* subject = g_mime_message_get_subject(inner);
      // The subject is free text; safe_filename below turns "Re: a/b.eml" into "Re: a_b.eml".
      std::string name = subject && *subject ? std::string(subject) + ".eml" : "message.eml";
      out.attachments.push_back({safe_filename(name.c_str(), out.attachments.size()), "message/rfc822",
                                 std::string(reinterpret_cast<const char*>(bytes->data), bytes->len)});
      return true;
    }
    if (GMIME_IS_PART(obj)) return leaf(obj);
    return true;
  }
};

}  // namespace

std::string clean_text(std::string_view text, bool keep_newlines) {
  GString_ valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  std::string out;
  out.reserve(text.size());
  for (const char* p = valid.get(); *p; ++p) {
    // As a signed char, bytes from 0x80 up would be negative and fall under the control character
    // test below, losing all non-ASCII text.
    auto c = static_cast<unsigned char>(*p);
    // Dropping CR makes a CRLF a single line end: "a\r\nb" gives "a\nb", or "a b" when newlines
    // are not kept.
    if (c == '\r') continue;
    if (c == '\n') {
      out.push_back(keep_newlines ? '\n' : ' ');
      continue;
    }
    if (c == '\t') {
      out.push_back(keep_newlines ? '\t' : ' ');
      continue;
    }
    if (c < 0x20 || c == 0x7f) continue;
    out.push_back(static_cast<char>(c));
  }
  if (!keep_newlines) {
    size_t b = out.find_first_not_of(' '), e = out.find_last_not_of(' ');
    out = b == std::string::npos ? std::string() : out.substr(b, e - b + 1);
  }
  return out;
}

std::string text_to_html(std::string_view text) {
  std::string out = "<p>";
  // Line ends are counted and written out when the next character comes, so trailing ones leave no
  // empty paragraphs. "a\n\nb\nc" becomes "<p>a</p><p>b<br>c</p>".
  size_t newlines = 0;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      ++newlines;
      continue;
    }
    if (newlines == 1) out += "<br>";
    else if (newlines > 1) out += "</p><p>";
    newlines = 0;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  out += "</p>";
  return out;
}

Result<ParsedMail, std::string> parse_message(std::string_view raw, const MimeLimits& limits) {
  init_gmime();
  // Must stay ahead of the parser; the limits in Walk apply only once the tree is built.
  if (content_type_lines(raw) > limits.max_parts) return fail(std::string("too many parts"));
  Ref<GMimeStream> stream(
      g_mime_stream_mem_new_with_buffer(raw.data(), raw.size()));  // copies: the parser keeps no view of raw
  Ref<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  GMimeParserOptions* options = g_mime_parser_options_new();
  // For header bytes that name no charset: a lone 0xE9 is not valid UTF-8 and is read as é from
  // windows-1252.
  const char* fallback[] = {"utf-8", "windows-1252", nullptr};
  g_mime_parser_options_set_fallback_charsets(options, fallback);
  Ref<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), options));
  g_mime_parser_options_free(options);
  if (!message) return fail(std::string("not a message"));

  ParsedMail out;
  InternetAddressList* from = g_mime_message_get_from(message.get());
  // Takes the first mailbox in From and passes over groups; further authors are ignored.
  for (int i = 0; from && i < internet_address_list_length(from); ++i) {
    InternetAddress* a = internet_address_list_get_address(from, i);
    if (!INTERNET_ADDRESS_IS_MAILBOX(a)) continue;
    const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a));
    out.from_addr = lower(addr ? clean_text(addr, false) : "");
    const char* name = internet_address_get_name(a);
    if (name && *name) {
      std::string n = clean_text(name, false);
      if (n.size() > 200) {
        size_t cut = 200;
        while (cut > 0 && (static_cast<unsigned char>(n[cut]) & 0xC0) == 0x80) --cut;
        n.resize(cut);
      }
      if (!n.empty()) out.from_name = n;
    }
    break;
  }
  // Refused before the walk, so a mail without a usable sender has none of its parts decoded.
  if (out.from_addr.empty() || out.from_addr.find('@') == std::string::npos || out.from_addr.size() > 320)
    return fail(std::string("no sender address in From"));
  collect(g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_TO), out.to);
  collect(g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_CC), out.cc);
  if (const char* s = g_mime_message_get_subject(message.get())) out.subject = clean_text(s, false);
  if (GDateTime* d = g_mime_message_get_date(message.get())) {
    // Only dates the database can hold: years 1 to 9999.
    std::int64_t t = g_date_time_to_unix(d);
    if (t > -62135596800LL && t < 253402300800LL) out.sent_at = t;
  }
  if (const char* id = g_mime_message_get_message_id(message.get())) {
    std::string m = clean_text(id, false);
    // An unusable id leaves message_id unset; the mail itself is still accepted.
    if (!m.empty() && m.size() <= 998) out.message_id = m;
  }

  Walk walk{limits, out, 0, 0, std::nullopt, std::nullopt, {}};
  if (GMimeObject* body = g_mime_message_get_mime_part(message.get()))
    if (!walk.visit(body, 0)) return fail(walk.error);

  // When the HTML fits, a text part is dropped as its alternative. With neither, the body becomes
  // "<p></p>".
  if (walk.html && walk.html->size() <= limits.max_body_bytes) {
    out.html = std::move(*walk.html);
  } else {
    std::string text = walk.text.value_or("");
    if (walk.html) {
      // Too large for an item body: the HTML stays whole as a file, the body
      // shows the text part.
      out.attachments.push_back({"message.html", "text/html", std::move(*walk.html)});
    }
    out.html = text_to_html(text);
    if (out.html.size() > limits.max_body_bytes) {
      // By default 512000 / 6 = 85333 bytes of the text are shown. When cut equals the text's
      // size, text[cut] reads the terminating NUL, which std::string allows.
      size_t cut = std::min(text.size(), limits.max_body_bytes / 6);  // escaping grows a byte to six at most
      while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
      out.attachments.push_back({"message.txt", "text/plain", text});
      out.html = text_to_html(text.substr(0, cut) + "\n…");
    }
  }
  return out;
}

}  // namespace kelvoria::gateway::mail
