/*
 * Runs respond() on request URLs against asset tables built in memory and compares status, body
 * and headers with a table of cases. A successful case takes its expected body from the same asset
 * table, by finding the named file and decompressing it. Further tests cover what turns a request
 * into a 500, which records a table refuses, and how lookup matches paths. The last two suites
 * check percent decoding and the cutting of a URL to a path on their own, so a failing request can
 * be narrowed down to one step.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "kelvoria/host/assets.hpp"
#include "kelvoria/host/serve.hpp"

namespace kelvoria::host {
namespace {

const std::string kOrigin = "kelvoria://app";
// The length is passed because the bytes contain NULs; built from the bare literal, the string
// would end before the first one, after 8 of the 16 bytes.
const std::string kPng = std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
const std::string kWebp = std::string("RIFF\x12\0\0\0WEBPVP8L", 16);
const std::string kJpeg = "\xFF\xD8\xFF\xE0 JFIF";
const std::string kIco = std::string("\0\0\1\0\1\0\x20\x20", 8);
const std::string kWoff2 = std::string("wOF2\0\1\0\0", 8);

// Some entries pair a name with content that doesn't match it, to show whether name or bytes
// decide the type: /img/logo.dat and /icons/drawn.svg hold PNG bytes, while /notes.png holds plain
// text. Without the index there is no page to fall back on, which the failure tests need.
std::vector<PlainFile> app_files(bool with_index = true) {
  std::vector<PlainFile> files{
      {"/assets/index-Ab12.js", "console.log('main')"},
      {"/assets/pdf.worker.min-Q9.mjs", "export {}"},
      {"/assets/index-Cc34.css", "html{}"},
      {"/manifest.webmanifest", "{\"name\":\"kelvoria\"}"},
      {"/favicon-32.png", kPng},
      {"/img/logo.dat", kPng},
      {"/icons/icon-48.webp", kWebp},
      {"/icon.svg", "<svg/>"},
      {"/icons/drawn.svg", kPng},
      {"/about.html", "about page"},
      {"/docs/index.html", "docs page"},
      {"/files/na\xC3\xAFve name.txt", "accented"},
      {"/data.json", "{}"},
      {"/favicon.ico", kIco},
      {"/photo.jpg", kJpeg},
      {"/font.woff2", kWoff2},
      {"/blob.bin", "\x01\x02\x03"},
      {"/readme.txt", "hello"},
      {"/noext", "no extension"},
      {"/notes.png", "not really a png"},
  };
  if (with_index) files.push_back({"/index.html", "<!doctype html><title>kelvoria</title>"});
  return files;
}

// One request and its expected answer; served must be a path from app_files(), since the test
// dereferences the lookup without checking it.
struct ServeCase {
  const char* name;
  std::string url;
  std::string served;  // path of the file whose bytes come back
  std::string type;
};

class ServeTest : public ::testing::TestWithParam<ServeCase> {
 protected:
  // Built on first use and then shared by the cases, so the files are not prepared again for each
  // one; it is const, so no case can change it for the next.
  static const AssetTable& table() {
    static const AssetTable t = AssetTable::from_files(app_files());
    return t;
  }
};

TEST_P(ServeTest, AnswersWithFileTypeAndOwnOrigin) {
  const auto& c = GetParam();
  const Response r = respond(table(), c.url, kOrigin);
  // The body is printed on a mismatch because an error response carries its reason there.
  ASSERT_EQ(r.status, 200) << r.body;
  const auto expected = table().find(c.served)->decompress();
  ASSERT_TRUE(expected.ok());
  EXPECT_EQ(r.body, *expected);
  // Exactly these two headers: no caching rules, no content security policy.
  ASSERT_EQ(r.headers.size(), 2u);
  // header() gives a null pointer for an absent header, so each pointer is asserted before it is
  // dereferenced.
  ASSERT_NE(r.header("Content-Type"), nullptr);
  EXPECT_EQ(*r.header("Content-Type"), c.type);
  ASSERT_NE(r.header("Access-Control-Allow-Origin"), nullptr);
  EXPECT_EQ(*r.header("Access-Control-Allow-Origin"), kOrigin);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ServeTest,
    ::testing::Values(
        ServeCase{"OriginAlone", "kelvoria://app", "/index.html", "text/html"},
        ServeCase{"Root", "kelvoria://app/", "/index.html", "text/html"},
        ServeCase{"DoubleSlash", "kelvoria://app//", "/index.html", "text/html"},
        ServeCase{"BootPage", "kelvoria://app/index.html", "/index.html", "text/html"},
        ServeCase{"RouteWithQueryAndFragment", "kelvoria://app/notes?x=1#y", "/index.html", "text/html"},
        ServeCase{"FragmentBeforeQuery", "kelvoria://app/assets/index-Ab12.js#a?b", "/assets/index-Ab12.js",
                  "text/javascript"},
        ServeCase{"DeepRoute", "kelvoria://app/item/6f1c0e4a-1d2b", "/index.html", "text/html"},
        ServeCase{"MainModule", "kelvoria://app/assets/index-Ab12.js", "/assets/index-Ab12.js", "text/javascript"},
        ServeCase{"ModuleWorker", "kelvoria://app/assets/pdf.worker.min-Q9.mjs", "/assets/pdf.worker.min-Q9.mjs",
                  "text/javascript"},
        ServeCase{"StyleSheet", "kelvoria://app/assets/index-Cc34.css", "/assets/index-Cc34.css", "text/css"},
        ServeCase{"ManifestHasNoKnownExtension", "kelvoria://app/manifest.webmanifest", "/manifest.webmanifest",
                  "text/html"},
        ServeCase{"PngWithCacheBuster", "kelvoria://app/favicon-32.png?v=indigo5", "/favicon-32.png", "image/png"},
        ServeCase{"PngUnderOddName", "kelvoria://app/img/logo.dat", "/img/logo.dat", "image/png"},
        ServeCase{"PngExtensionWithoutPngBytes", "kelvoria://app/notes.png", "/notes.png", "text/html"},
        ServeCase{"Webp", "kelvoria://app/icons/icon-48.webp", "/icons/icon-48.webp", "image/webp"},
        ServeCase{"Svg", "kelvoria://app/icon.svg", "/icon.svg", "image/svg+xml"},
        ServeCase{"SvgWinsOverBytes", "kelvoria://app/icons/drawn.svg", "/icons/drawn.svg", "image/svg+xml"},
        ServeCase{"HtmlSuffixFallback", "kelvoria://app/about", "/about.html", "text/html"},
        ServeCase{"TrailingSlashDropped", "kelvoria://app/about/", "/about.html", "text/html"},
        ServeCase{"DirectoryIndex", "kelvoria://app/docs", "/docs/index.html", "text/html"},
        ServeCase{"DirectoryIndexWithSlash", "kelvoria://app/docs/", "/docs/index.html", "text/html"},
        ServeCase{"PercentEncodedUtf8", "kelvoria://app/files/na%C3%AFve%20name.txt", "/files/na\xC3\xAFve name.txt",
                  "text/plain"},
        ServeCase{"PercentEncodedAscii", "kelvoria://app/%61bout.html", "/about.html", "text/html"},
        ServeCase{"InvalidPercentSequence", "kelvoria://app/%FF%FE", "/index.html", "text/html"},
        ServeCase{"MissingScriptGetsBootPageAsHtml", "kelvoria://app/assets/index-Gone.js", "/index.html", "text/html"},
        ServeCase{"OtherHostIsTheBootPage", "kelvoria://elsewhere/assets/index-Ab12.js", "/index.html", "text/html"},
        ServeCase{"Json", "kelvoria://app/data.json", "/data.json", "application/json"},
        ServeCase{"IcoByBytes", "kelvoria://app/favicon.ico", "/favicon.ico", "image/vnd.microsoft.icon"},
        ServeCase{"JpegByBytes", "kelvoria://app/photo.jpg", "/photo.jpg", "image/jpeg"},
        ServeCase{"Woff2ByBytes", "kelvoria://app/font.woff2", "/font.woff2", "font/woff2"},
        ServeCase{"Bin", "kelvoria://app/blob.bin", "/blob.bin", "application/octet-stream"},
        ServeCase{"Text", "kelvoria://app/readme.txt", "/readme.txt", "text/plain"},
        ServeCase{"NoExtension", "kelvoria://app/noext", "/noext", "text/html"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServeFailure, MissingBootPageIs500WithTheReason) {
  const AssetTable table = AssetTable::from_files(app_files(/*with_index=*/false));
  // The root, a client route and a missing script all end at the boot page, so without it each one
  // must fail and name index.html in the body.
  for (const char* url : {"kelvoria://app/", "kelvoria://app/notes", "kelvoria://app/assets/index-Gone.js"}) {
    const Response r = respond(table, url, kOrigin);
    EXPECT_EQ(r.status, 500) << url;
    EXPECT_NE(r.body.find("index.html"), std::string::npos) << r.body;
    // Unlike a served file, the error goes out without the origin header.
    EXPECT_EQ(r.header("Access-Control-Allow-Origin"), nullptr);
  }
  // Files that exist are still served.
  EXPECT_EQ(respond(table, "kelvoria://app/assets/index-Ab12.js", kOrigin).status, 200);
}

