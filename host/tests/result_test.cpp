// The shared value-or-error type: the cases where a variant-based result
// goes wrong (same value and error type, a false value, move-only values).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kelvoria/result.hpp"

namespace kelvoria {
namespace {

enum class Code { bad, worse };

// With std::string on both sides, fail() is all that marks the error, and a plain return makes a
// success.
Result<std::string, std::string> echo(bool good) {
  if (!good) return fail(std::string("refused"));
  return std::string("value");
}

TEST(Result, SameValueAndErrorTypeKeepTheirSides) {
  const auto good = echo(true);
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, "value");
  const auto bad = echo(false);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "refused");
}

TEST(Result, FalseValueIsStillSuccess) {
  // The held false must not be read as failure: ok() is true while *r is false.
  const Result<bool, Code> r = false;
  EXPECT_TRUE(r.ok());
  EXPECT_FALSE(*r);
}

TEST(Result, FailurePassesUpToAnotherValueType) {
  const auto inner = []() -> Result<int, Code> { return fail(Code::worse); };
  const auto outer = [&]() -> Result<std::string, Code> {
    auto r = inner();
    // The two results differ in value type, so only the error is taken from r and wrapped again
    // with fail().
    if (!r) return fail(r.error());
    return std::to_string(*r);
  };
  const auto r = outer();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), Code::worse);
}

TEST(Result, DefaultErrorCarriesItsMessage) {
  const Result<int> r = fail(Error{"cannot open"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "cannot open");
}

TEST(Result, MoveOnlyValueMovesOut) {
  Result<std::unique_ptr<int>> r = std::make_unique<int>(7);
  // A unique_ptr cannot be copied, so value() is called on an rvalue to let the pointer move out
  // of r.
  std::unique_ptr<int> taken = std::move(r).value();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(*taken, 7);
}

}  // namespace
}  // namespace kelvoria
