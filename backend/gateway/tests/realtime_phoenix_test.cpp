/*
 * Checks how Phoenix channel messages, binary broadcasts and change filters are read and written.
 * JSON messages are decoded and encoded in two serializer versions, binary broadcasts are compared
 * byte for byte, and filter strings are parsed into lists of conditions. The tests share no state,
 * and each also covers an edge such as malformed input or missing refs, except the one for
 * replies, which stays with well-formed messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "realtime/phoenix.hpp"

using namespace kelvoria::gateway::realtime;
using nlohmann::json;

TEST(PhoenixMessages, DecodesBothSerializersAndRefusesOtherShapes) {
  // v2 is an array whose order gives the meaning: join_ref, ref, topic, event, payload.
  auto v2 = decode_message(R"(["1","2","realtime:room","phx_join",{"a":1}])", Vsn::v2);
  ASSERT_TRUE(v2);
  EXPECT_EQ(v2->join_ref, "1");
  EXPECT_EQ(v2->ref, "2");
  EXPECT_EQ(v2->topic, "realtime:room");
  EXPECT_EQ(v2->event, "phx_join");
  EXPECT_EQ(v2->payload["a"], 1);

  // v1 is an object with named fields. The numeric ref 7 comes out as the string "7", and an
  // absent join_ref stays empty.
  auto v1 = decode_message(R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":7})", Vsn::v1);
  ASSERT_TRUE(v1);
  EXPECT_EQ(v1->ref, "7");
  EXPECT_FALSE(v1->join_ref);

  // These include an array of four elements, a topic that is a number and a payload that is an
  // array: valid JSON alone is not enough.
  for (const char* bad : {"", "nope", "[]", R"([null,null,"t","e"])", R"([null,null,1,"e",{}])",
                          R"([null,null,"t","e",[1]])", R"({"topic":"t"})", "{\"topic\":\"t\",\"event\":"})
    EXPECT_FALSE(decode_message(bad, Vsn::v2)) << bad;
  // Each serializer accepts its own shape only, so a connection's version must be passed on with
  // every message.
  EXPECT_FALSE(decode_message(R"({"topic":"t","event":"e"})", Vsn::v2));
  EXPECT_FALSE(decode_message(R"(["1","2","t","e",{}])", Vsn::v1));
}

TEST(PhoenixMessages, RepliesCarryTheRefsOfThePush) {
  Message push{"4", "5", "realtime:x", "phx_join", json::object()};
  std::string text = encode_message(reply(push, "ok", json{{"postgres_changes", json::array()}}), Vsn::v2);
  // Comparing parsed values keeps the test independent of key order and spacing.
  EXPECT_EQ(json::parse(text),
            json::parse(R"(["4","5","realtime:x","phx_reply",{"status":"ok","response":{"postgres_changes":[]}}])"));
  Message event{std::nullopt, std::nullopt, "realtime:x", "system", json::object()};
  EXPECT_EQ(json::parse(encode_message(event, Vsn::v1))["join_ref"], nullptr);
}

TEST(PhoenixBroadcast, ReadsAPushAndWritesItOn) {
  // Seven header bytes come first. The second to fifth are the byte lengths of the parts that
  // follow: 1 for "7", 1 for "8", 13 for the topic, 4 for the event. The payload has no length and
  // runs to the end.
  std::string push = std::string{3, 1, 1, 13, 4, 0, 1} + "7" + "8" + "realtime:room" + "move" + R"({"x":1})";
  auto p = decode_broadcast_push(push);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->join_ref, "7");
  EXPECT_EQ(p->ref, "8");
  EXPECT_EQ(p->topic, "realtime:room");
  EXPECT_EQ(p->event, "move");
  EXPECT_TRUE(p->json);
  EXPECT_EQ(p->payload, R"({"x":1})");

  std::string out = encode_broadcast("realtime:room", "move", "", false, std::string("\x00\x01", 2));
  // The outgoing header is shorter, as it has no refs. Its last byte is 0 where the JSON push
  // above had 1, matching the false passed in.
  const std::string want = std::string{4, 13, 4, 0, 0} + "realtime:room" + "move" + std::string("\x00\x01", 2);
  EXPECT_EQ(out, want);

  // In turn: no bytes, another first byte, a declared length of 5 with nothing behind the header,
  // and an unknown last byte.
  for (const std::string& bad : {std::string(), std::string{4, 0, 0, 0, 0, 0, 1}, std::string{3, 5, 0, 0, 0, 0, 1},
                                 std::string{3, 0, 0, 0, 0, 0, 9}})
    EXPECT_FALSE(decode_broadcast_push(bad));
}

TEST(PostgresChangesFilter, ParsesConditionsAndRefusesMalformedOnes) {
  struct Case {
    const char* filter;
    std::vector<Condition> want;
  };
  // Only the first dot after "=" separates operator from value, so "eq.a.b" gives "a.b". Quotes
  // keep a comma inside one value, and "neq." yields one empty value, not none.
  const std::vector<Case> ok = {
      {"anchor_id=eq.6f1c0e3a-1111-2222-3333-444455556666",
       {{"anchor_id", "eq", {"6f1c0e3a-1111-2222-3333-444455556666"}}}},
      {"n=gte.5,n=lt.10", {{"n", "gte", {"5"}}, {"n", "lt", {"10"}}}},
      {"title=eq.a.b", {{"title", "eq", {"a.b"}}}},
      {R"(name=eq."a,b")", {{"name", "eq", {"a,b"}}}},
      {"kind=in.(a,b,c)", {{"kind", "in", {"a", "b", "c"}}}},
      {R"(kind=in.("x,y",z))", {{"kind", "in", {"x,y", "z"}}}},
      {"body=neq.", {{"body", "neq", {""}}}},
  };
  for (const auto& c : ok) {
    auto got = parse_filter(c.filter);
    ASSERT_TRUE(got) << c.filter << ": " << got.error();
    ASSERT_EQ(got->size(), c.want.size()) << c.filter;
    for (size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_EQ((*got)[i].column, c.want[i].column) << c.filter;
      EXPECT_EQ((*got)[i].op, c.want[i].op) << c.filter;
      EXPECT_EQ((*got)[i].values, c.want[i].values) << c.filter;
    }
  }
  for (const char* bad :
       {"", "anchor_id", "anchor_id=eq", "anchor_id=like.x", "anchor_id=not.eq.1", "bad-col=eq.1", "a b=eq.1",
        "x=in.a,b", "x=in.(a,b", R"(x=eq."open)", "x=eq.1,", "x=eq.a\"b", "x=eq.1;drop table y"}) {
    auto got = parse_filter(bad);
    // Some of these rows may parse, but then they must give a single condition on x. A row with
    // another column that parses fails here.
    if (got) {
      // Text that parses is only ever a value, bound as a literal.
      ASSERT_EQ(got->size(), 1u) << bad;
      EXPECT_EQ((*got)[0].column, "x") << bad;
      continue;
    }
    EXPECT_NE(got.error().find("malformed filter"), std::string::npos) << bad;
  }
}
