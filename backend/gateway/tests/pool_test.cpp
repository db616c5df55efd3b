/*
 * Exercises the pool's suspend and resume states without a database. Suspension must turn away new
 * requests and wake waiting ones with the same error, and resuming starts a new generation.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "pg/pool.hpp"

namespace kelvoria::gateway::pg {
namespace {

using namespace std::chrono_literals;

// Nothing listens here: these cases never open a connection.
constexpr const char* kNowhere = "host=/nonexistent port=1 connect_timeout=1";

TEST(Pool, SuspendedRefusesAtOnceWithTheReasonAndResumesUnderANewGeneration) {
  Pool pool(kNowhere, 2);
  EXPECT_TRUE(pool.available());
  auto before = pool.generation();
  pool.suspend("restarting");
  auto start = std::chrono::steady_clock::now();
  auto r = pool.acquire(5s);
  // Far below the five seconds acquire was allowed, so it did not wait for its timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().sqlstate, "57P03");
  EXPECT_EQ(r.error().message, "restarting");
  EXPECT_EQ(pool.unavailable_reason(), "restarting");
  pool.resume();
  EXPECT_TRUE(pool.available());
  EXPECT_EQ(pool.generation(), before + 1);
}

TEST(Pool, AWaitingRequestIsReleasedBySuspension) {
  Pool pool(kNowhere, 0);  // no connection may open: acquire waits
  auto waiting = std::async(std::launch::async, [&] { return pool.acquire(10s); });
  // Gives the other thread time to start waiting. The two-second limit below is well under its
  // ten, so only the suspension can explain an early end.
  std::this_thread::sleep_for(50ms);
  pool.suspend("gone");
  ASSERT_EQ(waiting.wait_for(2s), std::future_status::ready);
  auto r = waiting.get();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().sqlstate, "57P03");
}

TEST(Pool, ConfirmAliveAsksTheProbeOnlyWhileAvailable) {
  Pool pool(kNowhere, 1);
  EXPECT_TRUE(pool.confirm_alive());  // no one to ask
  int asked = 0;
  bool alive = false;
  pool.set_liveness_probe([&] {
    ++asked;
    return alive;
  });
  EXPECT_FALSE(pool.confirm_alive());
  alive = true;
  EXPECT_TRUE(pool.confirm_alive());
  pool.suspend("down");
  EXPECT_FALSE(pool.confirm_alive());
  // Two calls reached the probe. The one made while suspended was answered without it.
  EXPECT_EQ(asked, 2);
}

}  // namespace
}  // namespace kelvoria::gateway::pg
