/*
 * Parses the query parameters of a read request into a ReadQuery. parse_read_query looks at each
 * key and hands the value to the parser for select, order, logic trees or single filters; the
 * first error ends the parse. Lists are cut by split_top_level, which leaves quotes and escapes in
 * the pieces so that a nested list can be cut again, and unquote removes them at the end. Logic
 * trees recurse through parse_logic_at, and their leaves go through the same parse_filter_impl as
 * plain filters.
 */
#include "rest/query_parser.hpp"

#include "util/strings.hpp"

namespace kelvoria::gateway::rest {

namespace {

// parse_logic starts at depth 1, so ten nested groups pass and the eleventh is refused. This
// bounds the recursion that a request can cause.
constexpr int kMaxLogicDepth = 10;

ParseError err(std::string message, std::string details = {}) { return {std::move(message), std::move(details)}; }

// Splits at `sep` outside parentheses and double quotes; nullopt when the
// brackets or quotes do not balance.
std::optional<std::vector<std::string>> split_top_level(std::string_view s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  int depth = 0;
  bool quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quoted) {
      // Quotes and backslashes are copied along, and an escaped character is taken together with
      // its backslash, so \" does not end the quoted stretch.
      cur.push_back(c);
      if (c == '\\' && i + 1 < s.size()) {
        cur.push_back(s[++i]);
      } else if (c == '"') {
        quoted = false;
      }
      continue;
    }
    if (c == '"') {
      quoted = true;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth < 0) return std::nullopt;
    } else if (c == sep && depth == 0) {
      out.push_back(std::move(cur));
      // A moved-from string has an unspecified value; clear makes it empty for the next piece.
      cur.clear();
      continue;
    }
    cur.push_back(c);
  }
  if (depth != 0 || quoted) return std::nullopt;
  // There is at least one piece: empty text gives one empty string, and "a," gives "a" and "".
  out.push_back(std::move(cur));
  return out;
}

// "\"a\\\"b\"" -> a"b; text without surrounding quotes stays as it is.
std::string unquote(std::string_view s) {
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return std::string(s);
  std::string out;
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    if (s[i] == '\\' && i + 2 < s.size()) ++i;
    out.push_back(s[i]);
  }
  return out;
}

// Looser than an SQL identifier: spaces, dots and non-ASCII letters pass, while control
// characters, parentheses and commas do not. The loop reads unsigned char because bytes from 0x80
// up could be negative as char and would then fail the test against 0x20.
bool plain_name(std::string_view s) {
  if (s.empty() || s.size() > 63 || !valid_utf8(s)) return false;
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f || c == '(' || c == ')' || c == ',') return false;
  return true;
}

// Matching is exact and case-sensitive, so "EQ" yields nullopt.
std::optional<Op> op_from(std::string_view s) {
  if (s == "eq") return Op::eq;
  if (s == "neq") return Op::neq;
  if (s == "gt") return Op::gt;
  if (s == "gte") return Op::gte;
  if (s == "lt") return Op::lt;
  if (s == "lte") return Op::lte;
  if (s == "like") return Op::like;
  if (s == "ilike") return Op::ilike;
  if (s == "is") return Op::is;
  if (s == "in") return Op::in;
  return std::nullopt;
}

Result<FilterNode, ParseError> parse_logic_at(bool any_of, bool negated, std::string_view text, int depth,
                                              bool quoted_values);

