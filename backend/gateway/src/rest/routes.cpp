/*
 * Answers a REST request by turning it into one SQL statement and sending back the JSON text the
 * database built. handle settles the schema headers and the answer shape first, then passes "rpc/"
 * paths to call_function and other paths to read_table. Both look the name up in app.schema, let
 * the SQL builder write the statement, and send it through run with the caller's role and claims
 * as context. The reply is a single row: JSON text, a row count and, for reads, a total. Failures
 * travel as RestError values and turn into responses in these three functions.
 */
#include "rest/routes.hpp"

#include <set>

#include "http/query.hpp"
#include "pg/request_tx.hpp"
#include "rest/errors.hpp"
#include "rest/query_parser.hpp"
#include "util/strings.hpp"

namespace kelvoria::gateway::rest {

namespace {

using nlohmann::json;

// Inclusive: a body nested 128 deep is still parsed, one nested 129 deep gets a 400.
constexpr int kMaxJsonDepth = 128;

struct Shape {
  bool single = false;
  bool strip_nulls = false;
};

RestError make(int status, std::string code, std::string message, std::optional<std::string> details = {}) {
  RestError e;
  e.status = status;
  e.code = std::move(code);
  e.message = std::move(message);
  e.details = std::move(details);
  return e;
}

// Accept header: JSON array (default), one object, either with stripped nulls.
Result<Shape, RestError> shape_from(const http::Request& req) {
  Shape s;
  const std::string* accept = req.header("accept");
  // A missing or blank header accepts the defaults: an array with its nulls kept.
  if (!accept || trim(*accept).empty()) return s;
  bool any_ok = false;
  for (const auto& part : split(*accept, ',')) {
    auto params = split(part, ';');
    std::string type = to_lower(trim(params[0]));
    bool strip = false;
    for (size_t i = 1; i < params.size(); ++i)
      if (to_lower(trim(params[i])) == "nulls=stripped") strip = true;
    // An object type wins wherever it stands in the list and brings its own strip flag:
    // "application/json, application/vnd.pgrst.object+json" first sets any_ok, then returns with
    // single set.
    if (type == "application/vnd.pgrst.object+json" || type == "application/vnd.pgrst.object") {
      s.single = true;
      s.strip_nulls = strip;
      return s;
    }
    if (type == "application/json" || type == "application/vnd.pgrst.array+json" || type == "*/*" ||
        type == "application/*") {
      // The first accepted array type decides about nulls, so "application/json,
      // application/json;nulls=stripped" keeps them.
      if (!any_ok) s.strip_nulls = strip;
      any_ok = true;
    }
  }
  if (!any_ok) return fail(make(406, "PGRST107", "None of these media types are available: " + *accept));
  return s;
}

// Without this preference build_read selects a null total, which read_table reports as "*".
bool count_exact(const http::Request& req) {
  const std::string* prefer = req.header("prefer");
  if (!prefer) return false;
  for (const auto& p : split(*prefer, ','))
    if (trim(p) == "count=exact") return true;
  return false;
}

// Both headers are checked whatever the method; an absent one passes. The result is either true or
// the 406.
Result<bool, RestError> check_profile(const http::Request& req) {
  for (const char* h : {"accept-profile", "content-profile"}) {
    const std::string* v = req.header(h);
    if (v && trim(*v) != "public")
      return fail(make(406, "PGRST106", "The schema must be one of the following: public", "Invalid schema: " + *v));
  }
  return true;
}

http::Response json_answer(int status, std::string body, bool single) {
  auto r = http::Response::raw_json(status, std::move(body));
  if (single) r.set("Content-Type", "application/vnd.pgrst.object+json; charset=utf-8");
  return r;
}

// One element out of a JSON array text, or the 406 the client library expects.
Result<std::string, RestError> single_of(const std::string& array_text, long long rows) {
  // The count comes from the statement itself, so the array text need not be parsed to learn how
  // many elements it holds.
  if (rows != 1)
    return fail(make(406, "PGRST116", "JSON object requested, multiple (or no) rows returned",
                     "The result contains " + std::to_string(rows) + " rows"));
  // With exactly one element the outer brackets are the first '[' and the last ']', even if the
  // element contains arrays: [{"a":[1]}] yields {"a":[1]}.
  size_t open = array_text.find('[');
  size_t close = array_text.rfind(']');
  if (open == std::string::npos || close == std::string::npos || close <= open)
    return fail(make(500, "PGRST000", "unexpected result shape"));
  return array_text.substr(open + 1, close - open - 1);
}

pg::RequestContext context_for(const auth::Caller& caller, const http::Request& req) {
  return {auth::role_name(caller.role), std::string(caller.claims_text()), caller.sub, req.method, req.path,
          req.method == "GET"};
}

// The lease lives only inside this function, so the response is put together after it has ended.
Result<pg::PgResult, RestError> run(AppContext& app, const auth::Caller& caller, const http::Request& req,
                                    const std::string& sql, const pg::Params& params, bool keep_prepared) {
  auto lease = app.pool.acquire(std::chrono::seconds(15));
  if (!lease) return fail(from_pg(lease.error(), caller.role == auth::Role::anon));
  auto r = pg::run_in_request_tx(**lease, context_for(caller, req), sql, params, {keep_prepared, app.schema.version()});
  if (!r) return fail(from_pg(r.error(), caller.role == auth::Role::anon));
  // build_read and build_call fold sets into one JSON array, so one row is the rule. Callers read
  // row 0 without checking because of this test.
  if (r->rows() != 1) return fail(make(500, "PGRST000", "unexpected result shape"));
  return std::move(*r);
}

// The argument names pick the overload, the overload decides whether GET is allowed, and only then
// is SQL written. An empty POST body counts as a call without arguments.
http::Response call_function(AppContext& app, const http::Request& req, const std::string& name,
                             const auth::Caller& caller, const Shape& shape) {
  json args = json::object();
  if (req.method == "POST") {
    if (!trim(req.body).empty()) {
      if (json_depth(req.body) > kMaxJsonDepth)
        return to_response(make(400, "PGRST102", "Empty or invalid json", "JSON nested too deeply"));
      // With exceptions turned off, bad JSON comes back as a discarded value instead of a throw.
      args = json::parse(req.body, nullptr, false);
      if (args.is_discarded()) return to_response(make(400, "PGRST102", "Empty or invalid json"));
      if (!args.is_object())
        return to_response(make(400, "PGRST102", "Empty or invalid json", "Expected a JSON object of named arguments"));
    }
  } else {
    auto q = http::parse_query(req.query);
    if (!q) return to_response(make(400, "PGRST100", "Malformed query string"));
    // Query values stay JSON strings: n=5 becomes {"n":"5"}, and jsonb_to_record later converts
    // the text to the argument's declared type. A repeated name keeps its last value.
    for (const auto& [k, v] : *q) args[k] = v;
  }
  std::set<std::string> keys;
  for (const auto& [k, v] : args.items()) keys.insert(k);

  // This is a copy, so a reload elsewhere cannot disturb it. It must outlive f, because
  // resolve_function returns a pointer to one of its elements.
  auto overloads = app.schema.functions(name);
  auto fn = resolve_function(overloads, name, keys);
  // A 404 may only mean that the cache is behind the database, so one reload and a second try
  // follow. After overloads is replaced the old pointer is dead and fn has to be resolved again.
  // An ambiguous match is not retried.
  if (!fn && fn.error().status == 404 && app.schema.refresh()) {
    overloads = app.schema.functions(name);
    fn = resolve_function(overloads, name, keys);
  }
  if (!fn) return to_response(fn.error());
  const FunctionInfo& f = **fn;
  // Checked after the overload is known, since functions sharing a name can differ in volatility.
  if (req.method == "GET" && f.is_volatile)
    return to_response(make(405, "PGRST101", "Cannot call a volatile function with GET; use POST"));

  // A POST body is already the JSON object the server reads; sending it as
  // it came spares writing it out again (and keeps numbers as written).
  bool body_is_args = req.method == "POST" && !trim(req.body).empty();
  auto q = build_call(f, keys, body_is_args ? req.body : args.dump(), shape.strip_nulls);
  // A call's text depends only on the function and the argument names, so
  // it repeats and is worth keeping prepared.
  auto r = run(app, caller, req, q.sql, q.params, true);
  if (!r) return to_response(r.error());
  if (f.returns == ReturnKind::none) return json_answer(200, "null", false);
  std::string body(r->get(0, 0));
  bool is_set = f.returns == ReturnKind::set_of_scalar || f.returns == ReturnKind::set_of_composite;
  // Only sets arrive as an array that must be opened. A scalar or composite is already one value,
  // so a single shape changes just its content type.
  if (shape.single && is_set) {
    auto one = single_of(body, parse_int(r->get(0, 1)).value_or(0));
    if (!one) return to_response(one.error());
    return json_answer(200, std::move(*one), true);
  }
  return json_answer(200, std::move(body), shape.single);
}

http::Response read_table(AppContext& app, const http::Request& req, const std::string& name,
                          const auth::Caller& caller, const Shape& shape) {
  // table() reloads the cache by itself on a miss, so no retry is needed here, unlike in
  // call_function.
  auto table = app.schema.table(name);
  if (!table)
    return to_response(make(404, "PGRST205", "Could not find the table 'public." + name + "' in the schema cache"));
  auto params = http::parse_query(req.query);
  if (!params) return to_response(make(400, "PGRST100", "Malformed query string"));
  auto query = parse_read_query(*params);
  if (!query) return to_response(make(400, "PGRST100", query.error().message, query.error().details));
  bool exact = count_exact(req);
  auto built = build_read(*table, *query, exact, shape.strip_nulls);
  if (!built) return to_response(built.error());
  // Reads vary with every filter; planning them for their values is better.
  auto r = run(app, caller, req, built->sql, built->params, false);
  if (!r) return to_response(r.error());

  // This counts the rows of the page; the total in column 2 ignores limit and offset.
  long long rows = parse_int(r->get(0, 1)).value_or(0);
  long long offset = query->offset.value_or(0);
  std::string total = r->is_null(0, 2) ? "*" : std::string(r->get(0, 2));
  std::string range =
      rows > 0 ? std::to_string(offset) + "-" + std::to_string(offset + rows - 1) + "/" + total : "*/" + total;
  std::string body(r->get(0, 0));
  http::Response res;
  if (shape.single) {
    auto one = single_of(body, rows);
    if (!one) return to_response(one.error());
    res = json_answer(200, std::move(*one), true);
  } else {
    res = json_answer(200, std::move(body), false);
  }
  res.set("Content-Range", range);
  return res;
}

}  // namespace

// Counts open brackets without validating the text: {"a":[1]} gives 2, a bare number 0, and an
// unclosed "[[" gives 2.
int json_depth(std::string_view text) {
  int depth = 0, max_depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      // Skips the escaped character, so that \" does not end the string and expose brackets inside
      // it to the count.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') in_string = true;
    else if (c == '[' || c == '{') max_depth = std::max(max_depth, ++depth);
    else if (c == ']' || c == '}') --depth;
  }
  return max_depth;
}

