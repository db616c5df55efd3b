/*
 * Checks the SQL text and parameters built for table reads and function calls. Read tests send
 * query parameters through parse_read_query and then build_read, against a small fixed table
 * description. Call tests first match a function by its argument names with resolve_function, then
 * separately inspect what build_call writes. Most checks look for fragments of the SQL, so
 * unrelated parts of the statement can change without breaking them.
 */
#include <gtest/gtest.h>

#include "rest/query_parser.hpp"
#include "rest/sql_builder.hpp"

using namespace kelvoria::gateway;

using namespace kelvoria::gateway::rest;

namespace {
// The last column has a double quote in its name, so quoting is tested on a real column too.
TableInfo items() { return {"items", {{"id", "uuid"}, {"title", "text"}, {"type", "text"}, {"weird \"name", "text"}}}; }

// Runs the parser and the builder as a request would. A failed build returns an empty string, and
// the parameters are copied to out when it is given.
std::string sql_for(const http::QueryParams& params, pg::Params* out = nullptr) {
  auto q = parse_read_query(params);
  EXPECT_TRUE(q.ok());
  // Both flags are off here; CountAndPaging turns both on.
  auto b = build_read(items(), *q, false, false);
  EXPECT_TRUE(b.ok());
  if (!b.ok()) return {};
  if (out) *out = b->params;
  return b->sql;
}
}  // namespace

TEST(BuildRead, ValuesTravelAsParametersOnly) {
  pg::Params params;
  std::string hostile = "x'; drop table items; --";
  auto sql = sql_for({{"title", "eq." + hostile}, {"id", "in.(" + hostile + ",b)"}}, &params);
  EXPECT_EQ(sql.find("drop table"), std::string::npos);
  // Three values but two parameters: the whole "in" list travels as one.
  ASSERT_EQ(params.size(), 2u);
  EXPECT_EQ(*params[0], hostile);
  // The list is a PostgreSQL array literal with each element in double quotes, so a comma or brace
  // in a value cannot split it.
  EXPECT_EQ(*params[1], "{\"x'; drop table items; --\",\"b\"}");
}

TEST(BuildRead, IdentifiersComeFromTheCatalogueQuoted) {
  // "name:title" selects title under the alias name. The request escapes a quote inside a quoted
  // name with a backslash, while SQL doubles it, so the name has to be decoded and quoted again.
  auto sql = sql_for({{"select", "id,name:title,\"weird \\\"name\""}, {"order", "title.desc.nullslast"}});
  EXPECT_NE(sql.find("_t.\"id\""), std::string::npos);
  EXPECT_NE(sql.find("_t.\"title\" as \"name\""), std::string::npos);
  EXPECT_NE(sql.find("_t.\"weird \"\"name\""), std::string::npos);
  EXPECT_NE(sql.find("order by \"title\" desc nulls last"), std::string::npos);
  EXPECT_NE(sql.find("from public.\"items\" _t"), std::string::npos);
}

TEST(BuildRead, UnknownColumnsAreRefusedWhereverTheyAppear) {
  // The unknown name appears in the select list, as a filter, in the ordering and nested in an
  // "or" group beside a valid column, so each of those paths needs its own lookup.
  const http::QueryParams cases[] = {
      {{"select", "id,secret"}},
      {{"secret", "eq.1"}},
      {{"order", "secret.asc"}},
      {{"or", "(id.eq.1,secret.eq.2)"}},
      {{"select", "\"id\"\"; drop table x; --\""}},
      {{"id;drop table items", "eq.1"}},
  };
  for (const auto& p : cases) {
    auto q = parse_read_query(p);
    if (!q.ok()) continue;  // refused even earlier: fine
    auto b = build_read(items(), *q, false, false);
    ASSERT_FALSE(b.ok()) << p[0].first << "=" << p[0].second;
    // 42703 is PostgreSQL's code for an undefined column, so clients see the same code as from the
    // database.
    EXPECT_EQ(b.error().code, "42703");
    EXPECT_EQ(b.error().status, 400);
  }
}

TEST(BuildRead, AliasCannotBreakOutOfItsQuotes) {
  auto sql = sql_for({{"select", "\"x\\\"from pg_authid--\":title"}});
  // The quote inside the alias is doubled, which keeps the rest of the text within the identifier.
  EXPECT_NE(sql.find("as \"x\"\"from pg_authid--\""), std::string::npos);
}

