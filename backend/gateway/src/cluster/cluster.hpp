#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "cluster/process.hpp"
#include "kelvoria/result.hpp"

namespace kelvoria::gateway::cluster {

// The PostgreSQL cluster inside a data directory: <data>/pg holds the
// cluster and its Unix socket; nothing listens on TCP.
class Cluster {
 public:
  explicit Cluster(std::filesystem::path data_dir);
  // initdb when the cluster does not exist yet; true when it was created now.
  Result<bool, std::string> ensure_initialized();
  Result<bool, std::string> start();
  Result<bool, std::string> stop();
  std::string conninfo(const std::string& extra = {}) const;
  // Whether the postmaster named in postmaster.pid is alive (a process that
  // has exited but not been reaped counts as gone). Reads only files, so any
  // thread may ask.
  bool running() const;
  const std::filesystem::path& pg_dir() const { return pg_dir_; }

 private:
  Result<bool, std::string> write_settings();
  std::filesystem::path data_dir_;
  std::filesystem::path pg_dir_;
  std::filesystem::path tool_log_;
  std::optional<Account> account_;
  bool started_ = false;
};

}  // namespace kelvoria::gateway::cluster
