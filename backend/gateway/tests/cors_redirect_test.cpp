#include <gtest/gtest.h>

#include "auth/redirect.hpp"
#include "http/cors.hpp"

using namespace kelvoria::gateway;

namespace {
const http::CorsPolicy kPolicy{{"kelvoria://app", "http://localhost:5173", "http://127.0.0.1:5173"}};

const std::string* find(const http::Headers& h, const std::string& name) {
  for (const auto& [k, v] : h)
    if (k == name) return &v;
  return nullptr;
}
}  // namespace

TEST(Cors, AllowsOnlyListedOriginsExactly) {
  struct Case {
    const char* origin;  // nullptr: no Origin header
    bool allowed;
  } cases[] = {
      {"http://localhost:5173", true},
      {"kelvoria://app", true},
      {"http://127.0.0.1:5173", true},
      {nullptr, false},
      {"", false},
      {"null", false},
      {"http://localhost:5174", false},
      {"https://localhost:5173", false},
      {"http://localhost:5173.evil.example", false},
      {"http://evil.example", false},
      {"http://localhost:5173/", false},
      {"HTTP://LOCALHOST:5173", false},
  };
  for (const auto& c : cases) {
    std::string o = c.origin ? c.origin : "";
    auto headers = http::cors_headers(kPolicy, c.origin ? &o : nullptr);
    auto* allow = find(headers, "Access-Control-Allow-Origin");
    EXPECT_EQ(allow != nullptr, c.allowed) << (c.origin ? c.origin : "(none)");
    if (allow) {
      EXPECT_EQ(*allow, o);  // echoed, never "*"
    }
  }
}

TEST(Cors, PreflightNamesTheClientHeaders) {
  std::string origin = "http://localhost:5173", post = "POST", trace = "TRACE";
  auto h = http::cors_preflight(kPolicy, &origin, &post);
  ASSERT_NE(find(h, "Access-Control-Allow-Headers"), nullptr);
  const std::string& allowed = *find(h, "Access-Control-Allow-Headers");
  for (const char* name : {"apikey", "authorization", "content-type", "x-client-info", "prefer", "accept-profile",
                           "content-profile", "x-supabase-api-version", "x-retry-count"})
    EXPECT_NE(allowed.find(name), std::string::npos) << name;
  EXPECT_NE(find(h, "Access-Control-Allow-Methods")->find("PUT"), std::string::npos);
  EXPECT_TRUE(http::cors_preflight(kPolicy, &origin, &trace).empty());
  std::string other = "http://evil.example";
  EXPECT_TRUE(http::cors_preflight(kPolicy, &other, &post).empty());
}

TEST(Cors, ConfiguredOriginsAreNormalized) {
  EXPECT_EQ(http::normalize_origin(" http://LocalHost:5173/ "), "http://localhost:5173");
  EXPECT_EQ(http::normalize_origin("kelvoria://app"), "kelvoria://app");
}

TEST(Redirect, StaysOnAllowedOrigins) {
  std::vector<std::string> allowed = {"kelvoria://app", "http://localhost:5173"};
  std::string site = "http://localhost:4173";
  struct Case {
    const char* requested;
    const char* expected;  // nullptr: the site URL
  } cases[] = {
      {"http://localhost:5173/reset", "http://localhost:5173/reset"},
      {"http://localhost:5173", "http://localhost:5173"},
      {"kelvoria://app/index.html", "kelvoria://app/index.html"},
      {"http://LOCALHOST:5173/x", "http://LOCALHOST:5173/x"},
      {"http://localhost:4173/welcome?x=1", "http://localhost:4173/welcome?x=1"},
      {"", nullptr},
      {"https://evil.example/", nullptr},
      {"http://localhost:5173@evil.example/", nullptr},
      {"http://localhost:5173.evil.example/", nullptr},
      {"//evil.example", nullptr},
      {"/relative/path", nullptr},
      {"javascript:alert(1)", nullptr},
      {"http://localhost:5173\\@evil.example", nullptr},
      {"http://localhost:5173\r\nSet-Cookie: a=b", nullptr},
      {"http://localhost:5174/", nullptr},
      {"kelvoria://apps/", nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(auth::safe_redirect(c.requested, allowed, site), c.expected ? c.expected : site) << c.requested;
  }
}
