#pragma once
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/types.hpp"
#include "kelvoria/result.hpp"
#include "storage/store.hpp"

namespace kelvoria::gateway {
struct AppContext;
}

namespace kelvoria::gateway::storage {

// What the storage routes share: the contents on disk, the key that signs
// download links, and the largest object accepted.
struct Service {
  Service(ContentStore s, std::string key, std::uint64_t max)
      : store(std::move(s)), signing_key(std::move(key)), max_bytes(max) {}

  ContentStore store;
  std::string signing_key;
  std::uint64_t max_bytes;

  // Contents whose recording was cut off by a lost database connection: the
  // row may or may not have been committed. The janitor asks again once the
  // database is back and removes those no row names.
  void doubt(std::string version);
  std::vector<std::string> take_doubts();

  std::mutex doubts_mutex;
  std::vector<std::string> doubts;
};

// The signing key, made at first start and kept (0600) in the data directory.
Result<std::string, std::string> load_or_create_signing_key(const std::filesystem::path& file);

// /storage/v1/<sub>: the object API of the official client. Who may do what
// is asked of the database under the caller's role and claims; the gateway
// only moves bytes.
http::Response handle(AppContext& app, const http::Request& req, std::string_view sub);

}  // namespace kelvoria::gateway::storage