TEST(ServeFailure, EmptyTableIs500) { EXPECT_EQ(respond(AssetTable{}, "kelvoria://app/", kOrigin).status, 500); }

TEST(ServeFailure, CorruptStoredBytesAre500NotGarbage) {
  static const std::array<std::uint8_t, 4> blob{0xDE, 0xAD, 0xBE, 0xEF};
  // The fields are path, offset into the blob, stored size and plain size: all 4 bytes from offset
  // 0, said to unpack to 100. The record fits the blob, so the table accepts it and the failure
  // shows up only when the page is requested.
  static const std::array<AssetRecord, 1> records{{{"/index.html", 0, blob.size(), 100}}};
  const AssetTable table = AssetTable::from_static(blob, records);
  const Response r = respond(table, "kelvoria://app/", kOrigin);
  EXPECT_EQ(r.status, 500);
  EXPECT_NE(r.body.find("/index.html"), std::string::npos) << r.body;
}

TEST(ServeFailure, RecordedSizeMismatchIsAnError) {
  AssetTable good = AssetTable::from_files({{"/index.html", "twelve bytes"}});
  const Asset asset = *good.find("/index.html");
  // The text is 12 bytes long, so 11 and 13 miss by one on either side, and 0 checks that an empty
  // size is not taken as unknown.
  for (std::size_t wrong : {std::size_t{0}, std::size_t{11}, std::size_t{13}}) {
    const Asset lying{asset.path, asset.compressed, wrong};
    EXPECT_FALSE(lying.decompress().ok()) << wrong;
  }
  EXPECT_EQ(*asset.decompress(), "twelve bytes");
}

