/*
 * Turns a database error into the HTTP status and JSON error body that the caller receives.
 * from_pg picks the status through status_for_sqlstate and fills a RestError, which to_response
 * then serializes.
 */
#include "rest/errors.hpp"

#include "util/strings.hpp"

namespace kelvoria::gateway::rest {

int status_for_sqlstate(const std::string& s, bool anonymous) {
  if (s.size() != 5) return 500;
  auto cls = s.substr(0, 2);
  // Exact codes are tested before their classes, and the order matters: 53400 gives 500 although
  // class 53 gives 503, and P0001 gives 400 although class P0 gives 500.
  if (s == "23503" || s == "23505") return 409;
  if (s == "25006") return 405;
  if (s == "42883" || s == "42P01") return 404;
  if (s == "42P17") return 500;
  if (s == "42501") return anonymous ? 401 : 403;
  if (s == "P0001") return 400;
  // The procedures' "no such item" (no_data_found), also for items the caller may not see.
  if (s == "P0002") return 404;
  if (s == "53400") return 500;
  if (cls == "08" || cls == "53") return 503;
  if (cls == "0L" || cls == "0P" || cls == "28") return 403;
  if (cls == "09" || cls == "25" || cls == "2D" || cls == "38" || cls == "39" || cls == "3B" || cls == "40" ||
      cls == "54" || cls == "55" || cls == "57" || cls == "58" || cls == "F0" || cls == "HV" || cls == "P0" ||
      cls == "XX")
    return 500;
  if (cls == "PT") {
    // raise ... using errcode = 'PT404' picks the status itself.
    auto n = parse_int(s.substr(2));
    // PT404 gives 404; PT999 is out of range and falls through to 400.
    if (n && *n >= 100 && *n <= 599) return static_cast<int>(*n);
  }
  return 400;
}

RestError from_pg(const pg::PgError& e, bool anonymous) {
  RestError r;
  // An empty sqlstate is handled here because status_for_sqlstate would turn it into 500, its
  // answer for a code that is not five characters long.
  r.status = e.sqlstate.empty() ? 503 : status_for_sqlstate(e.sqlstate, anonymous);
  r.code = e.sqlstate;
  r.message = e.message;
  if (!e.detail.empty()) r.details = e.detail;
  if (!e.hint.empty()) r.hint = e.hint;
  if (e.sqlstate.empty()) {
    // Connection trouble: no internals for the caller.
    r.code = "PGRST000";
    r.message = "Database client error. Retrying the connection.";
  }
  return r;
}

http::Response to_response(const RestError& e) {
  // All four keys are present in the body; missing details or hint become null.
  nlohmann::json body = {
      {"code", e.code},
      {"details", e.details ? nlohmann::json(*e.details) : nlohmann::json(nullptr)},
      {"hint", e.hint ? nlohmann::json(*e.hint) : nlohmann::json(nullptr)},
      {"message", e.message},
  };
  return http::Response::json(e.status, body);
}

}  // namespace kelvoria::gateway::rest
