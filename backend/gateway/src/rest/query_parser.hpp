#pragma once
// The read forms of the REST interface (select, filters, logic trees, order,
// limit, offset), parsed into plain values. Names are checked against the
// catalogue later; nothing here ever becomes SQL text by itself.
#include <optional>
#include <string>
#include <vector>

#include "http/query.hpp"
#include "kelvoria/result.hpp"

namespace kelvoria::gateway::rest {

struct SelectItem {
  std::string column;  // "*" for every column
  std::string alias;   // empty: the column's own name
};

enum class Op { eq, neq, gt, gte, lt, lte, like, ilike, is, in };

struct FilterNode {
  enum class Kind { condition, all_of, any_of };
  Kind kind = Kind::condition;
  bool negated = false;
  std::string column;
  Op op = Op::eq;
  std::string value;                 // eq..ilike; for is: null|true|false|unknown
  std::vector<std::string> list;     // in
  std::vector<FilterNode> children;  // all_of / any_of
};

struct OrderItem {
  std::string column;
  bool descending = false;
  std::optional<bool> nulls_first;
};

struct ReadQuery {
  std::vector<SelectItem> select;   // empty means "*"
  std::vector<FilterNode> filters;  // all must hold
  std::vector<OrderItem> order;
  std::optional<long long> limit;
  std::optional<long long> offset;
};

struct ParseError {
  std::string message;
  std::string details;
};

Result<std::vector<SelectItem>, ParseError> parse_select(std::string_view text);
Result<std::vector<OrderItem>, ParseError> parse_order(std::string_view text);
// One "column=op.value" filter (value part only: "not.eq.5", "in.(1,2)").
Result<FilterNode, ParseError> parse_filter(std::string column, std::string_view text);
// "(a.eq.1,and(b.gt.2,c.is.null))" for or=/and= parameters.
Result<FilterNode, ParseError> parse_logic(bool any_of, bool negated, std::string_view text);
Result<ReadQuery, ParseError> parse_read_query(const http::QueryParams& params);

}  // namespace kelvoria::gateway::rest
