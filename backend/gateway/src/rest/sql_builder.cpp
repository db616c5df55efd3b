/*
 * Writes statements that return one row holding finished JSON text and a row count. build_read
 * checks the selected, filtered and ordered columns against the table and collects values in a
 * Builder, whose placeholder numbers follow the order of its params. For a call, resolve_function
 * picks the overload from the argument names, and build_call must then get those same names.
 * Unknown columns and unmatched calls come back as RestError before any SQL is run.
 */
#include "rest/sql_builder.hpp"

#include "util/strings.hpp"

namespace kelvoria::gateway::rest {

// The match is exact, including case. The pointer leads into columns and is good only while the
// table is alive and unchanged.
const Column* TableInfo::find(std::string_view column) const {
  for (const auto& c : columns)
    if (c.name == column) return &c;
  return nullptr;
}

// Quoting each item keeps commas, braces, empty strings and the word NULL as plain text. An empty
// list gives {}, which "= any" matches with nothing.
std::string array_literal(const std::vector<std::string>& items) {
  std::string out = "{";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out.push_back(',');
    out.push_back('"');
    for (char c : items[i]) {
      if (c == '"' || c == '\\') out.push_back('\\');
      out.push_back(c);
    }
    out.push_back('"');
  }
  out.push_back('}');
  return out;
}

namespace {

// 42703 is Postgres's own code for an undefined column, so clients see the code the database would
// have used.
RestError unknown_column(const TableInfo& t, const std::string& column) {
  RestError e;
  e.status = 400;
  e.code = "42703";
  e.message = "column " + t.name + "." + column + " does not exist";
  return e;
}

struct Builder {
  const TableInfo& table;
  pg::Params params;

  // The value is appended before the size is read, so the first one becomes $1.
  std::string param(std::string value) {
    params.emplace_back(std::move(value));
    return "$" + std::to_string(params.size());
  }

  // Recurses through groups and puts brackets around each part, so nesting never depends on
  // operator precedence. An any_of group of age > 5 and name = x becomes (("age" > $1) or ("name"
  // = $2)).
  Result<std::string, RestError> condition(const FilterNode& n) {
    std::string sql;
    if (n.kind != FilterNode::Kind::condition) {
      const char* joiner = n.kind == FilterNode::Kind::any_of ? " or " : " and ";
      sql = "(";
      for (size_t i = 0; i < n.children.size(); ++i) {
        auto part = condition(n.children[i]);
        if (!part) return part;
        if (i) sql += joiner;
        sql += *part;
      }
      sql += ")";
    } else {
      if (!table.find(n.column)) return fail(unknown_column(table, n.column));
      std::string col = quote_ident(n.column);
      switch (n.op) {
        case Op::eq: sql = col + " = " + param(n.value); break;
        case Op::neq: sql = col + " <> " + param(n.value); break;
        case Op::gt: sql = col + " > " + param(n.value); break;
        case Op::gte: sql = col + " >= " + param(n.value); break;
        case Op::lt: sql = col + " < " + param(n.value); break;
        case Op::lte: sql = col + " <= " + param(n.value); break;
        case Op::like: sql = col + " like " + param(n.value); break;
        case Op::ilike: sql = col + " ilike " + param(n.value); break;
        // The whole list is one array parameter, so the SQL text does not grow with the number of
        // items.
        case Op::in: sql = col + " = any(" + param(array_literal(n.list)) + ")"; break;
        // SQL takes only a keyword after "is", so the word is written out instead of bound.
        case Op::is:
          // The value is one of four keywords, checked by the parser.
          if (n.value == "null") sql = col + " is null";
          else if (n.value == "true") sql = col + " is true";
          else if (n.value == "false") sql = col + " is false";
          else sql = col + " is unknown";
          break;
      }
      sql = "(" + sql + ")";
    }
    // Negation keeps SQL's null logic: a row whose column is null passes neither "= $1" nor its
    // negation.
    if (n.negated) sql = "(not " + sql + ")";
    return sql;
  }
};

}  // namespace

// The inner select filters, orders and pages; the outer one folds that page into a JSON array and
// counts it.
Result<BuiltQuery, RestError> build_read(const TableInfo& table, const ReadQuery& query, bool count_exact,
                                         bool strip_nulls) {
  Builder b{table, {}};
  std::string columns;
  if (query.select.empty()) {
    columns = "*";
  } else {
    for (const auto& item : query.select) {
      if (!columns.empty()) columns += ", ";
      if (item.column == "*") {
        columns += "_t.*";
        continue;
      }
      if (!table.find(item.column)) return fail(unknown_column(table, item.column));
      columns += "_t." + quote_ident(item.column);
      // json_agg names the fields after the subquery's columns, so the alias becomes the JSON key.
      // It is the caller's own text, not a catalogue name, and quote_ident keeps it a single
      // identifier.
      if (!item.alias.empty()) columns += " as " + quote_ident(item.alias);
    }
  }

  std::string where;
  for (const auto& f : query.filters) {
    auto c = b.condition(f);
    if (!c) return fail(c.error());
    where += where.empty() ? " where " : " and ";
    where += *c;
  }

  std::string order;
  for (const auto& o : query.order) {
    if (!table.find(o.column)) return fail(unknown_column(table, o.column));
    order += order.empty() ? " order by " : ", ";
    order += quote_ident(o.column) + (o.descending ? " desc" : " asc");
    // When left unset, the Postgres default holds: nulls last for ascending, first for descending.
    if (o.nulls_first) order += *o.nulls_first ? " nulls first" : " nulls last";
  }

  std::string page;
  // Added after the filters, so the numbers continue: with two filter values the limit is $3 and
  // the offset $4.
  if (query.limit) page += " limit " + b.param(std::to_string(*query.limit)) + "::bigint";
  if (query.offset) page += " offset " + b.param(std::to_string(*query.offset)) + "::bigint";

  std::string from = "public." + quote_ident(table.name) + " _t";
  // json_agg over no rows is null, so coalesce supplies the empty array.
  std::string agg = "coalesce(json_agg(_r), '[]')";
  if (strip_nulls) agg = "json_strip_nulls(" + agg + ")";
  BuiltQuery q;
  q.sql = "select " + agg + "::text, count(*) ";
  // The total repeats the filter text without the page. Its placeholders point to the same
  // parameters, so nothing is bound twice.
  q.sql += count_exact ? ", (select count(*) from " + from + where + ")" : std::string(", null::bigint");
  q.sql += " from (select " + columns + " from " + from + where + order + page + ") _r";
  q.params = std::move(b.params);
  return q;
}

