#pragma once
#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kelvoria/result.hpp"

namespace kelvoria::gateway::pg {

struct PgError {
  std::string sqlstate;  // empty when the failure was not the server's
  std::string message;
  std::string detail;
  std::string hint;
  std::string constraint;
};

using Params = std::vector<std::optional<std::string>>;

class PgResult {
 public:
  PgResult() = default;
  explicit PgResult(PGresult* r) : r_(r, &PQclear) {}
  int rows() const { return r_ ? PQntuples(r_.get()) : 0; }
  int cols() const { return r_ ? PQnfields(r_.get()) : 0; }
  bool is_null(int row, int col) const { return PQgetisnull(r_.get(), row, col) != 0; }
  std::string_view get(int row, int col) const {
    return {PQgetvalue(r_.get(), row, col), static_cast<size_t>(PQgetlength(r_.get(), row, col))};
  }
  std::optional<std::string> opt(int row, int col) const {
    if (is_null(row, col)) return std::nullopt;
    return std::string(get(row, col));
  }
  std::string name(int col) const { return PQfname(r_.get(), col); }

 private:
  std::shared_ptr<PGresult> r_;
};

PgError error_from_result(const PGresult* r, PGconn* conn);

class Connection {
 public:
  static Result<std::unique_ptr<Connection>, PgError> open(const std::string& conninfo);
  explicit Connection(PGconn* c) : conn_(c) {}
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Simple protocol: may hold several statements, takes no parameters.
  Result<PgResult, PgError> exec(const std::string& sql);
  // Extended protocol with text parameters (nullopt is SQL NULL).
  Result<PgResult, PgError> exec_params(const std::string& sql, const Params& params);
  bool healthy() const;
  bool reset();
  PGconn* raw() { return conn_; }

  // Statements prepared on this connection, by SQL text, so a statement sent
  // again skips the server's parse and plan. Bounded: when full, or when the
  // catalogue they were planned against has been reloaded, all are dropped.
  struct Prepared {
    const std::string* name;  // null: not prepared yet
    std::string new_name;     // the name to prepare it under
  };
  Prepared prepared(const std::string& sql, std::uint64_t catalogue);
  void remember(const std::string& sql, std::string name);
  void forget_prepared();
  static constexpr size_t kMaxPrepared = 64;

 private:
  PGconn* conn_;
  std::unordered_map<std::string, std::string> prepared_;
  std::uint64_t catalogue_ = 0;
  std::uint64_t next_name_ = 0;
};

}  // namespace kelvoria::gateway::pg
