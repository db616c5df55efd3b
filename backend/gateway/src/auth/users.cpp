#include "auth/users.hpp"

#include <chrono>

#include "auth/jwt.hpp"
#include "auth/redirect.hpp"
#include "crypto/crypto.hpp"
#include "crypto/password.hpp"
#include "util/files.hpp"
#include "util/log.hpp"
#include "util/strings.hpp"

namespace kelvoria::gateway::auth {

namespace {

// The user object the auth client expects, built from a row `u` of auth.users.
const char* kUserJson = R"SQL(json_build_object(
  'id', u.id, 'aud', coalesce(u.aud, 'authenticated'), 'role', coalesce(u.role, 'authenticated'),
  'email', u.email, 'email_confirmed_at', u.email_confirmed_at, 'phone', coalesce(u.phone, ''),
  'confirmed_at', u.email_confirmed_at, 'last_sign_in_at', u.last_sign_in_at,
  'app_metadata', coalesce(u.raw_app_meta_data, '{}'::jsonb),
  'user_metadata', coalesce(u.raw_user_meta_data, '{}'::jsonb),
  'identities', json_build_array(json_build_object(
    'identity_id', u.id, 'id', u.id::text, 'user_id', u.id,
    'identity_data', json_build_object('email', u.email, 'email_verified', u.email_confirmed_at is not null,
                                       'phone_verified', false, 'sub', u.id::text),
    'provider', 'email', 'last_sign_in_at', u.last_sign_in_at, 'created_at', u.created_at,
    'updated_at', u.updated_at, 'email', u.email)),
  'created_at', u.created_at, 'updated_at', u.updated_at, 'is_anonymous', coalesce(u.is_anonymous, false),
  'new_email', nullif(u.email_change, ''), 'email_change_sent_at', u.email_change_sent_at,
  'recovery_sent_at', u.recovery_sent_at)::text)SQL";

constexpr const char* kLocalAdmin = "admin@kelvoria.local";
constexpr int kLinkValiditySeconds = 3600;

AuthError error(int status, std::string code, std::string msg) { return {status, std::move(code), std::move(msg)}; }
AuthError db_error() { return error(500, "unexpected_failure", "Database error"); }

std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Transaction scope: rolled back unless committed.
class Tx {
 public:
  explicit Tx(pg::Connection& c) : c_(c) { ok_ = static_cast<bool>(c_.exec("begin")); }
  ~Tx() {
    if (!done_) c_.exec("rollback");
  }
  bool ok() const { return ok_; }
  bool commit() {
    done_ = true;
    return static_cast<bool>(c_.exec("commit"));
  }

 private:
  pg::Connection& c_;
  bool ok_ = false;
  bool done_ = false;
};

std::optional<AuthError> password_problem(const std::string& password) {
  if (password.find('\0') != std::string::npos || !valid_utf8(password))
    return error(422, "validation_failed", "Password contains characters that are not allowed");
  if (password.size() < 6) return error(422, "weak_password", "Password should be at least 6 characters.");
  if (password.size() > 72) return error(422, "validation_failed", "Password cannot be longer than 72 characters");
  return std::nullopt;
}

bool token_shape_ok(const std::string& t) {
  if (t.size() < 20 || t.size() > 128) return false;
  for (char c : t)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  return true;
}

// Random, at least 24 characters, with lower and upper case, digits and a symbol.
std::string generate_password() { return crypto::random_token(18) + "-K7q"; }

}  // namespace

std::optional<std::string> normalize_email(std::string_view email) {
  std::string e = to_lower(trim(email));
  if (e.size() < 3 || e.size() > 255 || !valid_utf8(e)) return std::nullopt;
  size_t at = e.find('@');
  if (at == std::string::npos || at == 0 || at + 1 >= e.size() || e.find('@', at + 1) != std::string::npos)
    return std::nullopt;
  for (unsigned char c : e) {
    if (c <= 0x20 || c == 0x7f ||
        std::string_view("<>()[]\\,;:\"").find(static_cast<char>(c)) != std::string_view::npos)
      return std::nullopt;
  }
  std::string_view domain = std::string_view(e).substr(at + 1);
  if (domain.find('.') == std::string_view::npos || domain.front() == '.' || domain.back() == '.') return std::nullopt;
  return e;
}

