/*
 * Checks that the configuration is built on a separate thread with a large stack, and how failures
 * come back. build_config_on_thread returns them as a value in the outcome, while
 * build_config_or_exit prints one line on stderr and ends the process with code 101, which calls
 * for death tests. Builders passed in as lambdas supply the results and exceptions.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>

#include "kelvoria/host/assets.hpp"
#include "kelvoria/host/config_thread.hpp"

namespace kelvoria::host {
namespace {

class ConfigThread : public ::testing::Test {
 protected:
  // The threadsafe style runs the test binary again for a death test instead of continuing in a
  // forked copy, which matters because the code under test starts threads.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ConfigThread, BuildsOnItsOwnThreadWithAn8MiBStack) {
  const pthread_t caller = pthread_self();
  bool other_thread = false;
  std::size_t stack = 0;
  const AssetTable assets;
  const auto outcome = build_config_on_thread([&] {
    other_thread = !pthread_equal(pthread_self(), caller);
    pthread_attr_t attr;
    // Reads the running thread's actual attributes. If the call fails, stack stays 0 and the size
    // check below fails too.
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      pthread_attr_getstacksize(&attr, &stack);
      pthread_attr_destroy(&attr);
    }
    return generate_context(assets);
  });
  ASSERT_EQ(outcome.failure, ConfigOutcome::Failure::none) << outcome.detail;
  ASSERT_TRUE(outcome.config.has_value());
  EXPECT_TRUE(other_thread);
  EXPECT_GE(stack, std::size_t{8} << 20);
  // The config keeps the table's address, not a copy, so the table must outlive it.
  EXPECT_EQ(outcome.config->assets, &assets);
}

TEST_F(ConfigThread, ContextDescribesTheMainWindowAndOrigin) {
  const AssetTable assets;
  const AppConfig c = build_config_or_exit([&] { return generate_context(assets); });
  EXPECT_EQ(c.product_name, "kelvoria");
  EXPECT_EQ(c.version, "0.1.0");
  EXPECT_EQ(c.identifier, "com.kelvoria.mac");
  EXPECT_EQ(c.origin(), "kelvoria://app");
  EXPECT_EQ(c.start_url(), "kelvoria://app/index.html");
  EXPECT_EQ(c.window.label, "main");
  EXPECT_EQ(c.window.title, "kelvoria");
  EXPECT_EQ(c.window.width, 1200);
  EXPECT_EQ(c.window.height, 800);
  EXPECT_EQ(c.window.min_width, 720);
  EXPECT_EQ(c.window.min_height, 500);
  EXPECT_EQ(c.window.background, (Rgba{26, 33, 43, 255}));
}

TEST_F(ConfigThread, PanicReportsOneLineAndExits101) {
  struct Case {
    std::function<AppConfig()> build;
    const char* expected;  // the whole of stderr
  };
  // The line break in the first message becomes a space, which keeps the report on one line. The
  // second builder throws an int, which has no what() to report.
  const Case cases[] = {
      {[]() -> AppConfig { throw std::runtime_error("bad table\nsecond line"); },
       "^building the generated context panicked during creation: bad table second line\n$"},
      {[]() -> AppConfig { throw 42; },
       "^building the generated context panicked during creation: unknown exception\n$"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(build_config_or_exit(c.build), ::testing::ExitedWithCode(101), c.expected);
  }
}

TEST_F(ConfigThread, PanicIsReportedAsAValueToo) {
  const auto outcome = build_config_on_thread([]() -> AppConfig { throw std::logic_error("boom"); });
  EXPECT_EQ(outcome.failure, ConfigOutcome::Failure::panicked);
  EXPECT_EQ(outcome.detail, "boom");
  EXPECT_FALSE(outcome.config.has_value());
}

TEST_F(ConfigThread, ThreadThatCannotBeCreatedStopsTheProcess) {
  // No machine can reserve a 64 TiB stack, so thread creation fails.
  const std::size_t impossible = std::size_t{1} << 46;
  bool ran = false;
  const auto outcome = build_config_on_thread(
      [&] {
        ran = true;
        return AppConfig{};
      },
      impossible);
  EXPECT_EQ(outcome.failure, ConfigOutcome::Failure::thread_create);
  // The builder must not run on the calling thread as a fallback.
  EXPECT_FALSE(ran);
  EXPECT_EXIT(build_config_or_exit([] { return AppConfig{}; }, impossible), ::testing::ExitedWithCode(101),
              "^unable to create thread with 8MiB stack");
}

TEST_F(ConfigThread, RunFailureHasAFixedMessage) {
  EXPECT_EXIT(exit_run_failed("cannot open a display"), ::testing::ExitedWithCode(101),
              "^error while running the kelvoria application: cannot open a display\n$");
}

}  // namespace
}  // namespace kelvoria::host