// quoted_values says whether quotes around a scalar value are syntax. Inside a logic tree they
// protect commas and are stripped; in a parameter of its own they belong to the value, so eq."a"
// compares with the quotes included. Items of an in list are unquoted in both cases.
Result<FilterNode, ParseError> parse_filter_impl(std::string column, std::string_view text, bool quoted_values) {
  if (!plain_name(column))
    return fail(err("failed to parse filter (" + std::string(text) + ")", "invalid column name"));
  FilterNode node;
  node.column = std::move(column);
  // One prefix is removed: not.in.(1,2) becomes a negated in, while not.not.eq.1 fails because
  // "not" is no operator.
  if (starts_with(text, "not.")) {
    node.negated = true;
    text.remove_prefix(4);
  }
  // The first dot ends the operator, so eq.1.5 keeps 1.5 as its value.
  size_t dot = text.find('.');
  if (dot == std::string_view::npos)
    return fail(err("failed to parse filter (" + std::string(text) + ")", "expected operator.value"));
  auto op = op_from(text.substr(0, dot));
  if (!op)
    return fail(err("failed to parse filter (" + std::string(text) + ")",
                    "unknown or unsupported operator " + std::string(text.substr(0, dot))));
  node.op = *op;
  std::string_view value = text.substr(dot + 1);
  switch (*op) {
    case Op::is: {
      // Lower-cased before the comparison, so is.NULL is accepted and stored as null.
      std::string v = to_lower(value);
      if (v != "null" && v != "true" && v != "false" && v != "unknown")
        return fail(err("failed to parse filter (" + std::string(text) + ")", "is accepts null, true, false, unknown"));
      node.value = v;
      break;
    }
    case Op::in: {
      if (value.size() < 2 || value.front() != '(' || value.back() != ')')
        return fail(err("failed to parse filter (" + std::string(text) + ")", "in expects a list in parentheses"));
      std::string_view inner = value.substr(1, value.size() - 2);
      // in.() leaves the list empty; split_top_level would return one empty string for it, which
      // is a different condition.
      if (!inner.empty()) {
        auto items = split_top_level(inner, ',');
        if (!items) return fail(err("failed to parse filter (" + std::string(text) + ")", "unbalanced list"));
        for (auto& item : *items) node.list.push_back(unquote(item));
      }
      break;
    }
    case Op::like:
    case Op::ilike: {
      std::string v = quoted_values ? unquote(value) : std::string(value);
      // A star stands for the SQL wildcard %. The replacement runs after unquoting, so stars
      // inside quotes are turned as well.
      for (auto& c : v)
        if (c == '*') c = '%';
      node.value = std::move(v);
      break;
    }
    default: node.value = quoted_values ? unquote(value) : std::string(value);
  }
  return node;
}

// Takes the group with its parentheses but without the and/or in front, which the caller has
// already read into any_of. For (a.eq.1,or(b.gt.2,c.is.null)) the result is a node with two
// children: the condition on a, and an any_of node holding the other two.
Result<FilterNode, ParseError> parse_logic_at(bool any_of, bool negated, std::string_view text, int depth, bool) {
  if (depth > kMaxLogicDepth) return fail(err("failed to parse logic tree", "nested too deeply"));
  if (text.size() < 2 || text.front() != '(' || text.back() != ')')
    return fail(err("failed to parse logic tree (" + std::string(text) + ")", "expected a list in parentheses"));
  auto items = split_top_level(text.substr(1, text.size() - 2), ',');
  if (!items) return fail(err("failed to parse logic tree (" + std::string(text) + ")", "unbalanced parentheses"));
  FilterNode node;
  node.kind = any_of ? FilterNode::Kind::any_of : FilterNode::Kind::all_of;
  node.negated = negated;
  for (const auto& raw : *items) {
    std::string_view item = raw;
    bool neg = false;
    // The prefix negates a group only if and( or or( follows. Otherwise "not" is read as a column
    // name, as in not.eq.1; a negated condition has its not after the column, as in a.not.eq.1.
    if (starts_with(item, "not.") && (starts_with(item.substr(4), "and(") || starts_with(item.substr(4), "or("))) {
      neg = true;
      item.remove_prefix(4);
    }
    if (starts_with(item, "and(") || starts_with(item, "or(")) {
      bool sub_any = starts_with(item, "or(");
      // Skips just the word, 2 characters for or and 3 for and, because the recursive call expects
      // the opening parenthesis.
      auto child = parse_logic_at(sub_any, neg, item.substr(sub_any ? 2 : 3), depth + 1, true);
      if (!child) return child;
      node.children.push_back(std::move(*child));
      continue;
    }
    size_t dot = item.find('.');
    if (dot == std::string_view::npos || dot == 0)
      return fail(err("failed to parse logic tree (" + std::string(text) + ")", "expected column.operator.value"));
    auto child = parse_filter_impl(unquote(item.substr(0, dot)), item.substr(dot + 1), true);
    if (!child) return child;
    node.children.push_back(std::move(*child));
  }
  if (node.children.empty()) return fail(err("failed to parse logic tree (" + std::string(text) + ")", "empty"));
  return node;
}

}  // namespace

