/*
 * Checks the parsing of storage requests: object keys, bucket and key paths, and byte range
 * headers. Each test runs a table of inputs through one function and compares the result, with
 * refusal as an expected outcome beside the accepted forms. The key rules are tested on decoded
 * text first, and then through the request path, where escapes have to be decoded before those
 * rules apply.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/paths.hpp"

using namespace kelvoria::gateway::storage;

TEST(StorageKeys, RefusesKeysThatCouldEscapeOrAlias) {
  const std::string long_segment(256, 'a');
  std::string long_key;
  while (long_key.size() <= kMaxKeyBytes) long_key += "abcdefgh/";
  // The loop leaves a trailing slash, which is refused for its own reason; this last character
  // makes the length the cause.
  long_key += "x";
  struct Case {
    std::string key;
    bool ok;
  };
  // Dots are refused only as whole segments "." and "..", so ".hidden" and "..." pass. The row
  // with a NUL gives its length of 6, or the string would end before it.
  const std::vector<Case> cases = {
      {"u1/report.pdf", true},
      {"u1/folder/Отчёт (копия).pdf", true},
      {"u1/a b+c=d", true},
      {"u1/.hidden", true},
      {"u1/...", true},
      {"", false},
      {"/etc/passwd", false},
      {"u1/../u2/x", false},
      {"..", false},
      {"u1/./x", false},
      {"u1/x/..", false},
      {"u1//x", false},
      {"u1/x/", false},
      {"u1\\..\\x", false},
      {std::string("u1/a\0b", 6), false},
      {"u1/a\nb", false},
      {"u1/a\x7f", false},
      {"u1/\xff\xfe", false},
      {"u1/\xc0\xaf", false},      // overlong "/"
      {"u1/\xed\xa0\x80", false},  // surrogate
      {"u1/" + long_segment, false},
      {long_key, false},
  };
  for (const auto& c : cases) EXPECT_EQ(check_key(c.key).has_value(), c.ok) << c.key;
}

TEST(StorageKeys, SplitsAndDecodesTheRequestPath) {
  struct Case {
    std::string raw, bucket, key;  // empty bucket: refused
  };
  // The first slash ends the bucket; later ones belong to the key. %D0%BE becomes two bytes of one
  // letter, and %2e%2e becomes "..", which a check made before decoding would miss.
  const std::vector<Case> cases = {
      {"files/u1/a.txt", "files", "u1/a.txt"},
      {"files/u1/%D0%BE%20x.pdf", "files", "u1/\xd0\xbe x.pdf"},
      {"files/u1/%2e%2e/u2/x", "", ""},  // traversal hidden in escapes
      {"files/u1/a%00b", "", ""},
      {"files/u1/a%2", "", ""},
      {"files", "", ""},
      {"../files/u1/a", "", ""},
      {"fi les/u1/a", "", ""},
  };
  for (const auto& c : cases) {
    auto r = split_bucket_key(c.raw);
    ASSERT_EQ(r.has_value(), !c.bucket.empty()) << c.raw;
    if (r) {
      EXPECT_EQ(r->bucket, c.bucket);
      EXPECT_EQ(r->key, c.key);
    }
  }
}

TEST(StorageRanges, ParsesOneByteRange) {
  struct Case {
    std::string header;
    std::uint64_t size;
    ByteRange::Kind kind;
    std::uint64_t first, last;
  };
  // Both ends are inclusive. "-100" means the last 100 bytes, so 900 to 999 of 1000, and ends
  // beyond the file are clamped to 999. A range that selects no byte is unsatisfiable, while a
  // malformed or multiple one yields the whole file. The last row is 2^64, which must not wrap
  // round to 0.
  const std::vector<Case> cases = {
      {"bytes=0-99", 1000, ByteRange::part, 0, 99},
      {"bytes=900-", 1000, ByteRange::part, 900, 999},
      {"bytes=-100", 1000, ByteRange::part, 900, 999},
      {"bytes=-5000", 1000, ByteRange::part, 0, 999},
      {"bytes=990-5000", 1000, ByteRange::part, 990, 999},
      {"bytes=999-999", 1000, ByteRange::part, 999, 999},
      {"bytes=1000-", 1000, ByteRange::unsatisfiable, 0, 0},
      {"bytes=-0", 1000, ByteRange::unsatisfiable, 0, 0},
      {"bytes=0-", 0, ByteRange::unsatisfiable, 0, 0},
      {"bytes=5-1", 1000, ByteRange::whole, 0, 0},
      {"bytes=0-1,5-6", 1000, ByteRange::whole, 0, 0},
      {"items=0-1", 1000, ByteRange::whole, 0, 0},
      {"bytes=a-b", 1000, ByteRange::whole, 0, 0},
      {"bytes=-", 1000, ByteRange::whole, 0, 0},
      {"bytes=18446744073709551616-", 1000, ByteRange::whole, 0, 0},
  };
  for (const auto& c : cases) {
    ByteRange r = parse_range(c.header, c.size);
    EXPECT_EQ(r.kind, c.kind) << c.header;
    // The bounds are compared only for a part; the other kinds are judged by kind alone.
    if (c.kind == ByteRange::part) {
      EXPECT_EQ(r.first, c.first) << c.header;
      EXPECT_EQ(r.last, c.last) << c.header;
    }
  }
}
