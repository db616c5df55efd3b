#include "pg/request_tx.hpp"

#include <array>

namespace kelvoria::gateway::pg {

namespace {
const std::string kBegin = "begin";
const std::string kBeginReadOnly = "begin read only";
const std::string kCommit = "commit";
const std::string kSetContext =
    "select set_config('role', $1, true), set_config('request.jwt.claims', $2, true), "
    "set_config('request.jwt.claim.sub', $3, true), set_config('request.jwt.claim.role', $1, true), "
    "set_config('request.method', $4, true), set_config('request.path', $5, true)";

struct Step {
  const std::string& sql;
  std::vector<const char*> values;
  bool keep_prepared;
  Connection::Prepared prepared{nullptr, {}};
};

std::vector<const char*> values_of(const Params& params) {
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
  return values;
}

// Queues one step; a statement not prepared yet is prepared first, in the
// same pipeline.
bool send(PGconn* c, const Step& s) {
  int n = static_cast<int>(s.values.size());
  if (!s.keep_prepared) return PQsendQueryParams(c, s.sql.c_str(), n, nullptr, s.values.data(), nullptr, nullptr, 0);
  const std::string& name = s.prepared.name ? *s.prepared.name : s.prepared.new_name;
  if (!s.prepared.name && !PQsendPrepare(c, name.c_str(), s.sql.c_str(), n, nullptr)) return false;
  return PQsendQueryPrepared(c, name.c_str(), n, s.values.data(), nullptr, nullptr, 0);
}

void leave_clean(PGconn* c) {
  if (PQpipelineStatus(c) != PQ_PIPELINE_OFF) {
    while (PGresult* r = PQgetResult(c)) PQclear(r);
    PQexitPipelineMode(c);
  }
  auto st = PQtransactionStatus(c);
  if (st == PQTRANS_INTRANS || st == PQTRANS_INERROR) PQclear(PQexec(c, "rollback"));
}

// A prepared statement the server no longer has (SQL may deallocate them) or
// no longer accepts as planned: prepare afresh and retry.
bool stale_statement(const PgError& e) {
  return e.sqlstate == "26000" ||
         (e.sqlstate == "0A000" && e.message.find("cached plan must not change result type") != std::string::npos);
}

Result<PgResult, PgError> run_once(Connection& conn, const RequestContext& ctx, const std::string& sql,
                                   const Params& params, Reuse reuse) {
  PGconn* c = conn.raw();
  std::array<Step, 4> steps = {
      Step{ctx.read_only ? kBeginReadOnly : kBegin, {}, true},
      Step{kSetContext,
           {ctx.role.c_str(), ctx.claims_json.c_str(), ctx.sub.c_str(), ctx.method.c_str(), ctx.path.c_str()},
           true},
      Step{sql, values_of(params), reuse.keep_prepared},
      // Not prepared: the statement before it may have dropped this
      // session's prepared statements (deallocate), and the commit must
      // still run.
      Step{kCommit, {}, false},
  };
  // Looked up before the pipeline starts: dropping stale statements needs
  // a plain round trip of its own.
  for (auto& s : steps)
    if (s.keep_prepared) s.prepared = conn.prepared(s.sql, reuse.catalogue);

  if (PQenterPipelineMode(c) != 1) return fail(error_from_result(nullptr, c));
  bool sent = true;
  for (const auto& s : steps) sent = sent && send(c, s);
  if (!sent || PQpipelineSync(c) != 1) {
    PgError e = error_from_result(nullptr, c);
    leave_clean(c);
    return fail(std::move(e));
  }

  std::optional<PgError> err;
  PgResult statement_result;
  // Each queued message ends with a null result; the sync marker follows.
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    if (s.keep_prepared && !s.prepared.name) {
      bool ok = false;
      while (PGresult* r = PQgetResult(c)) {
        ExecStatusType st = PQresultStatus(r);
        if (st == PGRES_COMMAND_OK) ok = true;
        else if (st == PGRES_FATAL_ERROR && !err) err = error_from_result(r, c);
        PQclear(r);
      }
      if (ok) conn.remember(s.sql, s.prepared.new_name);
    }
    while (PGresult* r = PQgetResult(c)) {
      ExecStatusType st = PQresultStatus(r);
      if (st == PGRES_FATAL_ERROR && !err) err = error_from_result(r, c);
      if (i == 2 && st == PGRES_TUPLES_OK) {
        statement_result = PgResult(r);
      } else {
        PQclear(r);
      }
    }
  }
  if (PGresult* r = PQgetResult(c)) {
    if (PQresultStatus(r) != PGRES_PIPELINE_SYNC && !err) err = error_from_result(r, c);
    PQclear(r);
  }
  PQexitPipelineMode(c);
  if (!err && !conn.healthy()) err = PgError{"08006", "database connection lost", "", "", ""};
  if (err) {
    leave_clean(c);
    return fail(std::move(*err));
  }
  return statement_result;
}
}  // namespace

Result<PgResult, PgError> run_in_request_tx(Connection& conn, const RequestContext& ctx, const std::string& sql,
                                            const Params& params, Reuse reuse) {
  auto r = run_once(conn, ctx, sql, params, reuse);
  // The failed attempt's transaction was rolled back, so a retry cannot
  // apply anything twice.
  if (!r && stale_statement(r.error()) && conn.healthy()) {
    conn.forget_prepared();
    return run_once(conn, ctx, sql, params, reuse);
  }
  return r;
}

}  // namespace kelvoria::gateway::pg
