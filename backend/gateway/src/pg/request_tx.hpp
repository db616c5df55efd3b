#pragma once
#include <cstdint>
#include <string>

#include "pg/connection.hpp"

namespace kelvoria::gateway::pg {

// Who is asking: the database role and the claims the SQL reads through
// auth.uid(), auth.role() and auth.jwt().
struct RequestContext {
  std::string role;         // anon | authenticated | service_role
  std::string claims_json;  // the verified token's claims
  std::string sub;          // empty for anon
  std::string method;
  std::string path;
  bool read_only = false;  // GET requests: the transaction may not write
};

// Whether the request's own statement stays prepared on the connection (worth
// it for statements that repeat, such as function calls), and the catalogue
// version that the connection's prepared statements belong to: after a
// reload they are dropped and prepared again.
struct Reuse {
  bool keep_prepared = false;
  std::uint64_t catalogue = 0;
};

// begin; switch role and claims; the one statement; commit. Sent as one
// pipeline, so a request costs a single round trip to the server. The
// statements before the request's own are always prepared.
Result<PgResult, PgError> run_in_request_tx(Connection& conn, const RequestContext& ctx, const std::string& sql,
                                            const Params& params, Reuse reuse = {});

}  // namespace kelvoria::gateway::pg
