/*
 * Checks the window-colour command in two ways: called directly with JSON arguments, and as a
 * message that passes through the bridge. A Recorder takes the place of the window, so a test can
 * tell both what was answered and whether a colour was applied. The parameterised tables pair an
 * input with its expected outcome, and one test body branches on whether success is expected.
 * Separate tests cover command names, call order and page origins.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kelvoria/host/bridge.hpp"
#include "kelvoria/host/commands.hpp"

namespace kelvoria::host {
namespace {

using nlohmann::json;
using Status = CommandResult::Status;

struct Recorder {
  std::vector<Rgba> applied;
  // The returned callback captures this, so the recorder must outlive the calls that use it.
  SetWindowBg fn() {
    return [this](Rgba c) { applied.push_back(c); };
  }
};

struct BgCase {
  const char* name;
  std::string args;             // JSON text of the argument object
  std::optional<Rgba> applied;  // set when the call succeeds
  std::string bad_arg;          // the argument the rejection must name
};

class SetWindowBgTest : public ::testing::TestWithParam<BgCase> {};

// A rejection has to leave the recorder empty, so all three channels must be validated before the
// colour is applied. For {"r":1,"g":2}, r and g are fine but b is missing, and still nothing may
// be recorded.
TEST_P(SetWindowBgTest, ValidatesInOrderAndAppliesOpaque) {
  const auto& c = GetParam();
  Recorder rec;
  const CommandResult r = handle_command("set_window_bg", json::parse(c.args), rec.fn());
  if (c.applied) {
    ASSERT_EQ(r.status, Status::handled) << r.error;
    EXPECT_TRUE(r.value.is_null());
    ASSERT_EQ(rec.applied.size(), 1u);
    EXPECT_EQ(rec.applied[0], *c.applied);
  } else {
    ASSERT_EQ(r.status, Status::rejected);
    EXPECT_TRUE(rec.applied.empty()) << "a rejected call must leave the colour alone";
    // The backticks keep a one-letter name from matching inside another word: a plain r would be
    // found in "error".
    EXPECT_NE(r.error.find("`" + c.bad_arg + "`"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("set_window_bg"), std::string::npos) << r.error;
  }
}

// Fractions, booleans and numeric text are refused rather than converted. RHuge is 2^64 - 1, which
// would turn into 255 if cut to a byte before the range check. Channels are checked in the order
// r, g, b: {"g":300,"b":-4} names the missing r, not g. Arguments that are no object count as r
// missing.
INSTANTIATE_TEST_SUITE_P(
    Args, SetWindowBgTest,
    ::testing::Values(BgCase{"White", R"({"r":255,"g":255,"b":255})", Rgba{255, 255, 255, 255}, ""},
                      BgCase{"Black", R"({"r":0,"g":0,"b":0})", Rgba{0, 0, 0, 255}, ""},
                      BgCase{"ExtraKeysIgnoredAlphaAlways255", R"({"r":1,"g":2,"b":3,"a":0})", Rgba{1, 2, 3, 255}, ""},
                      BgCase{"KeyOrderDoesNotMatter", R"({"b":3,"g":2,"r":1})", Rgba{1, 2, 3, 255}, ""},
                      BgCase{"RTooLarge", R"({"r":256,"g":0,"b":0})", std::nullopt, "r"},
                      BgCase{"RNegative", R"({"r":-1,"g":0,"b":0})", std::nullopt, "r"},
                      BgCase{"RFraction", R"({"r":1.5,"g":0,"b":0})", std::nullopt, "r"},
                      BgCase{"RString", R"({"r":"1","g":0,"b":0})", std::nullopt, "r"},
                      BgCase{"RBoolean", R"({"r":true,"g":0,"b":0})", std::nullopt, "r"},
                      BgCase{"RNull", R"({"r":null,"g":0,"b":0})", std::nullopt, "r"},
                      BgCase{"RHuge", R"({"r":18446744073709551615,"g":0,"b":0})", std::nullopt, "r"},
                      BgCase{"GTooLarge", R"({"r":1,"g":999,"b":0})", std::nullopt, "g"},
                      BgCase{"BMissing", R"({"r":1,"g":2})", std::nullopt, "b"},
                      BgCase{"Empty", R"({})", std::nullopt, "r"},
                      BgCase{"FirstBadWinsRMissing", R"({"g":300,"b":-4})", std::nullopt, "r"},
                      BgCase{"FirstBadWinsG", R"({"r":1,"g":256,"b":-5})", std::nullopt, "g"},
                      BgCase{"ArgsNotAnObject", R"([1,2,3])", std::nullopt, "r"},
                      BgCase{"ArgsNull", R"(null)", std::nullopt, "r"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandTable, OtherNamesAreNotHandled) {
  Recorder rec;
  const json args = json::parse(R"({"r":1,"g":2,"b":3})");
  // Matching is exact: a trailing blank, other letter case, a longer name or a mere prefix all
  // miss, even though the arguments are valid.
  for (const char* name : {"", "set_window_bg ", "SET_WINDOW_BG", "set_window_bgx", "set_window", "close"}) {
    const CommandResult r = handle_command(name, args, rec.fn());
    EXPECT_EQ(r.status, Status::not_handled) << name;
  }
  EXPECT_TRUE(rec.applied.empty());
}

TEST(CommandTable, ColoursApplyInCallOrder) {
  Recorder rec;
  // Distinct values make a swapped or lost call visible in the checks below.
  for (int v : {10, 20, 30}) handle_command("set_window_bg", json{{"r", v}, {"g", v}, {"b", v}}, rec.fn());
  ASSERT_EQ(rec.applied.size(), 3u);
  EXPECT_EQ(rec.applied.back(), (Rgba{30, 30, 30, 255}));
  EXPECT_EQ(rec.applied.front(), (Rgba{10, 10, 10, 255}));
}

struct MessageCase {
  const char* name;
  std::string message;
  bool ok;
  std::string expect;  // reply JSON when ok, a fragment of the error otherwise
};

class BridgeMessage : public ::testing::TestWithParam<MessageCase> {};

// Success replies are compared whole, while errors are compared by fragment, so their wording may
// change around it.
TEST_P(BridgeMessage, RepliesOrRejects) {
  const auto& c = GetParam();
  Recorder rec;
  const BridgeReply reply = dispatch_bridge_message(c.message, rec.fn());
  ASSERT_EQ(reply.ok, c.ok) << reply.error;
  if (c.ok) {
    EXPECT_EQ(reply.json, c.expect);
  } else {
    EXPECT_NE(reply.error.find(c.expect), std::string::npos) << reply.error;
    EXPECT_TRUE(rec.applied.empty());
  }
}

// A missing args member is reported as a missing r, whereas a missing or non-text cmd makes the
// message malformed.
INSTANTIATE_TEST_SUITE_P(
    Messages, BridgeMessage,
    ::testing::Values(
        MessageCase{"SetsColour", R"({"cmd":"set_window_bg","args":{"r":1,"g":2,"b":3}})", true, "null"},
        MessageCase{"BadArgumentNamesIt", R"({"cmd":"set_window_bg","args":{"r":256,"g":0,"b":0}})", false, "`r`"},
        MessageCase{"NoArgsMeansMissingR", R"({"cmd":"set_window_bg"})", false, "`r`"},
        MessageCase{"UnknownCommand", R"({"cmd":"open_devtools","args":{}})", false, "unknown command `open_devtools`"},
        MessageCase{"NotJson", "set_window_bg", false, "malformed"},
        MessageCase{"NoCommandName", R"({"args":{}})", false, "malformed"},
        MessageCase{"CommandNameNotText", R"({"cmd":5})", false, "malformed"},
        MessageCase{"NotAnObject", R"(["set_window_bg"])", false, "malformed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BridgeOrigin, OnlyTheAppsOwnPages) {
  const std::string origin = "kelvoria://app";
  for (const char* ok : {"kelvoria://app", "kelvoria://app/", "kelvoria://app/notes?x", "kelvoria://app#top"}) {
    EXPECT_TRUE(is_own_origin(ok, origin)) << ok;
  }
  for (const char* bad : {"kelvoria://apple/", "kelvoria://ap", "https://kelvoria.app/", "about:blank", ""}) {
    EXPECT_FALSE(is_own_origin(bad, origin)) << bad;
  }
}

}  // namespace
}  // namespace kelvoria::host