TEST(AssetTableBuild, RejectsRecordsOutsideTheBlobAndDuplicates) {
  static const std::array<std::uint8_t, 4> blob{1, 2, 3, 4};
  // Offset 2 plus 3 stored bytes ends at 5, one past the 4-byte blob, so building the table throws
  // instead of leaving a bad read for later.
  static const std::array<AssetRecord, 1> past_end{{{"/a", 2, 3, 3}}};
  EXPECT_THROW(AssetTable::from_static(blob, past_end), std::out_of_range);
  EXPECT_THROW(AssetTable::from_files({{"/a", "x"}, {"/a", "y"}}), std::invalid_argument);
}

TEST(AssetTableBuild, LookupIsByExactPath) {
  // The files are given out of order, so lookup must not depend on the caller sorting them.
  const AssetTable table = AssetTable::from_files({{"/b", "B"}, {"/a", "A"}, {"/a/b", "AB"}});
  EXPECT_EQ(*table.find("/a/b")->decompress(), "AB");
  EXPECT_EQ(*table.find("/b")->decompress(), "B");
  // find() does no normalising: a missing leading slash, other letter case or an added trailing
  // slash is a miss.
  for (const char* miss : {"a", "/A", "/a/", "/", ""}) EXPECT_FALSE(table.find(miss)) << miss;
}

