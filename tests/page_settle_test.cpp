// Reading a browser's page while it is still loading: "elements", "find", "at" and "press" first
// wait for the page's document to settle, 1 s at most, looking again as the browser changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/protocol.h"
#include "reading_desktop.h"

namespace deskhand::testing {
namespace {

// A browser (or another application) whose focused window shows a page with these attributes
// and controls.
Json browser(const std::string& id, Json pageAttrs, Elements controls) {
  pageAttrs["AXRole"] = "AXWebArea";
  const Json page = {{"attrs", pageAttrs}, {"children", controls.json}};
  return application(kPid, id, "Browser",
                     {window("main", "Page", {node("AXGroup", Json::object(), {page})})}, "main");
}

const Json kLoading = {{"AXElementBusy", true}};
const Json kNoSizeYet = {{"AXSize", {{"size", {0, 0}}}}};
const Json kLoaded = {{"AXElementBusy", false}, {"AXSize", {{"size", {800, 500}}}}};

// The page as it starts, and loaded from t on (no change when t is 0).
Json desktopOf(const std::string& id, const Json& pageAttrs, double t) {
  Json desktop = {{"frontmost", kPid}, {"apps", {browser(id, pageAttrs, {button("Sign up")})}}};
  if (t > 0)
    desktop["timeline"] = {
        {{"t", t}, {"apps", {browser(id, kLoaded, {button("Sign up"), button("Sign in")})}}}};
  return desktop;
}

struct SettleCase {
  const char* name;
  Json desktop;
  std::vector<Json> sleeps;  // before the page is read
  bool signInFound;
};

class PageSettleTest : public ::testing::TestWithParam<SettleCase> {};

TEST_P(PageSettleTest, FindReadsThePageOnceItHasLoaded) {
  const SettleCase& c = GetParam();
  Desktop d(c.desktop);
  const Json reply = protocol::handle(d.os(), {{"cmd", "find"}, {"text", "sign in"}});
  EXPECT_EQ(reply["els"].size(), c.signInFound ? 1u : 0u) << reply.dump();
  std::vector<Json> sleeps;
  for (const Json& entry : d.sim().journalOps("sleep")) sleeps.push_back(entry["ms"]);
  EXPECT_EQ(sleeps, c.sleeps);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageSettleTest,
    ::testing::Values(
        SettleCase{
            "BusyUntilItLoads", desktopOf("org.mozilla.firefox", kLoading, 300), {250, 50}, true},
        SettleCase{"WithoutASizeUntilItLoads",
                   desktopOf("com.apple.Safari", kNoSizeYet, 120),
                   {120},
                   true},
        SettleCase{"StillLoadingAfterOneSecondIsReadAsItIs",
                   desktopOf("org.mozilla.firefox", kLoading, 5000),
                   {250, 250, 250, 250},
                   false},
        SettleCase{"LoadedIsReadAtOnce", desktopOf("org.mozilla.firefox", kLoaded, 300), {}, false},
        SettleCase{
            "NotABrowserIsReadAtOnce", desktopOf("com.example.editor", kLoading, 300), {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageSettleCommandsTest, ElementsAtAndPressWaitToo) {
  const Json requests[] = {
      {{"cmd", "elements"}},
      {{"cmd", "at"}, {"x", 5}, {"y", 5}},
      {{"cmd", "at_in"}, {"x", 5}, {"y", 5}, {"pid", kPid}},
      {{"cmd", "press"}, {"x", 5}, {"y", 5}, {"pid", kPid}},
  };
  for (const Json& request : requests) {
    Desktop d(desktopOf("org.mozilla.firefox", kLoading, 300));
    protocol::handle(d.os(), request);
    const auto sleeps = d.sim().journalOps("sleep");
    ASSERT_GE(sleeps.size(), 2u) << request.dump();
    EXPECT_EQ(sleeps[0]["ms"], 250) << request.dump();
    EXPECT_EQ(sleeps[1]["ms"], 50) << request.dump();
  }
}

}  // namespace
}  // namespace deskhand::testing
