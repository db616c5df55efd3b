#pragma once
#include <optional>
#include <string>

#include "http/types.hpp"
#include "pg/connection.hpp"

namespace kelvoria::gateway::rest {

// The error object the REST client library reads: code, message, details, hint.
struct RestError {
  int status = 400;
  std::string code;
  std::string message;
  std::optional<std::string> details;
  std::optional<std::string> hint;
};

// HTTP status for a database error, the way the REST interface maps them;
// a refused privilege is 401 for anonymous callers, 403 for signed-in ones.
int status_for_sqlstate(const std::string& sqlstate, bool anonymous);
RestError from_pg(const pg::PgError& e, bool anonymous);
http::Response to_response(const RestError& e);

}  // namespace kelvoria::gateway::rest