AuthService::AuthService(const Config& config, std::string jwt_secret, pg::Pool& pool, mail::Mailer& mailer)
    : config_(config), secret_(std::move(jwt_secret)), pool_(pool), mailer_(mailer) {
  dummy_hash_ = crypto::hash_password(crypto::random_token(12)).value_or("");
}

std::optional<pg::Pool::Lease> AuthService::lease() {
  auto l = pool_.acquire(std::chrono::seconds(10));
  if (!l) return std::nullopt;
  return std::move(*l);
}

std::string AuthService::redirect_target(const std::string& requested) const {
  return safe_redirect(requested, config_.cors_origins, config_.site_url);
}

nlohmann::json AuthService::session_json(const nlohmann::json& user, const std::string& session_id,
                                         const std::string& refresh_token) {
  std::int64_t iat = now_seconds();
  std::int64_t exp = iat + config_.jwt_expiry_seconds;
  nlohmann::json claims = {
      {"iss", config_.base_url() + "/auth/v1"},
      {"sub", user.value("id", "")},
      {"aud", "authenticated"},
      {"exp", exp},
      {"iat", iat},
      {"email", user.value("email", "")},
      {"phone", ""},
      {"app_metadata", user.value("app_metadata", nlohmann::json::object())},
      {"user_metadata", user.value("user_metadata", nlohmann::json::object())},
      {"role", "authenticated"},
      {"aal", "aal1"},
      {"amr", nlohmann::json::array({{{"method", "password"}, {"timestamp", iat}}})},
      {"session_id", session_id},
      {"is_anonymous", false},
  };
  return {
      {"access_token", sign_hs256(claims, secret_)},
      {"token_type", "bearer"},
      {"expires_in", config_.jwt_expiry_seconds},
      {"expires_at", exp},
      {"refresh_token", refresh_token},
      {"user", user},
  };
}

Result<nlohmann::json, AuthError> AuthService::start_session(pg::Connection& conn, const std::string& user_id) {
  std::string refresh_token = crypto::random_token(32);
  std::string sql = std::string(
                        "with s as (insert into auth.sessions (user_id) values ($1::uuid) returning id), "
                        "t as (insert into auth.refresh_tokens (token_hash, user_id, session_id) "
                        "      select $2, $1::uuid, s.id from s returning session_id), "
                        "u as (update auth.users set last_sign_in_at = now() where id = $1::uuid returning *) "
                        "select (select session_id::text from t), ") +
                    kUserJson + " from u";
  auto r = conn.exec_params(sql, {user_id, crypto::sha256_hex(refresh_token)});
  if (!r || r->rows() != 1) return fail(db_error());
  auto user = nlohmann::json::parse(r->get(0, 1), nullptr, false);
  if (user.is_discarded()) return fail(db_error());
  return session_json(user, std::string(r->get(0, 0)), refresh_token);
}

