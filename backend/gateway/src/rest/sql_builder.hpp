#pragma once
// Turns parsed reads and calls into SQL text and bind parameters. Only names
// found in the catalogue reach the SQL text (always quoted); every value the
// caller sent travels as a parameter.
#include <set>
#include <string>
#include <vector>

#include "pg/connection.hpp"
#include "rest/errors.hpp"
#include "rest/query_parser.hpp"

namespace kelvoria::gateway::rest {

struct Column {
  std::string name;
  std::string type;  // as format_type() prints it
};

struct TableInfo {
  std::string name;
  std::vector<Column> columns;
  const Column* find(std::string_view column) const;
};

struct FunctionArg {
  std::string name;
  std::string type;
};

enum class ReturnKind { none, scalar, composite, set_of_scalar, set_of_composite };

struct FunctionInfo {
  std::string name;
  std::vector<FunctionArg> args;  // input arguments in order
  int defaults = 0;               // how many trailing inputs have defaults
  ReturnKind returns = ReturnKind::scalar;
  bool is_volatile = true;
};

struct BuiltQuery {
  std::string sql;
  pg::Params params;
};

// Result columns: (1) JSON text, (2) row count of the page, (3) total count
// when asked for.
Result<BuiltQuery, RestError> build_read(const TableInfo& table, const ReadQuery& query, bool count_exact,
                                         bool strip_nulls);

// The overload whose inputs cover exactly the given names (the rest having
// defaults); 404 when none does, 300 when several do.
Result<const FunctionInfo*, RestError> resolve_function(const std::vector<FunctionInfo>& overloads,
                                                        const std::string& name, const std::set<std::string>& keys);
// $1 is the JSON object of named arguments. Result columns: (1) JSON text of
// the result, (2) for sets, the number of rows.
BuiltQuery build_call(const FunctionInfo& fn, const std::set<std::string>& keys, std::string args_json,
                      bool strip_nulls);

// '{"a","b\"c"}' for `= any($n)` comparisons.
std::string array_literal(const std::vector<std::string>& items);

}  // namespace kelvoria::gateway::rest
