/*
 * Turns a request address into a response from the asset table. The address is stripped of query
 * and fragment, decoded and tried under several table keys; the asset found is decompressed and
 * given a content type from its name and bytes. Problems become plain-text 500 responses. No 404
 * is produced, because an unknown path falls through to the index page.
 */
#include "kelvoria/host/serve.hpp"

#include <array>
#include <optional>

namespace kelvoria::host {

// Names are compared exactly, case included, and the first match wins. The pointer refers into
// headers, so changing them can invalidate it.
const std::string* Response::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return &value;
  }
  return nullptr;
}

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at s[i], or 0 with `consumed` set to the
// maximal invalid subpart (at least 1) that one replacement character stands for.
std::size_t utf8_sequence(std::string_view s, std::size_t i, std::size_t& consumed) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  consumed = 1;
  if (b0 < 0x80) return 1;
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 could only begin overlong forms, and 80 to BF are continuation bytes, so none of
  // them may start a sequence.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    // Only the second byte has a narrower range: E0 and F0 raise its minimum to exclude overlong
    // forms, and F4 lowers its maximum to stop at U+10FFFF.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    // Input ending early counts as one bad unit: a final E2 82 gives consumed = 2 and a single
    // replacement character.
    if (i + k >= s.size()) {
      consumed = k;
      return 0;
    }
    const auto b = static_cast<unsigned char>(s[i + k]);
    const unsigned char min = k == 1 ? lo : 0x80;
    const unsigned char max = k == 1 ? hi : 0xBF;
    // The offending byte is not consumed, so after E2 41 the 41 is read again as "A".
    if (b < min || b > max) {
      consumed = k;
      return 0;
    }
  }
  return need + 1;
}

std::string_view extension_of(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return name.substr(dot + 1);
}

bool starts_with_bytes(std::span<const std::uint8_t> bytes, std::string_view magic, std::size_t at = 0) {
  if (bytes.size() < at + magic.size()) return false;
  for (std::size_t i = 0; i < magic.size(); ++i) {
    if (bytes[at + i] != static_cast<unsigned char>(magic[i])) return false;
  }
  return true;
}

Response failure(int status, std::string text) {
  Response r;
  r.status = status;
  r.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  r.body = std::move(text);
  return r;
}

}  // namespace

std::string percent_decode_lossy(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must be present, so a trailing "%4" is copied as it stands. Decoding is a single
    // pass: "%2541" becomes "%41", not "A".
    if (text[i] == '%' && i + 2 < text.size()) {
      const int h = hex_value(text[i + 1]);
      const int l = hex_value(text[i + 2]);
      if (h >= 0 && l >= 0) {
        bytes.push_back(static_cast<char>(h * 16 + l));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  std::string out;
  out.reserve(bytes.size());
  // Validation waits until all escapes are decoded, since one character can span several, as in
  // "%C3%A9".
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t consumed = 0;
    const std::size_t len = utf8_sequence(bytes, i, consumed);
    if (len > 0) {
      out.append(bytes, i, len);
      i += len;
    } else {
      out.append(kReplacement);
      i += consumed;
    }
  }
  return out;
}

std::string request_path(std::string_view url, std::string_view origin) {
  // Cutting before decoding keeps an escaped "%3F" as part of the path instead of starting a
  // query.
  const auto cut = url.find_first_of("?#");
  if (cut != std::string_view::npos) url = url.substr(0, cut);
  std::string_view path;
  if (url.size() > origin.size() && url.substr(0, origin.size()) == origin) path = url.substr(origin.size());
  // Drops one trailing slash, so "/docs/" and "/docs" ask for the same path and "/" becomes empty.
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = percent_decode_lossy(path);
  if (decoded.empty()) return "index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

std::string_view sniff_content_type(std::span<const std::uint8_t> b) {
  if (starts_with_bytes(b, "\x89PNG\r\n\x1A\n")) return "image/png";
  if (starts_with_bytes(b, "RIFF") && starts_with_bytes(b, "WEBP", 8)) return "image/webp";
  if (starts_with_bytes(b, "\xFF\xD8\xFF")) return "image/jpeg";
  if (starts_with_bytes(b, "GIF87a") || starts_with_bytes(b, "GIF89a")) return "image/gif";
  // The explicit length is needed because the leading zero byte would otherwise end the literal at
  // once.
  if (starts_with_bytes(b, std::string_view("\x00\x00\x01\x00", 4))) return "image/vnd.microsoft.icon";
  if (starts_with_bytes(b, "%PDF-")) return "application/pdf";
  // The literal is split because "\x00a" would be read as one hex escape.
  if (starts_with_bytes(b, std::string_view("\x00"
                                            "asm",
                                            4)))
    return "application/wasm";
  if (starts_with_bytes(b, "wOF2")) return "font/woff2";
  if (starts_with_bytes(b, "wOFF")) return "font/woff";
  return {};
}

std::string_view content_type_for(std::string_view path, std::span<const std::uint8_t> bytes) {
  const auto ext = extension_of(path);
  if (ext == "svg") return "image/svg+xml";
  // Recognised bytes beat the extension: PNG data named "a.txt" is served as image/png.
  if (const auto sniffed = sniff_content_type(bytes); !sniffed.empty()) return sniffed;
  struct Row {
    std::string_view ext, type;
  };
  static constexpr std::array<Row, 9> table{{
      {"css", "text/css"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"html", "text/html"},
      {"json", "application/json"},
      {"svg", "image/svg+xml"},
      {"ico", "image/vnd.microsoft.icon"},
      {"txt", "text/plain"},
      {"bin", "application/octet-stream"},
  }};
  for (const auto& row : table) {
    if (row.ext == ext) return row.type;
  }
  return "text/html";
}

Response respond(const AssetTable& assets, std::string_view url, std::string_view origin) {
  const std::string path = request_path(url, origin);
  // For "docs" the keys are "/docs", "/docs.html", "/docs/index.html" and "/index.html", tried in
  // that order. Table paths therefore need their leading slash.
  const std::array<std::string, 4> candidates{"/" + path, "/" + path + ".html", "/" + path + "/index.html",
                                              "/index.html"};
  std::optional<Asset> found;
  for (const auto& key : candidates) {
    if ((found = assets.find(key))) break;
  }
  if (!found) return failure(500, "asset not found: " + path + " (and no index.html to fall back to)");

  auto bytes = found->decompress();
  if (!bytes) return failure(500, bytes.error().message);

  Response r;
  // This view reads the decompressed string, so the type must be settled before the body is moved
  // out below.
  const std::span<const std::uint8_t> view{reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()};
  // Typed by the file actually served: a missing "/x.js" answered with the boot page is HTML.
  r.headers.emplace_back("Content-Type", std::string(content_type_for(found->path, view)));
  r.headers.emplace_back("Access-Control-Allow-Origin", std::string(origin));
  r.body = std::move(bytes).value();
  return r;
}

}  // namespace kelvoria::host
