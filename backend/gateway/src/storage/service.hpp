#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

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
  ContentStore store;
  std::string signing_key;
  std::uint64_t max_bytes;
};

// The signing key, made at first start and kept (0600) in the data directory.
Result<std::string, std::string> load_or_create_signing_key(const std::filesystem::path& file);

// /storage/v1/<sub>: the object API of the official client. Who may do what
// is asked of the database under the caller's role and claims; the gateway
// only moves bytes.
http::Response handle(AppContext& app, const http::Request& req, std::string_view sub);

}  // namespace kelvoria::gateway::storage