struct DecodeCase {
  std::string in, out;
};

class PercentDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PercentDecode, DecodesAsUtf8WithReplacement) { EXPECT_EQ(percent_decode_lossy(GetParam().in), GetParam().out); }

// U+FFFD, the replacement character, encoded in UTF-8.
const std::string kFffd = "\xEF\xBF\xBD";

// The number of replacements follows how far a sequence stays valid. %E2%82 is the proper start of
// a three-byte character and gives one, while the surrogate %ED%A0%80 is already wrong at its
// second byte and gives one per byte, three in all. An escape without two hex digits stays as
// written, so in %%41 the first % is kept and %41 becomes A. The last input is split into two
// literals because the b of "byte" is a hex digit and would otherwise join the \xFF escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, PercentDecode,
    ::testing::Values(DecodeCase{"plain/path", "plain/path"}, DecodeCase{"a%20b", "a b"},
                      DecodeCase{"%C3%AF", "\xC3\xAF"}, DecodeCase{"%c3%af", "\xC3\xAF"},
                      DecodeCase{"%F0%9F%98%80", "\xF0\x9F\x98\x80"}, DecodeCase{"%2F", "/"}, DecodeCase{"%FF", kFffd},
                      DecodeCase{"%C3", kFffd}, DecodeCase{"x%C3%28", "x" + kFffd + "("}, DecodeCase{"%E2%82", kFffd},
                      DecodeCase{"%E2%82z", kFffd + "z"}, DecodeCase{"%ED%A0%80", kFffd + kFffd + kFffd},
                      DecodeCase{"%C0%AF", kFffd + kFffd}, DecodeCase{"%F4%90%80%80", kFffd + kFffd + kFffd + kFffd},
                      DecodeCase{"%zz", "%zz"}, DecodeCase{"%4", "%4"}, DecodeCase{"100%", "100%"},
                      DecodeCase{"%", "%"}, DecodeCase{"%%41", "%A"},
                      DecodeCase{"raw\xFF"
                                 "byte",
                                 "raw" + kFffd + "byte"}));

struct PathCase {
  std::string url, path;
};

class RequestPath : public ::testing::TestWithParam<PathCase> {};

// The result has no leading slash, unlike the paths in the asset table, and an empty path becomes
// index.html.
TEST_P(RequestPath, CutsPrefixQueryAndSlash) { EXPECT_EQ(request_path(GetParam().url, kOrigin), GetParam().path); }

// Decoding comes after the cutting: x%3Fy?z loses ?z first and then becomes x?y, and an encoded
// slash survives as "/" instead of being trimmed. Only one trailing slash is dropped, so a/b//
// keeps the other. A URL outside the origin, or an empty one, maps to index.html.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestPath,
    ::testing::Values(PathCase{"kelvoria://app", "index.html"}, PathCase{"kelvoria://app/", "index.html"},
                      PathCase{"kelvoria://app?x", "index.html"}, PathCase{"kelvoria://app/notes/", "notes"},
                      PathCase{"kelvoria://app/a/b//", "a/b/"}, PathCase{"kelvoria://app/x%3Fy?z", "x?y"},
                      PathCase{"kelvoria://app/%2F", "/"}, PathCase{"https://example.org/a", "index.html"},
                      PathCase{"", "index.html"}));

}  // namespace
}  // namespace kelvoria::host
