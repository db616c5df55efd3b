#include <gtest/gtest.h>

#include "http/query.hpp"
#include "rest/routes.hpp"
#include "util/strings.hpp"

using namespace kelvoria::gateway;

TEST(HttpQuery, DecodesFormEncoding) {
  auto q = http::parse_query("select=id%2Ctitle&title=eq.a+b%2Bc&empty=&flag&or=(a.eq.1,b.eq.2)");
  ASSERT_TRUE(q.has_value());
  ASSERT_EQ(q->size(), 5u);
  EXPECT_EQ((*q)[0].second, "id,title");
  EXPECT_EQ((*q)[1].second, "eq.a b+c");
  EXPECT_EQ((*q)[2].second, "");
  EXPECT_EQ((*q)[3].first, "flag");
  EXPECT_EQ((*q)[4].second, "(a.eq.1,b.eq.2)");
  for (const char* bad : {"a=%", "a=%4", "a=%zz", "%g0=1"}) EXPECT_FALSE(http::parse_query(bad).has_value()) << bad;
}

TEST(Strings, Utf8Validation) {
  EXPECT_TRUE(valid_utf8("plain"));
  EXPECT_TRUE(valid_utf8("привет ёЁ €"));
  for (const std::string& bad :
       std::vector<std::string>{std::string("\xff"), std::string("\xc3"), std::string("a\0b", 3),
                                std::string("\xed\xa0\x80"), std::string("\xc0\xaf")})
    EXPECT_FALSE(valid_utf8(bad));
}

TEST(JsonDepth, CountsNestingOutsideStrings) {
  EXPECT_EQ(rest::json_depth(R"({"a":[1,{"b":2}]})"), 3);
  EXPECT_EQ(rest::json_depth(R"({"a":"[[[[{{{{"})"), 1);
  EXPECT_EQ(rest::json_depth(R"({"a":"\"[["})"), 1);
  EXPECT_EQ(rest::json_depth(std::string(100000, '[')), 100000);
}