Result<const FunctionInfo*, RestError> resolve_function(const std::vector<FunctionInfo>& overloads,
                                                        const std::string& name, const std::set<std::string>& keys) {
  std::vector<const FunctionInfo*> matches;
  for (const auto& fn : overloads) {
    if (fn.name != name) continue;
    size_t matched = 0;
    bool ok = true;
    // Only trailing arguments may be left out. For (a, b, c) with one default, {a, b} passes
    // because index 2 is not below 3 - 1, while {a, c} fails at b.
    for (size_t i = 0; i < fn.args.size(); ++i) {
      bool given = keys.count(fn.args[i].name) > 0;
      if (given) {
        ++matched;
      } else if (static_cast<int>(i) < static_cast<int>(fn.args.size()) - fn.defaults) {
        ok = false;  // a required argument is missing
        break;
      }
    }
    // The count turns down overloads that lack a given name: {a, b, x} matches two arguments but
    // has three keys.
    if (ok && matched == keys.size()) matches.push_back(&fn);
  }
  if (matches.size() == 1) return matches.front();
  std::string list;
  for (const auto& k : keys) list += (list.empty() ? "" : ", ") + k;
  RestError e;
  if (matches.empty()) {
    e.status = 404;
    e.code = "PGRST202";
    e.message = "Could not find the function public." + name + "(" + list + ") in the schema cache";
    e.details = "Searched for the function public." + name +
                (keys.empty() ? std::string(" without parameters") : " with parameters " + list) +
                ", but no matches were found in the schema cache.";
  } else {
    // Defaults can cause this: f(a) and f(a, b) with a default for b both accept {a}.
    e.status = 300;
    e.code = "PGRST203";
    e.message = "Could not choose the best candidate function between several overloads of public." + name;
  }
  return fail(std::move(e));
}

// The arguments are unpacked into a record _a and passed by name. For add(a, b) the call reads
// public."add"("a" => _a."a", "b" => _a."b").
BuiltQuery build_call(const FunctionInfo& fn, const std::set<std::string>& keys, std::string args_json,
                      bool strip_nulls) {
  BuiltQuery q;
  std::string call = "public." + quote_ident(fn.name) + "(";
  std::string record;
  bool first = true;
  for (const auto& a : fn.args) {
    if (!keys.count(a.name)) continue;  // left out: the default applies
    if (!first) {
      call += ", ";
      record += ", ";
    }
    first = false;
    call += quote_ident(a.name) + " => _a." + quote_ident(a.name);
    record += quote_ident(a.name) + " " + a.type;
  }
  call += ")";
  std::string from;
  // Without arguments there is no $1 in the text, so none is bound; Postgres rejects a surplus
  // parameter.
  if (!record.empty()) {
    // The server turns each JSON value into the argument's type, as the
    // catalogue gives it.
    from = " from jsonb_to_record($1::jsonb) as _a(" + record + ")";
    q.params.emplace_back(std::move(args_json));
  }
  auto wrap = [&](std::string expr) { return strip_nulls ? "json_strip_nulls(" + expr + ")" : expr; };
  switch (fn.returns) {
    case ReturnKind::none:
      // The value is discarded; selecting it makes sure the call runs.
      q.sql = "select (" + call + ")::text, 1" + from;
      break;
    // to_json of a SQL null is itself null, so coalesce turns it into the JSON text null.
    case ReturnKind::scalar: q.sql = "select coalesce(to_json(" + call + ")::text, 'null'), 1" + from; break;
    case ReturnKind::composite:
      // In the from clause _r stands for the whole result row. With arguments the join must be
      // lateral, so that the call can refer to _a on its left.
      q.sql = "select " + wrap("to_json(_r)") + "::text, 1" +
              (from.empty() ? " from " : from + " cross join lateral ") + call + " _r";
      break;
    case ReturnKind::set_of_scalar:
      // Naming the one output column v lets json_agg collect bare values: [1,2] and not
      // [{"v":1},{"v":2}].
      q.sql = "select coalesce(json_agg(_r.v), '[]')::text, count(*)" +
              (from.empty() ? " from " : from + " cross join lateral ") + call + " _r(v)";
      break;
    case ReturnKind::set_of_composite:
      q.sql = "select " + wrap("coalesce(json_agg(_r), '[]')") + "::text, count(*)" +
              (from.empty() ? " from " : from + " cross join lateral ") + call + " _r";
      break;
  }
  return q;
}

}  // namespace kelvoria::gateway::rest