http::Response handle(AppContext& app, const http::Request& req, std::string_view path, const auth::Caller& caller) {
  auto profile = check_profile(req);
  if (!profile) return to_response(profile.error());
  // Settled before any lookup, so an unacceptable Accept header gets its 406 without a database
  // call.
  auto shape = shape_from(req);
  if (!shape) return to_response(shape.error());

  if (starts_with(path, "rpc/")) {
    // Decoding comes before the slash test, so a name containing %2F is refused as well.
    auto name = url_decode(path.substr(4), false);
    if (!name || name->empty() || name->find('/') != std::string::npos)
      return to_response(make(404, "PGRST202", "Could not find the function in the schema cache"));
    if (req.method != "POST" && req.method != "GET")
      return to_response(make(405, "PGRST101", "Only GET and POST are allowed for functions"));
    return call_function(app, req, *name, caller, *shape);
  }
  auto name = url_decode(path, false);
  if (!name || name->empty() || name->find('/') != std::string::npos)
    return to_response(make(404, "PGRST205", "Could not find the table in the schema cache"));
  if (req.method != "GET")
    return to_response(
        make(405, "PGRST117",
             "Unsupported HTTP method: " + req.method + " (tables are read-only here; writes go through functions)"));
  return read_table(app, req, *name, caller, *shape);
}

}  // namespace kelvoria::gateway::rest
