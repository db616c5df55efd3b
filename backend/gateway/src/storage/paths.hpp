#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kelvoria/result.hpp"

namespace kelvoria::gateway::storage {

constexpr size_t kMaxKeyBytes = 1024;
constexpr size_t kMaxSegmentBytes = 255;

// An object key as the client sends it, checked: valid UTF-8, no control
// characters, no leading slash or backslash, no empty, "." or ".." segment,
// within the length limits. The error is a text for the client. Keys are
// compared in NFC; the database normalises them (see Service).
Result<std::string, std::string> check_key(std::string_view key);
// A bucket id: letters, digits, "_", "-" and ".", at most 100, not dots only.
bool valid_bucket(std::string_view bucket);

// "<bucket>/<key>" from the rest of a request path, percent-decoded and
// checked; bucket and key errors are texts for the client.
struct BucketKey {
  std::string bucket;
  std::string key;
};
Result<BucketKey, std::string> split_bucket_key(std::string_view raw_path);
std::optional<std::string> percent_decode(std::string_view s);

// The one range of a Range header over a body of `size` bytes. Anything
// other than a single well-formed byte range is ignored (the whole body is
// sent), as HTTP allows; a range that starts past the end is unsatisfiable.
struct ByteRange {
  enum Kind { whole, part, unsatisfiable } kind = whole;
  std::uint64_t first = 0;
  std::uint64_t last = 0;  // inclusive
};
ByteRange parse_range(std::string_view header, std::uint64_t size);

}  // namespace kelvoria::gateway::storage
