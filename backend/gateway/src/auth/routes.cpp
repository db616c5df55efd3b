/*
 * Translates the HTTP side of authentication into calls on the auth service and its results back
 * into JSON or redirects. handle() serves the health check and mailed links without an API key,
 * then requires a key for everything else. Routes that act on a signed-in user also pass the
 * needs_user check. Service failures arrive as AuthError, which carries its own status and code.
 */
#include "auth/routes.hpp"

#include <chrono>

#include "http/query.hpp"
#include "util/strings.hpp"

namespace kelvoria::gateway::auth {

namespace {

using nlohmann::json;

// The code is sent under two names, and a weak password also gets a list of reasons, with length
// as the only one.
http::Response error_response(const AuthError& e) {
  json body = {{"code", e.code}, {"error_code", e.code}, {"msg", e.msg}};
  if (e.code == "weak_password") body["weak_password"] = {{"reasons", json::array({"length"})}};
  return http::Response::json(e.status, body);
}

std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// JSON, as the client library sends; a plain HTML form works too.
Result<json, AuthError> json_body(const http::Request& req) {
  // A blank body counts as an empty object, so the missing fields are reported by the service and
  // not as a parse error.
  if (trim(req.body).empty()) return json::object();
  const std::string* type = req.header("content-type");
  if (type && starts_with(to_lower(*type), "application/x-www-form-urlencoded")) {
    auto form = http::parse_query(req.body);
    if (!form) return fail(AuthError{400, "bad_json", "Could not parse the form"});
    json j = json::object();
    // Form values are all strings, and the last one wins when a name is repeated.
    for (const auto& [k, v] : *form) j[k] = v;
    return j;
  }
  auto j = json::parse(req.body, nullptr, false);
  if (j.is_discarded()) return fail(AuthError{400, "bad_json", "Could not parse request body as JSON"});
  if (!j.is_object()) return fail(AuthError{400, "bad_json", "Request body must be a JSON object"});
  return j;
}

// A field of the wrong type reads as empty, just like a missing one, so the number 123 as a
// password is not turned into text.
std::string string_field(const json& body, const char* name) {
  auto it = body.find(name);
  if (it == body.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

std::string param(const http::QueryParams& q, const char* name) {
  const std::string* v = http::find_param(q, name);
  return v ? *v : std::string();
}

// Status 303 makes the browser follow with a GET. The other headers keep the answer out of caches,
// and the address of the mailed link, with its token, out of the Referer header.
http::Response redirect(std::string location) {
  http::Response r;
  r.status = 303;
  r.set("Location", std::move(location));
  r.set("Cache-Control", "no-store");
  r.set("Referrer-Policy", "no-referrer");
  return r;
}

// Extends a fragment the target already has: "p" becomes "p#a=1", and "p#x" becomes "p#x&a=1".
std::string with_fragment(const std::string& target, const std::string& fragment) {
  return target + (target.find('#') == std::string::npos ? "#" : "&") + fragment;
}

// The session travels in the fragment because browsers do not send that part to a server. All four
// keys must exist in s, since operator[] on a const object does not tolerate a missing one.
std::string session_fragment(const json& s, const std::string& type) {
  // Strings lose their JSON quotes and numbers are printed as they are, so 3600 becomes "3600".
  auto text = [](const json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); };
  return "access_token=" + url_encode(text(s["access_token"])) + "&expires_at=" + text(s["expires_at"]) +
         "&expires_in=" + text(s["expires_in"]) + "&refresh_token=" + url_encode(text(s["refresh_token"])) +
         "&token_type=bearer&type=" + url_encode(type);
}

}  // namespace

http::Response handle(AppContext& app, const http::Request& req, std::string_view path) {
  const std::string& m = req.method;
  auto query = http::parse_query(req.query);
  if (!query) return error_response({400, "validation_failed", "Malformed query string"});

  if (path == "health") {
    if (m != "GET" && m != "HEAD") return error_response({405, "method_not_allowed", "Method not allowed"});
    return http::Response::json(
        200, {{"version", "1"}, {"name", "kelvoria-backend"}, {"description", "kelvoria local authentication"}});
  }

  if (path == "verify" && m == "GET") {
    // Opened from a mail, so no API key: the one-time token is the credential.
    std::string target = app.auth.redirect_target(param(*query, "redirect_to"));
    // The target is settled first because both outcomes redirect there; a failure is reported in
    // the fragment too, as a person in a browser is waiting for a page.
    auto v = app.auth.verify(param(*query, "type"), param(*query, "token"));
    if (!v) return redirect(with_fragment(target, app.auth.failure_fragment()));
    return redirect(with_fragment(target, session_fragment(v->session, v->type)));
  }

  auto caller = identify(req, app.keys, now_seconds(), &app.tokens);
  // Only key errors end the request here. A bad or expired bearer token stays in caller, so a
  // client that still sends its old token can sign in or refresh; needs_user reports it on routes
  // that depend on it.
  if (!caller && (caller.error() == IdentityError::no_api_key || caller.error() == IdentityError::invalid_api_key)) {
    bool missing = caller.error() == IdentityError::no_api_key;
    json body = {{"code", missing ? "no_api_key" : "invalid_api_key"},
                 {"msg", missing ? "No API key found in request" : "Invalid API key"},
                 {"message", missing ? "No API key found in request" : "Invalid API key"}};
    return http::Response::json(401, body);
  }

  // Returns the refusal, or nullopt when caller holds a verified user token. No usable token is a
  // 401, a token that fails verification a 403. Call it before dereferencing caller, which may
  // hold an error.
  auto needs_user = [&]() -> std::optional<http::Response> {
    if (!req.header("authorization") || bearer_token(req).empty())
      return error_response({401, "no_authorization", "This endpoint requires a valid Bearer token"});
    if (!caller) {
      bool expired = caller.error() == IdentityError::expired_token;
      return error_response(
          {403, "bad_jwt",
           expired ? "invalid JWT: token is expired" : "invalid JWT: unable to parse or verify signature"});
    }
    // Reached when the bearer token is an API key or a signed key with another role: valid, but
    // with no user behind it.
    if (!caller->has_user_token)
      return error_response({401, "no_authorization", "This endpoint requires a valid Bearer token"});
    return std::nullopt;
  };

  if (path == "settings" && m == "GET") {
    return http::Response::json(200, {{"external", {{"email", true}, {"phone", false}, {"anonymous_users", false}}},
                                      {"disable_signup", false},
                                      {"mailer_autoconfirm", true},
                                      {"phone_autoconfirm", false},
                                      {"sms_provider", ""},
                                      {"saml_enabled", false}});
  }

  if (path == "signup" && m == "POST") {
    auto body = json_body(req);
    if (!body) return error_response(body.error());
    if (body->contains("phone") && !body->contains("email"))
      return error_response({400, "phone_provider_disabled", "Phone signups are disabled"});
    json data = json::object();
    // An explicit null counts as absent and leaves the empty object; other values reach sign_up as
    // sent.
    if (auto d = body->find("data"); d != body->end() && !d->is_null()) data = *d;
    auto s = app.auth.sign_up(string_field(*body, "email"), string_field(*body, "password"), data);
    if (!s) return error_response(s.error());
    return http::Response::json(200, *s);
  }

  if (path == "token" && m == "POST") {
    auto body = json_body(req);
    if (!body) return error_response(body.error());
    std::string grant = param(*query, "grant_type");
    // Starts as the failure, so a missing or unknown grant_type needs no branch of its own.
    Result<json, AuthError> s = fail(AuthError{400, "unsupported_grant_type", "Unsupported grant type"});
    if (grant == "password") {
      if (!body->contains("email")) return error_response({400, "validation_failed", "Only email sign-in is enabled"});
      s = app.auth.sign_in(string_field(*body, "email"), string_field(*body, "password"));
    } else if (grant == "refresh_token") {
      s = app.auth.refresh(string_field(*body, "refresh_token"));
    }
    if (!s) return error_response(s.error());
    return http::Response::json(200, *s);
  }

  if (path == "recover" && m == "POST") {
    auto body = json_body(req);
    if (!body) return error_response(body.error());
    auto r = app.auth.recover(string_field(*body, "email"), param(*query, "redirect_to"));
    if (!r) return error_response(r.error());
    // Success carries no details, only an empty object.
    return http::Response::json(200, json::object());
  }

  if (path == "verify" && m == "POST") {
    auto body = json_body(req);
    if (!body) return error_response(body.error());
    std::string token = string_field(*body, "token_hash");
    // token_hash takes precedence, and token is read only when it is missing, empty or not a
    // string.
    if (token.empty()) token = string_field(*body, "token");
    auto v = app.auth.verify(string_field(*body, "type"), token);
    if (!v) return error_response(v.error());
    return http::Response::json(200, v->session);
  }

  if (path == "user" && (m == "GET" || m == "PUT")) {
    if (auto denied = needs_user()) return *denied;
    if (m == "GET") {
      auto u = app.auth.user(*caller);
      if (!u) return error_response(u.error());
      return http::Response::json(200, *u);
    }
    auto body = json_body(req);
    if (!body) return error_response(body.error());
    // The redirect address comes from the query string, while the changes come from the body.
    auto u = app.auth.update_user(*caller, *body, param(*query, "redirect_to"));
    if (!u) return error_response(u.error());
    return http::Response::json(200, *u);
  }

  if (path == "logout" && m == "POST") {
    if (auto denied = needs_user()) return *denied;
    std::string scope = param(*query, "scope");
    // Without a scope parameter the logout is global.
    auto r = app.auth.logout(*caller, scope.empty() ? "global" : scope);
    if (!r) return error_response(r.error());
    http::Response res;
    res.status = 204;
    return res;
  }

  // A known path that got this far was called with the wrong method, such as DELETE on "user", and
  // gets 405 instead of 404. "health" is not listed because it answers wrong methods itself.
  static const char* known[] = {"signup", "token", "recover", "verify", "user", "logout", "settings"};
  for (const char* k : known)
    if (path == k) return error_response({405, "method_not_allowed", "Method not allowed"});
  return error_response({404, "not_found", "Not found"});
}

}  // namespace kelvoria::gateway::auth
