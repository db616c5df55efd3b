#pragma once
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelvoria::gateway::cluster {

// The account a child runs as: PostgreSQL refuses to run as root, so when we
// are root the database runs as the unprivileged `postgres` user.
struct Account {
  uid_t uid;
  gid_t gid;
  std::string name;
};
std::optional<Account> postgres_account_if_root();

// Runs a program (no shell) and waits; its output is appended to `log`.
// Returns the exit status, or -1 when it could not be started.
int run_program(const std::vector<std::string>& argv, const std::optional<Account>& as,
                const std::filesystem::path& log);

}  // namespace kelvoria::gateway::cluster
