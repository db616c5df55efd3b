#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

#include "pg/pool.hpp"
#include "rest/sql_builder.hpp"

namespace kelvoria::gateway::rest {

// Tables, views and functions of schema public, read from the catalogue.
// Reloaded when a lookup misses (at most once a second), so functions added
// by a migration are found without a restart.
class SchemaCache {
 public:
  explicit SchemaCache(pg::Pool& pool) : pool_(pool) {}
  bool reload();
  std::optional<TableInfo> table(const std::string& name);
  std::vector<FunctionInfo> functions(const std::string& name);
  // Reloads unless the last reload was less than a second ago.
  bool refresh();
  // Changes with every reload; statements prepared before it may be stale.
  std::uint64_t version() const { return version_.load(std::memory_order_acquire); }

 private:
  pg::Pool& pool_;
  std::shared_mutex mutex_;
  std::map<std::string, TableInfo> tables_;
  std::map<std::string, std::vector<FunctionInfo>> functions_;
  std::mutex reload_mutex_;
  std::chrono::steady_clock::time_point last_reload_{};
  std::atomic<std::uint64_t> version_{0};
};

}  // namespace kelvoria::gateway::rest
