#include "pg/request_tx.hpp"

#include <array>

namespace kelvoria::gateway::pg {

namespace {
const char* kSetContext =
    "select set_config('role', $1, true), set_config('request.jwt.claims', $2, true), "
    "set_config('request.jwt.claim.sub', $3, true), set_config('request.jwt.claim.role', $1, true), "
    "set_config('request.method', $4, true), set_config('request.path', $5, true)";

bool send(PGconn* c, const char* sql, const Params& params) {
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
  return PQsendQueryParams(c, sql, static_cast<int>(params.size()), nullptr, values.data(), nullptr, nullptr, 0) == 1;
}

void leave_clean(PGconn* c) {
  if (PQpipelineStatus(c) != PQ_PIPELINE_OFF) {
    while (PGresult* r = PQgetResult(c)) PQclear(r);
    PQexitPipelineMode(c);
  }
  auto st = PQtransactionStatus(c);
  if (st == PQTRANS_INTRANS || st == PQTRANS_INERROR) PQclear(PQexec(c, "rollback"));
}
}  // namespace

Result<PgResult, PgError> run_in_request_tx(Connection& conn, const RequestContext& ctx, const std::string& sql,
                                            const Params& params) {
  PGconn* c = conn.raw();
  if (PQenterPipelineMode(c) != 1) return fail(error_from_result(nullptr, c));
  Params context = {ctx.role, ctx.claims_json, ctx.sub, ctx.method, ctx.path};
  bool sent = send(c, ctx.read_only ? "begin read only" : "begin", {}) && send(c, kSetContext, context) &&
              send(c, sql.c_str(), params) && send(c, "commit", {}) && PQpipelineSync(c) == 1;
  if (!sent) {
    PgError e = error_from_result(nullptr, c);
    leave_clean(c);
    return fail(std::move(e));
  }

  std::optional<PgError> err;
  PgResult statement_result;
  // Four statements, each ended by a null result, then the sync marker.
  for (int i = 0; i < 4; ++i) {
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

}  // namespace kelvoria::gateway::pg