Result<nlohmann::json, AuthError> AuthService::sign_up(const std::string& email_in, const std::string& password,
                                                       const nlohmann::json& metadata) {
  auto email = normalize_email(email_in);
  if (!email) return fail(error(400, "validation_failed", "Unable to validate email address: invalid format"));
  if (auto p = password_problem(password)) return fail(*p);
  if (!metadata.is_object()) return fail(error(400, "validation_failed", "User metadata must be an object"));
  auto hash = crypto::hash_password(password);
  if (!hash) return fail(error(500, "unexpected_failure", "Could not hash the password"));

  auto conn = lease();
  if (!conn) return fail(db_error());
  auto exists =
      (*conn)->exec_params("select 1 from auth.users where lower(email) = $1 and deleted_at is null", {*email});
  if (!exists) return fail(db_error());
  if (exists->rows() > 0) return fail(error(422, "user_already_exists", "User already registered"));

  auto r = (*conn)->exec_params(
      "insert into auth.users (instance_id, aud, role, email, encrypted_password, email_confirmed_at, "
      "  raw_app_meta_data, raw_user_meta_data, is_super_admin, created_at, updated_at, is_anonymous, "
      "  confirmation_token, recovery_token, email_change_token_new, email_change) "
      "values ('00000000-0000-0000-0000-000000000000', 'authenticated', 'authenticated', $1, $2, now(), "
      "  '{\"provider\":\"email\",\"providers\":[\"email\"]}', $3::jsonb, false, now(), now(), false, "
      "  '', '', '', '') returning id::text",
      {*email, *hash, metadata.dump()});
  if (!r) {
    if (r.error().sqlstate == "23505" && r.error().constraint == "users_email_key")
      return fail(error(422, "user_already_exists", "User already registered"));
    // A trigger refused the account (e.g. its profile); its text stays internal.
    log::warn("sign-up refused by the database: " + r.error().sqlstate);
    return fail(error(422, "unexpected_failure", "Database error saving new user"));
  }
  // Local accounts are confirmed at once, so sign-up signs in, as hosted
  // projects do with automatic confirmation.
  return start_session(**conn, std::string(r->get(0, 0)));
}

Result<nlohmann::json, AuthError> AuthService::sign_in(const std::string& email_in, const std::string& password) {
  auto invalid = error(400, "invalid_credentials", "Invalid login credentials");
  auto email = normalize_email(email_in);
  if (!email || password.empty()) return fail(invalid);
  std::string user_id, hash;
  bool banned = false;
  {
    auto conn = lease();
    if (!conn) return fail(db_error());
    auto r = (*conn)->exec_params(
        "select id::text, coalesce(encrypted_password, ''), coalesce(banned_until > now(), false) "
        "from auth.users where lower(email) = $1 and deleted_at is null",
        {*email});
    if (!r) return fail(db_error());
    if (r->rows() == 1) {
      user_id = r->get(0, 0);
      hash = r->get(0, 1);
      banned = r->get(0, 2) == "t";
    }
  }
  // bcrypt takes a while: no database connection is held meanwhile.
  if (user_id.empty()) {
    // Same work as for a real account, so timing does not tell which exist.
    crypto::verify_password(password, dummy_hash_);
    return fail(invalid);
  }
  if (!crypto::verify_password(password, hash)) return fail(invalid);
  if (banned) return fail(error(400, "user_banned", "User is banned"));
  auto conn = lease();
  if (!conn) return fail(db_error());
  return start_session(**conn, user_id);
}