Result<std::vector<SelectItem>, ParseError> parse_select(std::string_view text) {
  std::vector<SelectItem> out;
  if (trim(text).empty()) return out;
  auto items = split_top_level(text, ',');
  if (!items) return fail(err("failed to parse select parameter (" + std::string(text) + ")", "unbalanced"));
  for (const auto& raw : *items) {
    std::string_view item = trim(raw);
    if (item.empty()) return fail(err("failed to parse select parameter (" + std::string(text) + ")", "empty column"));
    // These three tests come before the item is taken apart. Without the one for ::, the text
    // a::text would be read as alias a for a column named :text.
    if (item.find('(') != std::string_view::npos || item.find(')') != std::string_view::npos)
      return fail(
          err("failed to parse select parameter (" + std::string(text) + ")", "embedded resources are not supported"));
    if (item.find("::") != std::string_view::npos)
      return fail(err("failed to parse select parameter (" + std::string(text) + ")", "casts are not supported"));
    if (item.find("->") != std::string_view::npos)
      return fail(err("failed to parse select parameter (" + std::string(text) + ")", "JSON paths are not supported"));
    SelectItem s;
    size_t colon = item.find(':');
    if (colon != std::string_view::npos) {
      s.alias = unquote(trim(item.substr(0, colon)));
      s.column = unquote(trim(item.substr(colon + 1)));
      // An empty alias fails plain_name, and * cannot be renamed because it stands for more than
      // one column.
      if (!plain_name(s.alias) || s.column == "*")
        return fail(err("failed to parse select parameter (" + std::string(text) + ")", "invalid alias"));
    } else {
      s.column = unquote(item);
    }
    if (s.column != "*" && !plain_name(s.column))
      return fail(err("failed to parse select parameter (" + std::string(text) + ")", "invalid column name"));
    out.push_back(std::move(s));
  }
  return out;
}

Result<std::vector<OrderItem>, ParseError> parse_order(std::string_view text) {
  std::vector<OrderItem> out;
  auto items = split_top_level(text, ',');
  if (!items) return fail(err("failed to parse order (" + std::string(text) + ")", "unbalanced"));
  for (const auto& raw : *items) {
    auto parts = split(trim(raw), '.');
    OrderItem o;
    o.column = unquote(parts[0]);
    if (!plain_name(o.column)) return fail(err("failed to parse order (" + std::string(text) + ")", "invalid column"));
    // i counts the parts understood so far, and leftovers are an error. a.desc.nullslast moves it
    // from 1 to 3, the number of parts; a.nullslast.desc stops at 2 and is refused, so the
    // direction has to come first.
    size_t i = 1;
    if (i < parts.size() && (parts[i] == "asc" || parts[i] == "desc")) {
      o.descending = parts[i] == "desc";
      ++i;
    }
    if (i < parts.size() && (parts[i] == "nullsfirst" || parts[i] == "nullslast")) {
      // Left unset when the request does not say, so later code can tell "not given" from an
      // explicit nullslast.
      o.nulls_first = parts[i] == "nullsfirst";
      ++i;
    }
    if (i != parts.size())
      return fail(err("failed to parse order (" + std::string(text) + ")",
                      "expected column[.asc|.desc][.nullsfirst|.nullslast]"));
    out.push_back(std::move(o));
  }
  return out;
}

// The value is a whole parameter here, so no comma needs protection and quotes stay literal.
Result<FilterNode, ParseError> parse_filter(std::string column, std::string_view text) {
  return parse_filter_impl(std::move(column), text, false);
}

Result<FilterNode, ParseError> parse_logic(bool any_of, bool negated, std::string_view text) {
  return parse_logic_at(any_of, negated, text, 1, true);
}

Result<ReadQuery, ParseError> parse_read_query(const http::QueryParams& params) {
  ReadQuery q;
  // A repeated select, order, limit or offset replaces the earlier one, while filters and logic
  // trees add up.
  for (const auto& [key, value] : params) {
    if (key == "select") {
      auto s = parse_select(value);
      if (!s) return fail(s.error());
      q.select = std::move(*s);
    } else if (key == "order") {
      auto o = parse_order(value);
      if (!o) return fail(o.error());
      q.order = std::move(*o);
    } else if (key == "limit" || key == "offset") {
      auto n = parse_int(value);
      if (!n || *n < 0)
        return fail(err("failed to parse " + key + " parameter (" + value + ")", "expected a non-negative integer"));
      (key == "limit" ? q.limit : q.offset) = *n;
    } else if (key == "or" || key == "and" || key == "not.or" || key == "not.and") {
      bool negated = starts_with(key, "not.");
      // Among the four keys let in here, only or and not.or end in "or".
      auto node = parse_logic(key.ends_with("or"), negated, value);
      if (!node) return fail(node.error());
      q.filters.push_back(std::move(*node));
    } else if (key.find('.') != std::string::npos) {
      // Has to come after the test for not.or and not.and, which contain a dot themselves.
      return fail(err("failed to parse parameter " + key, "embedded resources are not supported"));
    } else {
      auto node = parse_filter(key, value);
      if (!node) return fail(node.error());
      q.filters.push_back(std::move(*node));
    }
  }
  return q;
}

}  // namespace kelvoria::gateway::rest
