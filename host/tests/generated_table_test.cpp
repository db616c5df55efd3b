// The table generated at build time from fixtures/dist must hold every file of the
// tree, byte for byte, under its "/"-rooted path.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kelvoria/host/assets.hpp"
#include "kelvoria/host/serve.hpp"

namespace fs = std::filesystem;

namespace kelvoria::host {
namespace {

// Binary mode keeps line endings and other bytes as they are on disk.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The loop proves that no file is missing; the final count proves that the table holds nothing
// beyond them.
TEST(GeneratedTable, HoldsEveryFileOfTheTree) {
  const fs::path root = KELVORIA_FIXTURE_DIST;
  const AssetTable& table = embedded_assets();
  std::size_t files = 0;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    ++files;
    // generic_string uses forward slashes on every platform, so img/logo.dat under the root is
    // looked up as /img/logo.dat.
    const std::string path = "/" + fs::relative(item.path(), root).generic_string();
    const auto asset = table.find(path);
    // Must stop here when the path is absent, as asset is dereferenced next.
    ASSERT_TRUE(asset) << path;
    const auto bytes = asset->decompress();
    ASSERT_TRUE(bytes.ok()) << bytes.error().message;
    EXPECT_EQ(*bytes, slurp(item.path())) << path;
  }
  EXPECT_EQ(table.size(), files);
}

// Follows the whole way from URL to body: / yields the boot page, %C3%AF and %20 are decoded to
// find the accented name with its space, and logo.dat is typed image/png although its extension
// does not say so.
TEST(GeneratedTable, ServesThroughTheOrigin) {
  struct Case {
    const char* url;
    const char* type;
    const char* body_fragment;
  };
  const Case cases[] = {
      {"kelvoria://app/", "text/html", "fixture boot page"},
      {"kelvoria://app/files/na%C3%AFve%20name.txt", "text/plain", "accented name"},
      {"kelvoria://app/files/empty.txt", "text/plain", ""},
      {"kelvoria://app/img/logo.dat", "image/png", "PNG"},
      {"kelvoria://app/icons/icon-48.webp", "image/webp", "WEBP"},
  };
  for (const auto& c : cases) {
    const Response r = respond(embedded_assets(), c.url, "kelvoria://app");
    ASSERT_EQ(r.status, 200) << c.url << ": " << r.body;
    EXPECT_EQ(*r.header("Content-Type"), c.type) << c.url;
    EXPECT_NE(r.body.find(c.body_fragment), std::string::npos) << c.url;
  }
}

}  // namespace
}  // namespace kelvoria::host
