#pragma once
#include <string>

#include "auth/identity.hpp"
#include "auth/token_cache.hpp"
#include "auth/users.hpp"
#include "config.hpp"
#include "mail/outbox.hpp"
#include "pg/pool.hpp"
#include "rest/schema_cache.hpp"
#include "storage/service.hpp"

namespace kelvoria::gateway {

// What request handlers share; all members are safe to use from several
// worker threads at once.
struct AppContext {
  const Config& config;
  auth::KeySet keys;
  pg::Pool& pool;
  rest::SchemaCache& schema;
  mail::Mailer& mailer;
  auth::AuthService& auth;
  auth::TokenCache& tokens;
  storage::Service& storage;
};

}  // namespace kelvoria::gateway
