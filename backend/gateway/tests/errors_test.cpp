#include <gtest/gtest.h>

#include "rest/errors.hpp"

namespace kelvoria::gateway::rest {
namespace {

TEST(Errors, StatusFollowsSqlstate) {
  struct Case {
    const char* sqlstate;
    bool anonymous;
    int status;
  } cases[] = {
      {"P0001", false, 400},
      {"23505", false, 409},
      {"23503", false, 409},
      {"42501", true, 401},
      {"42501", false, 403},
      {"42883", false, 404},
      {"42P01", false, 404},
      {"22P02", false, 400},
      {"23502", false, 400},
      {"25006", false, 405},
      {"57014", false, 500},
      {"08006", false, 503},
      {"53300", false, 503},
      {"XX000", false, 500},
      {"PT404", false, 404},
      {"28000", false, 403},
      // no_data_found: a missing or hidden item, the same for anonymous callers
      {"P0002", false, 404},
      {"P0002", true, 404},
      // the rest of the PL/pgSQL class stays a server error
      {"P0003", false, 500},
      {"P0004", false, 500},
      {"42P17", false, 500},
      {"53400", false, 500},
      {"09000", false, 500},
      {"0LP01", false, 403},
      {"0P000", false, 403},
      {"25001", false, 500},
      {"2D000", false, 500},
      {"38001", false, 500},
      {"39004", false, 500},
      {"3B001", false, 500},
      {"40001", false, 500},
      {"54001", false, 500},
      {"55P03", false, 500},
      {"58030", false, 500},
      {"F0000", false, 500},
      {"HV000", false, 500},
      {"42703", false, 400},
      {"22001", false, 400},
      {"PT999", false, 400},
      {"", false, 500},
  };
  for (const auto& c : cases) EXPECT_EQ(status_for_sqlstate(c.sqlstate, c.anonymous), c.status) << c.sqlstate;
}

TEST(Errors, RaisedMessageReachesTheBody) {
  struct Case {
    const char* sqlstate;
    const char* message;
    int status;
  } cases[] = {
      {"P0001", "STALE_VERSION: expected 3, found 4", 400},
      {"P0002", "NOT_FOUND: no such item", 404},
  };
  for (const auto& c : cases) {
    pg::PgError e{c.sqlstate, c.message, "", "", ""};
    auto r = to_response(from_pg(e, false));
    EXPECT_EQ(r.status, c.status) << c.sqlstate;
    auto body = nlohmann::json::parse(r.body);
    EXPECT_EQ(body["message"], c.message);
    EXPECT_EQ(body["code"], c.sqlstate);
    EXPECT_TRUE(body["details"].is_null());
    EXPECT_TRUE(body["hint"].is_null());
  }
}

}  // namespace
}  // namespace kelvoria::gateway::rest
