#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kelvoria/result.hpp"

namespace kelvoria::gateway {

struct Config {
  std::filesystem::path data_dir;
  std::string host = "127.0.0.1";
  unsigned short port = 54321;
  std::string publishable_key;
  std::vector<std::string> cors_origins = {"kelvoria://app", "http://127.0.0.1:5173", "http://localhost:5173",
                                           "http://127.0.0.1:4173", "http://localhost:4173"};
  std::string site_url = "http://localhost:5173";
  std::optional<std::string> smtp_host;
  unsigned short smtp_port = 25;
  std::string mail_from = "kelvoria <no-reply@kelvoria.local>";
  std::filesystem::path bootstrap_dir = KELVORIA_DEFAULT_BOOTSTRAP_DIR;
  std::filesystem::path migrations_dir = KELVORIA_DEFAULT_MIGRATIONS_DIR;
  int jwt_expiry_seconds = 3600;
  int workers = 4;
  std::uint64_t storage_max_bytes = 1ULL << 30;  // one stored object
  // Mail capture's SMTP intake: unset means on at the default port in the
  // local setup and off otherwise; 0 means off.
  static constexpr unsigned short kDefaultIntakePort = 54325;
  std::optional<unsigned short> intake_port;
  std::string intake_host = "127.0.0.1";
  std::string capture_address = "capture@kelvoria.local";
  std::uint64_t intake_max_bytes = 25ULL << 20;
  // Fixed DNS answers for the sender checks instead of the system resolver.
  std::filesystem::path mail_dns_zone;

  // Mail stays on this machine (no relay): the outbox can be listed over HTTP.
  bool local_mode() const { return !smtp_host.has_value(); }
  std::string base_url() const;
};

// Flags win over the environment; `--help` yields an error holding the usage.
Result<Config, std::string> parse_config(int argc, char** argv);
std::string usage();

}  // namespace kelvoria::gateway