TEST(BuildRead, CountAndPaging) {
  auto q = parse_read_query({{"limit", "5"}, {"offset", "10"}});
  ASSERT_TRUE(q.ok());
  auto b = build_read(items(), *q, true, true);
  ASSERT_TRUE(b.ok());
  EXPECT_NE(b->sql.find("limit $1::bigint offset $2::bigint"), std::string::npos);
  // The subquery closes right after the table, with no limit inside, so it counts all matching
  // rows and not just the page of 5.
  EXPECT_NE(b->sql.find("(select count(*) from public.\"items\" _t)"), std::string::npos);
  EXPECT_NE(b->sql.find("json_strip_nulls"), std::string::npos);
}

TEST(ResolveFunction, MatchesByArgumentNames) {
  // The number after the arguments says how many trailing ones have defaults. With 1,
  // list_my_notes can go without p_host but not without p_show_all.
  std::vector<FunctionInfo> fns = {
      {"set_pref", {{"p_key", "text"}, {"p_value", "jsonb"}}, 0, ReturnKind::none, true},
      {"list_my_notes", {{"p_show_all", "boolean"}, {"p_host", "uuid"}}, 1, ReturnKind::set_of_composite, false},
      {"twin", {{"p_a", "integer"}}, 0, ReturnKind::scalar, true},
      {"twin", {{"p_a", "text"}}, 0, ReturnKind::scalar, true},
      {"nothing", {}, 0, ReturnKind::scalar, true},
  };
  struct Case {
    const char* name;
    std::set<std::string> keys;
    // The two "twin" functions differ only in argument type, which names cannot tell apart, so the
    // call is ambiguous and gives 300 instead of a silent choice.
    int status;  // 0: found
  } cases[] = {
      {"set_pref", {"p_key", "p_value"}, 0},
      {"set_pref", {"p_key"}, 404},                    // required argument missing
      {"set_pref", {"p_key", "p_value", "p_x"}, 404},  // unknown argument
      {"list_my_notes", {"p_show_all"}, 0},            // default left out
      {"list_my_notes", {"p_show_all", "p_host"}, 0},
      {"list_my_notes", {"p_host"}, 404},
      {"twin", {"p_a"}, 300},
      {"nothing", {}, 0},
      {"missing", {}, 404},
  };
  for (const auto& c : cases) {
    auto r = resolve_function(fns, c.name, c.keys);
    if (c.status == 0) {
      ASSERT_TRUE(r.ok()) << c.name;
      EXPECT_EQ((*r)->name, c.name);
    } else {
      ASSERT_FALSE(r.ok()) << c.name;
      EXPECT_EQ(r.error().status, c.status) << c.name;
    }
  }
  auto r = resolve_function(fns, "set_pref", {"p_key"});
  EXPECT_EQ(r.error().code, "PGRST202");
}

TEST(BuildCall, OnlyGivenArgumentsAreNamedAndValuesStayInTheJson) {
  FunctionInfo fn{
      "list_my_notes", {{"p_show_all", "boolean"}, {"p_host", "uuid"}}, 1, ReturnKind::set_of_composite, false};
  auto q = build_call(fn, {"p_show_all"}, R"({"p_show_all":true})", false);
  EXPECT_NE(q.sql.find("public.\"list_my_notes\"(\"p_show_all\" => _a.\"p_show_all\")"), std::string::npos);
  // An omitted argument must not be named at all: passing null for it would override the
  // function's default.
  EXPECT_EQ(q.sql.find("p_host"), std::string::npos);
  // The record's column list gives each argument its declared type, so PostgreSQL converts the
  // values from the one JSON parameter.
  EXPECT_NE(q.sql.find("jsonb_to_record($1::jsonb) as _a(\"p_show_all\" boolean)"), std::string::npos);
  ASSERT_EQ(q.params.size(), 1u);
  EXPECT_EQ(*q.params[0], R"({"p_show_all":true})");

  FunctionInfo none{"my_status", {}, 0, ReturnKind::set_of_composite, false};
  auto q2 = build_call(none, {}, "{}", false);
  // With no arguments there is nothing to read from the JSON, so "{}" is not sent as a parameter.
  EXPECT_TRUE(q2.params.empty());
  EXPECT_NE(q2.sql.find("from public.\"my_status\"() _r"), std::string::npos);
}
