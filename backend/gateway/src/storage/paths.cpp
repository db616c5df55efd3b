/*
 * Checks and splits the bucket, key and Range texts a client sends, without touching the database
 * or the disk. split_bucket_key takes a raw path to a usable pair: it percent-decodes first, then
 * cuts at the first slash, then runs valid_bucket and check_key, so the checks see the same bytes
 * its callers will use. parse_range stands apart and turns a Range header and a body size into
 * inclusive offsets.
 */
#include "storage/paths.hpp"

#include <charconv>

namespace kelvoria::gateway::storage {

namespace {

// Length of the UTF-8 sequence at s[i], or 0 when it is not well-formed
// (overlong forms, surrogates and code points past U+10FFFF included).
size_t utf8_len(std::string_view s, size_t i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) return 1;
  // Lead bytes 0x80 to 0xC1 give 0: they are continuation bytes or could only start an overlong
  // two-byte form. For E2 82 AC, n is 3, and the size test on the next line keeps the reads at i +
  // k in bounds.
  size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
  if (n == 0 || c > 0xF4 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((b(i + k) & 0xC0) != 0x80) return 0;
  // Some lead bytes narrow the range of the second byte: E0 and F0 could otherwise begin overlong
  // forms, ED surrogates, and F4 code points past U+10FFFF.
  if (c == 0xE0 && b(i + 1) < 0xA0) return 0;
  if (c == 0xED && b(i + 1) >= 0xA0) return 0;
  if (c == 0xF0 && b(i + 1) < 0x90) return 0;
  if (c == 0xF4 && b(i + 1) >= 0x90) return 0;
  return n;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The whole text must be digits: from_chars takes no sign or space here, an overflow sets ec, and
// leftover characters leave p short of the end.
std::optional<std::uint64_t> parse_u64(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Both hex digits must be there: "%4" fails here, while "%41" becomes "A". A plus sign is not
    // turned into a space.
    if (i + 2 >= s.size()) return std::nullopt;
    int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

Result<std::string, std::string> check_key(std::string_view key) {
  if (key.empty()) return fail(std::string("The object path is empty"));
  if (key.size() > kMaxKeyBytes)
    return fail("The object path is longer than " + std::to_string(kMaxKeyBytes) + " bytes");
  if (key.front() == '/') return fail(std::string("The object path must not start with /"));
  for (size_t i = 0; i < key.size();) {
    unsigned char c = static_cast<unsigned char>(key[i]);
    if (c < 0x20 || c == 0x7F) return fail(std::string("The object path holds a control character"));
    if (c == '\\') return fail(std::string("The object path must not hold a backslash"));
    size_t n = utf8_len(key, i);
    if (n == 0) return fail(std::string("The object path is not valid UTF-8"));
    i += n;
  }
  size_t start = 0;
  // The <= makes a trailing slash show up as an empty last segment: for "a/" the second turn
  // starts at 2, equal to the size, and is refused.
  while (start <= key.size()) {
    size_t end = key.find('/', start);
    if (end == std::string_view::npos) end = key.size();
    std::string_view seg = key.substr(start, end - start);
    if (seg.empty()) return fail(std::string("The object path has an empty segment"));
    if (seg == "." || seg == "..") return fail(std::string("The object path must not hold . or .. segments"));
    if (seg.size() > kMaxSegmentBytes)
      return fail("A segment of the object path is longer than " + std::to_string(kMaxSegmentBytes) + " bytes");
    start = end + 1;
  }
  return std::string(key);
}

bool valid_bucket(std::string_view bucket) {
  if (bucket.empty() || bucket.size() > 100) return false;
  bool only_dots = true;
  for (char c : bucket) {
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    if (!ok) return false;
    if (c != '.') only_dots = false;
  }
  return !only_dots;
}

Result<BucketKey, std::string> split_bucket_key(std::string_view raw_path) {
  auto decoded = percent_decode(raw_path);
  if (!decoded) return fail(std::string("The path is not correctly percent-encoded"));
  std::string_view p = *decoded;
  size_t slash = p.find('/');
  if (slash == std::string_view::npos) return fail(std::string("The path names no object"));
  std::string bucket(p.substr(0, slash));
  if (!valid_bucket(bucket)) return fail(std::string("Invalid bucket name"));
  auto key = check_key(p.substr(slash + 1));
  if (!key) return fail(key.error());
  return BucketKey{std::move(bucket), std::move(*key)};
}

ByteRange parse_range(std::string_view header, std::uint64_t size) {
  constexpr std::string_view unit = "bytes=";
  if (header.substr(0, unit.size()) != unit) return {};
  std::string_view spec = header.substr(unit.size());
  while (!spec.empty() && spec.front() == ' ') spec.remove_prefix(1);
  while (!spec.empty() && spec.back() == ' ') spec.remove_suffix(1);
  if (spec.find(',') != std::string_view::npos) return {};
  size_t dash = spec.find('-');
  if (dash == std::string_view::npos) return {};
  std::string_view a = spec.substr(0, dash), b = spec.substr(dash + 1);
  // "bytes=-500" over 2000 bytes gives 1500 to 1999. Over 300 bytes the length is cut to 300,
  // which gives 0 to 299.
  if (a.empty()) {  // the last n bytes
    auto n = parse_u64(b);
    if (!n) return {};
    if (*n == 0 || size == 0) return {ByteRange::unsatisfiable, 0, 0};
    std::uint64_t len = std::min(*n, size);
    return {ByteRange::part, size - len, size - 1};
  }
  auto first = parse_u64(a);
  if (!first) return {};
  std::uint64_t last = size == 0 ? 0 : size - 1;
  if (!b.empty()) {
    auto l = parse_u64(b);
    if (!l || *l < *first) return {};
    // An end past the body is clamped to the last byte: "bytes=900-2000" over 1000 bytes gives 900
    // to 999.
    last = std::min(*l, last);
  }
  if (*first >= size) return {ByteRange::unsatisfiable, 0, 0};
  return {ByteRange::part, *first, last};
}

}  // namespace kelvoria::gateway::storage