Result<nlohmann::json, AuthError> AuthService::refresh(const std::string& token) {
  auto not_found = error(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
  if (!token_shape_ok(token)) return fail(not_found);
  auto conn = lease();
  if (!conn) return fail(db_error());
  pg::Connection& c = **conn;
  Tx tx(c);
  if (!tx.ok()) return fail(db_error());
  std::string hash = crypto::sha256_hex(token);
  auto r = c.exec_params(
      "select id, revoked, session_id::text, user_id::text from auth.refresh_tokens where token_hash = $1 for update",
      {hash});
  if (!r) return fail(db_error());
  if (r->rows() != 1) return fail(not_found);
  std::string id(r->get(0, 0)), session_id(r->get(0, 2)), user_id(r->get(0, 3));
  if (r->get(0, 1) == "t") {
    // A used token came back: someone holds a copy. End the session.
    c.exec_params("delete from auth.sessions where id = $1::uuid", {session_id});
    tx.commit();
    log::warn("revoked refresh token presented again; its session was ended");
    return fail(error(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used"));
  }
  std::string next = crypto::random_token(32);
  std::string sql = std::string(
                        "with old as (update auth.refresh_tokens set revoked = true, updated_at = now() "
                        "             where id = $1::bigint returning id), "
                        "t as (insert into auth.refresh_tokens (token_hash, user_id, session_id, parent) "
                        "      select $2, $3::uuid, $4::uuid, old.id from old returning id), "
                        "s as (update auth.sessions set refreshed_at = now(), updated_at = now() "
                        "      where id = $4::uuid returning id) "
                        "select (select count(*) from t), (select count(*) from s), ") +
                    kUserJson +
                    " from auth.users u where u.id = $3::uuid and u.deleted_at is null "
                    "and coalesce(u.banned_until <= now(), true)";
  auto u = c.exec_params(sql, {id, crypto::sha256_hex(next), user_id, session_id});
  if (!u) return fail(db_error());
  if (u->rows() != 1 || u->get(0, 0) != "1" || u->get(0, 1) != "1") return fail(not_found);
  auto user = nlohmann::json::parse(u->get(0, 2), nullptr, false);
  if (user.is_discarded() || !tx.commit()) return fail(db_error());
  return session_json(user, session_id, next);
}

Result<bool, AuthError> AuthService::check_session(pg::Connection& conn, const Caller& caller) {
  if (caller.session_id.empty()) return true;
  auto r = conn.exec_params("select 1 from auth.sessions where id = $1::uuid and user_id = $2::uuid",
                            {caller.session_id, caller.sub});
  if (!r) return fail(error(403, "session_not_found", "Session from session_id claim in JWT does not exist"));
  if (r->rows() != 1)
    return fail(error(403, "session_not_found", "Session from session_id claim in JWT does not exist"));
  return true;
}

Result<nlohmann::json, AuthError> AuthService::user(const Caller& caller) {
  auto conn = lease();
  if (!conn) return fail(db_error());
  auto s = check_session(**conn, caller);
  if (!s) return fail(s.error());
  auto r = (*conn)->exec_params(
      std::string("select ") + kUserJson + " from auth.users u where u.id = $1::uuid and u.deleted_at is null",
      {caller.sub});
  if (!r) return fail(db_error());
  if (r->rows() != 1) return fail(error(403, "user_not_found", "User from sub claim in JWT does not exist"));
  return nlohmann::json::parse(r->get(0, 0));
}

Result<nlohmann::json, AuthError> AuthService::update_user(const Caller& caller, const nlohmann::json& body,
                                                           const std::string& redirect_to) {
  auto conn = lease();
  if (!conn) return fail(db_error());
  pg::Connection& c = **conn;
  auto s = check_session(c, caller);
  if (!s) return fail(s.error());
  Tx tx(c);
  if (!tx.ok()) return fail(db_error());
  auto current = c.exec_params(
      "select coalesce(encrypted_password, ''), coalesce(email, '') from auth.users "
      "where id = $1::uuid and deleted_at is null for update",
      {caller.sub});
  if (!current) return fail(db_error());
  if (current->rows() != 1) return fail(error(403, "user_not_found", "User from sub claim in JWT does not exist"));

  if (auto p = body.find("password"); p != body.end() && !p->is_null()) {
    if (!p->is_string()) return fail(error(400, "validation_failed", "Password must be a string"));
    const auto& password = p->get_ref<const std::string&>();
    if (auto problem = password_problem(password)) return fail(*problem);
    if (crypto::verify_password(password, current->get(0, 0)))
      return fail(error(422, "same_password", "New password should be different from the old password."));
    auto hash = crypto::hash_password(password);
    if (!hash) return fail(error(500, "unexpected_failure", "Could not hash the password"));
    if (!c.exec_params("update auth.users set encrypted_password = $2, updated_at = now() where id = $1::uuid",
                       {caller.sub, *hash}))
      return fail(db_error());
  }

  if (auto d = body.find("data"); d != body.end() && !d->is_null()) {
    if (!d->is_object()) return fail(error(400, "validation_failed", "User metadata must be an object"));
    if (!c.exec_params("update auth.users set raw_user_meta_data = coalesce(raw_user_meta_data, '{}'::jsonb) || "
                       "$2::jsonb, updated_at = now() where id = $1::uuid",
                       {caller.sub, d->dump()}))
      return fail(db_error());
  }

  std::optional<mail::Message> mail;
  if (auto e = body.find("email"); e != body.end() && !e->is_null()) {
    if (!e->is_string()) return fail(error(400, "validation_failed", "Email must be a string"));
    auto email = normalize_email(e->get_ref<const std::string&>());
    if (!email) return fail(error(400, "validation_failed", "Unable to validate email address: invalid format"));
    if (*email != to_lower(current->get(0, 1))) {
      auto taken =
          c.exec_params("select 1 from auth.users where lower(email) = $1 and id <> $2::uuid", {*email, caller.sub});
      if (!taken) return fail(db_error());
      if (taken->rows() > 0)
        return fail(error(422, "email_exists", "A user with this email address has already been registered"));
      std::string token = crypto::random_token(32);
      if (!c.exec_params("update auth.users set email_change = $2, email_change_token_new = $3, "
                         "email_change_sent_at = now(), updated_at = now() where id = $1::uuid",
                         {caller.sub, *email, crypto::sha256_hex(token)}))
        return fail(db_error());
      std::string link = config_.base_url() + "/auth/v1/verify?token=" + token +
                         "&type=email_change&redirect_to=" + url_encode(redirect_target(redirect_to));
      mail =
          mail::Message{*email,
                        "Confirm your new e-mail address",
                        "Follow this link to confirm " + *email + " as the new address of your kelvoria account:\n\n" +
                            link + "\n\nIf you did not ask for this, ignore this mail.\n",
                        {link}};
    }
  }

  auto r = c.exec_params(std::string("select ") + kUserJson + " from auth.users u where u.id = $1::uuid", {caller.sub});
  if (!r || r->rows() != 1 || !tx.commit()) return fail(db_error());
  if (mail) mailer_.send(*mail);
  return nlohmann::json::parse(r->get(0, 0));
}

Result<bool, AuthError> AuthService::recover(const std::string& email_in, const std::string& redirect_to) {
  auto email = normalize_email(email_in);
  if (!email) return fail(error(400, "validation_failed", "Unable to validate email address: invalid format"));
  auto conn = lease();
  if (!conn) return fail(db_error());
  std::string token = crypto::random_token(32);
  auto r = (*conn)->exec_params(
      "update auth.users set recovery_token = $2, recovery_sent_at = now() "
      "where lower(email) = $1 and deleted_at is null returning id",
      {*email, crypto::sha256_hex(token)});
  if (!r) return fail(db_error());
  if (r->rows() == 1) {
    std::string link = config_.base_url() + "/auth/v1/verify?token=" + token +
                       "&type=recovery&redirect_to=" + url_encode(redirect_target(redirect_to));
    mailer_.send({*email,
                  "Reset your password",
                  "Follow this link to set a new password for your kelvoria account:\n\n" + link +
                      "\n\nThe link works once, within an hour. If you did not ask for this, ignore this mail.\n",
                  {link}});
  }
  return true;
}

Result<VerifyResult, AuthError> AuthService::verify(const std::string& type, const std::string& token) {
  auto invalid = error(403, "otp_expired", "Email link is invalid or has expired");
  if (!token_shape_ok(token)) return fail(invalid);
  std::string sql;
  if (type == "recovery") {
    sql =
        "update auth.users set recovery_token = '', email_confirmed_at = coalesce(email_confirmed_at, now()), "
        "updated_at = now() where recovery_token = $1 and recovery_sent_at > now() - make_interval(secs => $2::int) "
        "and deleted_at is null returning id::text";
  } else if (type == "email_change") {
    sql =
        "update auth.users set email = email_change, email_change = '', email_change_token_new = '', "
        "email_change_sent_at = null, email_confirmed_at = now(), updated_at = now() "
        "where email_change_token_new = $1 and email_change_sent_at > now() - make_interval(secs => $2::int) "
        "and coalesce(email_change, '') <> '' and deleted_at is null returning id::text";
  } else {
    return fail(error(400, "validation_failed", "Verify requires a verification type"));
  }
  auto conn = lease();
  if (!conn) return fail(db_error());
  auto r = (*conn)->exec_params(sql, {crypto::sha256_hex(token), std::to_string(kLinkValiditySeconds)});
  if (!r) {
    if (r.error().sqlstate == "23505")
      return fail(error(422, "email_exists", "A user with this email address has already been registered"));
    return fail(db_error());
  }
  if (r->rows() != 1) return fail(invalid);
  auto session = start_session(**conn, std::string(r->get(0, 0)));
  if (!session) return fail(session.error());
  return VerifyResult{std::move(*session), type};
}

Result<bool, AuthError> AuthService::logout(const Caller& caller, const std::string& scope) {
  std::string sql;
  pg::Params params = {caller.sub};
  if (scope == "global") {
    sql = "delete from auth.sessions where user_id = $1::uuid";
  } else if (scope == "local" || scope == "others") {
    if (caller.session_id.empty()) return true;
    sql = std::string("delete from auth.sessions where user_id = $1::uuid and id ") + (scope == "local" ? "=" : "<>") +
          " $2::uuid";
    params.emplace_back(caller.session_id);
  } else {
    return fail(error(400, "validation_failed", "Unsupported logout scope"));
  }
  auto conn = lease();
  if (!conn) return fail(db_error());
  if (!(*conn)->exec_params(sql, params)) return fail(db_error());
  return true;
}

Result<bool, std::string> AuthService::ensure_local_admin(const std::filesystem::path& data_dir) {
  auto conn = lease();
  if (!conn) return fail(std::string("no database connection"));
  pg::Connection& c = **conn;
  auto existing = c.exec_params("select id::text from auth.users where lower(email) = $1", {std::string(kLocalAdmin)});
  if (!existing) return fail("cannot look up the local administrator: " + existing.error().message);
  auto file = data_dir / "admin-password.txt";
  if (existing->rows() == 0) {
    std::string password = generate_password();
    auto hash = crypto::hash_password(password);
    if (!hash) return fail(std::string("cannot hash the administrator password"));
    // The file first: an account whose password nobody knows is useless.
    if (!write_file_atomic(file, password + "\n", 0600)) return fail("cannot write " + file.string());
    auto r = c.exec_params(
        "insert into auth.users (instance_id, aud, role, email, encrypted_password, email_confirmed_at, "
        "  raw_app_meta_data, raw_user_meta_data, is_super_admin, created_at, updated_at, is_anonymous, "
        "  confirmation_token, recovery_token, email_change_token_new, email_change) "
        "values ('00000000-0000-0000-0000-000000000000', 'authenticated', 'authenticated', $1, $2, now(), "
        "  '{\"provider\":\"email\",\"providers\":[\"email\"]}', '{\"display_name\":\"Administrator\"}', false, "
        "  now(), now(), false, '', '', '', '')",
        {std::string(kLocalAdmin), *hash});
    if (!r) return fail("cannot create the local administrator: " + r.error().message);
    log::out(std::string("local administrator ") + kLocalAdmin + " created; password in " + file.string());
  }
  auto granted = c.exec("select 1 from local_meta.settings where key = 'admin_granted'");
  if (!granted) return fail("cannot read local_meta.settings: " + granted.error().message);
  if (granted->rows() > 0) return true;
  auto has_fn = c.exec("select to_regprocedure('public.grant_admin(text)') is not null");
  if (!has_fn || has_fn->get(0, 0) != "t") {
    log::warn("public.grant_admin(text) does not exist yet; the local administrator is not approved");
    return false;
  }
  auto g = c.exec_params("select public.grant_admin($1)", {std::string(kLocalAdmin)});
  if (!g) return fail("grant_admin failed: " + g.error().message);
  c.exec("insert into local_meta.settings (key, value) values ('admin_granted', 'true') on conflict (key) do nothing");
  log::info(std::string("granted administrator rights to ") + kLocalAdmin);
  return true;
}

std::string AuthService::failure_fragment() const {
  return "error=access_denied&error_code=otp_expired&error_description=" +
         url_encode("Email link is invalid or has expired");
}

}  // namespace kelvoria::gateway::auth
