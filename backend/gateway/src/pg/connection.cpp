/*
 * Wraps one libpq session: opens it, runs SQL over the simple or the extended protocol, and hands
 * failures back as PgError values. Errors of a running session are built from the server's result
 * fields first and the connection's own message second. The session also keeps a map from SQL text
 * to statement name: a caller asks prepared(), prepares under the new name if it gets one, and
 * calls remember() once that has worked.
 */
#include "pg/connection.hpp"

namespace kelvoria::gateway::pg {

namespace {
std::string field(const PGresult* r, int code) {
  const char* v = r ? PQresultErrorField(r, code) : nullptr;
  return v ? v : "";
}

bool ok_status(ExecStatusType s) { return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_EMPTY_QUERY; }
}  // namespace

PgError error_from_result(const PGresult* r, PGconn* conn) {
  PgError e;
  e.sqlstate = field(r, PG_DIAG_SQLSTATE);
  e.message = field(r, PG_DIAG_MESSAGE_PRIMARY);
  e.detail = field(r, PG_DIAG_MESSAGE_DETAIL);
  e.hint = field(r, PG_DIAG_MESSAGE_HINT);
  e.constraint = field(r, PG_DIAG_CONSTRAINT_NAME);
  // With a null result the fields above are all empty, so the text comes from the connection.
  // libpq ends that text with a newline, hence the trimming.
  if (e.message.empty()) {
    const char* m = conn ? PQerrorMessage(conn) : nullptr;
    e.message = m && *m ? m : "database request failed";
    while (!e.message.empty() && (e.message.back() == '\n' || e.message.back() == ' ')) e.message.pop_back();
  }
  return e;
}

Result<std::unique_ptr<Connection>, PgError> Connection::open(const std::string& conninfo) {
  PGconn* c = PQconnectdb(conninfo.c_str());
  if (!c) return fail(PgError{"", "out of memory", "", "", ""});
  if (PQstatus(c) != CONNECTION_OK) {
    // The message belongs to c, so it is copied before PQfinish frees it. A failed connect still
    // yields an object that must be finished.
    PgError e{"08006", PQerrorMessage(c), "", "", ""};
    PQfinish(c);
    return fail(std::move(e));
  }
  // Server notices (e.g. "already exists, skipping") are not for our log.
  PQsetNoticeProcessor(
      c, [](void*, const char*) {}, nullptr);
  return std::make_unique<Connection>(c);
}

Connection::~Connection() {
  if (conn_) PQfinish(conn_);
}

Result<PgResult, PgError> Connection::exec(const std::string& sql) {
  PgResult last;
  if (!PQsendQuery(conn_, sql.c_str())) return fail(error_from_result(nullptr, conn_));
  std::optional<PgError> err;
  // libpq takes no new command until PQgetResult has returned null, so the loop goes on past an
  // error. The first error wins; without one, the last statement's result is returned.
  while (PGresult* r = PQgetResult(conn_)) {
    if (!ok_status(PQresultStatus(r)) && !err) err = error_from_result(r, conn_);
    last = PgResult(r);
  }
  if (err) return fail(std::move(*err));
  return last;
}

Result<PgResult, PgError> Connection::exec_params(const std::string& sql, const Params& params) {
  std::vector<const char*> values;
  std::vector<int> lengths;
  values.reserve(params.size());
  for (const auto& p : params) {
    values.push_back(p ? p->c_str() : nullptr);
    lengths.push_back(p ? static_cast<int>(p->size()) : 0);
  }
  PGresult* r = PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr, values.data(),
                             lengths.data(), nullptr, 0);
  // res owns r before the check, so the error path frees it too, after error_from_result has read
  // it.
  PgResult res(r);
  if (!r || !ok_status(PQresultStatus(r))) return fail(error_from_result(r, conn_));
  return res;
}

bool Connection::healthy() const { return PQstatus(conn_) == CONNECTION_OK; }

bool Connection::reset() {
  PQreset(conn_);
  prepared_.clear();  // a new session has none
  return healthy();
}

Connection::Prepared Connection::prepared(const std::string& sql, std::uint64_t catalogue) {
  // The size is tested before the lookup, so at 64 entries the next call drops them all, even if
  // its own SQL was among them.
  if (catalogue != catalogue_ || prepared_.size() >= kMaxPrepared) {
    forget_prepared();
    catalogue_ = catalogue;
  }
  auto it = prepared_.find(sql);
  if (it != prepared_.end()) return {&it->second, {}};
  // The counter is never set back, so names stay unique on this object after a drop or a reset:
  // k1, k2 and so on.
  return {nullptr, "k" + std::to_string(++next_name_)};
}

void Connection::remember(const std::string& sql, std::string name) { prepared_.emplace(sql, std::move(name)); }

void Connection::forget_prepared() {
  if (prepared_.empty()) return;
  prepared_.clear();
  // PQexec is refused in pipeline mode, so there only the map is cleared.
  if (PQpipelineStatus(conn_) == PQ_PIPELINE_OFF) PQclear(PQexec(conn_, "deallocate all"));
}

}  // namespace kelvoria::gateway::pg
