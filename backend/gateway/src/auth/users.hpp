#pragma once
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "auth/identity.hpp"
#include "config.hpp"
#include "kelvoria/result.hpp"
#include "mail/outbox.hpp"
#include "pg/pool.hpp"

namespace kelvoria::gateway::auth {

// An error in the shape the auth client parses: status, machine code, text.
struct AuthError {
  int status = 400;
  std::string code;
  std::string msg;
};

struct VerifyResult {
  nlohmann::json session;
  std::string type;
};

// Accounts, sessions and one-time links, kept in auth.users and the gateway's
// auth.sessions / auth.refresh_tokens. Runs as the cluster's superuser.
class AuthService {
 public:
  AuthService(const Config& config, std::string jwt_secret, pg::Pool& pool, mail::Mailer& mailer);

  Result<nlohmann::json, AuthError> sign_up(const std::string& email, const std::string& password,
                                            const nlohmann::json& metadata);
  Result<nlohmann::json, AuthError> sign_in(const std::string& email, const std::string& password);
  Result<nlohmann::json, AuthError> refresh(const std::string& refresh_token);
  Result<nlohmann::json, AuthError> user(const Caller& caller);
  Result<nlohmann::json, AuthError> update_user(const Caller& caller, const nlohmann::json& body,
                                                const std::string& redirect_to);
  // Always succeeds for well-formed input, whether or not the account exists.
  Result<bool, AuthError> recover(const std::string& email, const std::string& redirect_to);
  Result<VerifyResult, AuthError> verify(const std::string& type, const std::string& token);
  Result<bool, AuthError> logout(const Caller& caller, const std::string& scope);

  // First start of a data directory: the local administrator with a random
  // password written to <data-dir>/admin-password.txt (0600).
  Result<bool, std::string> ensure_local_admin(const std::filesystem::path& data_dir);

  std::string redirect_target(const std::string& requested) const;
  std::string failure_fragment() const;

 private:
  Result<nlohmann::json, AuthError> start_session(pg::Connection& conn, const std::string& user_id);
  Result<bool, AuthError> check_session(pg::Connection& conn, const Caller& caller);
  nlohmann::json session_json(const nlohmann::json& user, const std::string& session_id,
                              const std::string& refresh_token);
  std::optional<pg::Pool::Lease> lease();

  const Config& config_;
  std::string secret_;
  pg::Pool& pool_;
  mail::Mailer& mailer_;
  std::string dummy_hash_;
};

std::optional<std::string> normalize_email(std::string_view email);

}  // namespace kelvoria::gateway::auth
