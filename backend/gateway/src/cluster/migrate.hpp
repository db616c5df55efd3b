#pragma once
#include <filesystem>
#include <string>

#include "kelvoria/result.hpp"
#include "pg/connection.hpp"

namespace kelvoria::gateway::cluster {

// Every *.sql file of the directory, in lexical order, each as one implicit
// transaction; they must be idempotent (they run on every start).
Result<int, std::string> apply_bootstrap(pg::Connection& conn, const std::filesystem::path& dir);
// Files not yet recorded in local_meta.schema_migrations, in lexical order,
// each in its own transaction together with its record.
Result<int, std::string> apply_migrations(pg::Connection& conn, const std::filesystem::path& dir);

}  // namespace kelvoria::gateway::cluster
