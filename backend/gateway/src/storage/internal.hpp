#pragma once
// Shared by the storage routes (service.cpp, resumable.cpp).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app_context.hpp"
#include "auth/identity.hpp"
#include "http/types.hpp"
#include "kelvoria/result.hpp"
#include "pg/connection.hpp"

namespace kelvoria::gateway::storage {

http::Response error(int status, const std::string& code, const std::string& message);
http::Response too_large(std::uint64_t limit);
http::Response cut_body();
http::Response from_pg(const pg::PgError& e);
http::Response not_found();

// One statement in a transaction under the caller's role and claims.
Result<pg::PgResult, http::Response> run_as(AppContext& app, const auth::Caller& caller, const http::Request& req,
                                            const std::string& sql, const pg::Params& params);
// Statements that decide nothing about access: bucket settings, key
// normalisation, and the lookup behind a signed link.
Result<pg::PgResult, http::Response> run_plain(AppContext& app, const std::string& sql, const pg::Params& params);

struct Target {
  std::string bucket;
  std::string key;  // in NFC
  std::optional<std::uint64_t> bucket_limit;
  bool bucket_exists = false;
};
// Checks "<bucket>/<key>", normalises the key and reads the bucket's limit.
Result<Target, http::Response> resolve(AppContext& app, std::string_view raw);
// The same for a bucket and key already decoded.
Result<Target, http::Response> resolve(AppContext& app, const std::string& bucket, const std::string& key);
// The largest object the target's bucket takes.
std::uint64_t limit_for(const AppContext& app, const Target& t);

enum class Write { create, create_or_replace, replace };
// Records a content already in place under `version` as the object's, under
// the caller's role; the content goes again when that is refused.
// `user_meta` is the uploader's own metadata (a JSON object), if any.
http::Response record(AppContext& app, const http::Request& req, const auth::Caller& caller, const std::string& bucket,
                      const std::string& key, const std::string& version, const std::string& meta,
                      const std::optional<std::string>& user_meta, Write mode);
// The uploader's metadata as stored: a JSON object of bounded size, or none.
std::optional<std::string> user_metadata_of(std::string_view text);
std::string object_metadata_json(const std::string& etag, std::uint64_t size, const std::string& content_type,
                                 const std::string& cache_control);

// /storage/v1/upload/resumable[/<id>]: uploads in pieces that survive an
// interrupted connection (the tus 1.0.0 protocol with its creation and
// termination extensions).
http::Response resumable(AppContext& app, const http::Request& req, const auth::Caller& caller, std::string_view id);

}  // namespace kelvoria::gateway::storage
