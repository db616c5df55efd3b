#include <gtest/gtest.h>

#include "rest/errors.hpp"

TEST(Errors, StatusFollowsSqlstate) {
  struct Case {
    const char* sqlstate;
    bool anonymous;
    int status;
  } cases[] = {
      {"P0001", false, 400}, {"23505", false, 409}, {"23503", false, 409}, {"42501", true, 401},
      {"42501", false, 403}, {"42883", false, 404}, {"42P01", false, 404}, {"22P02", false, 400},
      {"23502", false, 400}, {"25006", false, 405}, {"57014", false, 500}, {"08006", false, 503},
      {"53300", false, 503}, {"XX000", false, 500}, {"PT404", false, 404}, {"28000", false, 403},
  };
  for (const auto& c : cases) EXPECT_EQ(kelvoria::gateway::rest::status_for_sqlstate(c.sqlstate, c.anonymous), c.status) << c.sqlstate;
}

TEST(Errors, RaisedMessageReachesTheBody) {
  kelvoria::gateway::pg::PgError e{"P0001", "STALE_VERSION: expected 3, found 4", "", "", ""};
  auto r = kelvoria::gateway::rest::to_response(kelvoria::gateway::rest::from_pg(e, false));
  EXPECT_EQ(r.status, 400);
  auto body = nlohmann::json::parse(r.body);
  EXPECT_EQ(body["message"], "STALE_VERSION: expected 3, found 4");
  EXPECT_EQ(body["code"], "P0001");
  EXPECT_TRUE(body["details"].is_null());
  EXPECT_TRUE(body["hint"].is_null());
}
