// Applications that fill their windows late: Chromium and Electron build their accessibility
// tree only once web accessibility is switched on, and show empty windows until then. Where the
// desktop says an application may do so ("fillsLate"), its first read waits for the content, 2 s
// at most, and only once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/protocol.h"
#include "reading_desktop.h"

namespace deskhand::testing {
namespace {

// Each case has an application of its own: the agent remembers the applications it has looked
// at for as long as it runs.
struct LateCase {
  const char* name;
  Pid pid;
  const char* id;
  bool webArea;    // the controls sit in a page, not straight in the window
  bool pageFirst;  // the window shows its empty page first, the page's content comes later
  double t;        // when the content comes; 0: never
  std::vector<Json> sleeps;
  bool found;
};

Json app(const LateCase& c, bool filled) {
  const Json greet = button("Greet");
  Json content = Json::array();
  if (c.webArea) {
    const Json page = node("AXWebArea", {{"AXURL", {{"url", "file:///page.html"}}}},
                           filled ? Elements{greet} : Elements(Json::array()));
    if (filled || c.pageFirst) content.push_back(node("AXGroup", Json::object(), {page}));
  } else if (filled) {
    content.push_back(greet);
  }
  Json record =
      application(c.pid, c.id, "App", {window("main", "Page", Elements(content))}, "main");
  record["fillsLate"] = true;
  return record;
}

Json desktopOf(const LateCase& c) {
  Json desktop = {{"frontmost", c.pid}, {"apps", {app(c, false)}}};
  if (c.t > 0) desktop["timeline"] = {{{"t", c.t}, {"apps", {app(c, true)}}}};
  return desktop;
}

std::vector<Json> sleepsOf(Desktop& d) {
  std::vector<Json> sleeps;
  for (const Json& entry : d.sim().journalOps("sleep")) sleeps.push_back(entry["ms"]);
  return sleeps;
}

class LateContentTest : public ::testing::TestWithParam<LateCase> {};

TEST_P(LateContentTest, FirstFindWaitsForTheWindowToFill) {
  const LateCase& c = GetParam();
  Desktop d(desktopOf(c));
  const Json reply = protocol::handle(d.os(), {{"cmd", "find"}, {"text", "greet"}});
  EXPECT_EQ(reply["els"].size(), c.found ? 1u : 0u) << reply.dump();
  EXPECT_EQ(sleepsOf(d), c.sleeps);
  // Waiting for nothing would be pointless: what wakes the application comes first.
  const auto sets = d.sim().journalOps("set");
  ASSERT_FALSE(sets.empty());
  EXPECT_EQ(sets[0]["attr"], "AXManualAccessibility");
}

INSTANTIATE_TEST_SUITE_P(Applications, LateContentTest,
                         ::testing::Values(LateCase{"BrowserWindowEmptyUntilWoken",
                                                    7101,
                                                    "com.google.chrome",
                                                    true,
                                                    false,
                                                    400,
                                                    {250, 150},
                                                    true},
                                           LateCase{"BrowserPageEmptyUntilWoken",
                                                    7102,
                                                    "com.google.chrome",
                                                    true,
                                                    true,
                                                    300,
                                                    {250, 50},
                                                    true},
                                           LateCase{"ElectronWindowEmptyUntilWoken",
                                                    7103,
                                                    "com.example.chat",
                                                    true,
                                                    false,
                                                    100,
                                                    {100},
                                                    true},
                                           LateCase{"NonBrowserWindowEmptyUntilWoken",
                                                    7104,
                                                    "com.example.editor",
                                                    false,
                                                    false,
                                                    200,
                                                    {200},
                                                    true},
                                           LateCase{"StillEmptyAfterTwoSecondsIsReadAsItIs",
                                                    7105,
                                                    "com.google.chrome",
                                                    true,
                                                    false,
                                                    5000,
                                                    {250, 250, 250, 250, 250, 250, 250, 250},
                                                    false}),
                         [](const auto& info) { return std::string(info.param.name); });

// An application that stays empty (a blank page) costs the wait once, not on every read.
TEST(LateContentOnceTest, WaitsOnlyOnTheFirstRead) {
  const LateCase c{"", 7106, "com.google.chrome", true, true, 0, {}, false};
  Desktop d(desktopOf(c));
  protocol::handle(d.os(), {{"cmd", "find"}, {"text", "greet"}});
  const std::size_t firstSleeps = sleepsOf(d).size();
  EXPECT_EQ(firstSleeps, 8u);
  for (const Json& request : {Json{{"cmd", "find"}, {"text", "greet"}}, Json{{"cmd", "elements"}},
                              Json{{"cmd", "front"}}}) {
    protocol::handle(d.os(), request);
    EXPECT_EQ(sleepsOf(d).size(), firstSleeps) << request.dump();
  }
}

// A window that has its content at the first look is read at once, and the application is not
// looked at again when it empties later.
TEST(LateContentOnceTest, FilledAtFirstIsReadAtOnce) {
  LateCase c{"", 7107, "com.google.chrome", true, false, 0, {}, true};
  Json desktop = {{"frontmost", c.pid}, {"apps", {app(c, true)}}};
  desktop["timeline"] = {{{"t", 1}, {"apps", {app(c, false)}}}};
  Desktop d(desktop);
  const Json found = protocol::handle(d.os(), {{"cmd", "find"}, {"text", "greet"}});
  EXPECT_EQ(found["els"].size(), 1u) << found.dump();
  d.os().clock.sleepMs(5);
  protocol::handle(d.os(), {{"cmd", "elements"}});
  EXPECT_EQ(sleepsOf(d), std::vector<Json>{5});
}

// Where the desktop reads windows as they are, an empty one is an empty answer at once.
TEST(LateContentOnceTest, ApplicationsThatDoNotFillLateAreNotWaitedFor) {
  const LateCase c{"", 7108, "com.google.chrome", true, false, 300, {}, false};
  Json desktop = desktopOf(c);
  desktop["apps"][0].erase("fillsLate");
  desktop["timeline"][0]["apps"][0].erase("fillsLate");
  Desktop d(desktop);
  const Json found = protocol::handle(d.os(), {{"cmd", "find"}, {"text", "greet"}});
  EXPECT_TRUE(found["els"].empty()) << found.dump();
  EXPECT_TRUE(sleepsOf(d).empty());
  // Web accessibility is switched on once, as for every find, not again to wake the window.
  std::size_t wakes = 0;
  for (const Json& set : d.sim().journalOps("set")) wakes += set["attr"] == "AXManualAccessibility";
  EXPECT_EQ(wakes, 1u);
}

// "front" reads the address of the page once it is there, and so do "elements", "at" and
// "press" read what the woken window holds.
TEST(LateContentCommandsTest, EveryReadWaits) {
  const Json requests[] = {
      {{"cmd", "front"}},
      {{"cmd", "elements"}},
      {{"cmd", "at_in"}, {"x", 15}, {"y", 25}, {"pid", 0}},
      {{"cmd", "press"}, {"x", 15}, {"y", 25}, {"pid", 0}},
  };
  Pid pid = 7110;
  for (Json request : requests) {
    const LateCase c{"", ++pid, "com.google.chrome", true, false, 300, {}, true};
    if (request.contains("pid")) request["pid"] = pid;
    Desktop d(desktopOf(c));
    const Json reply = protocol::handle(d.os(), request);
    const auto sleeps = sleepsOf(d);
    ASSERT_GE(sleeps.size(), 2u) << request.dump();
    EXPECT_EQ(sleeps[0], 250) << request.dump();
    EXPECT_EQ(sleeps[1], 50) << request.dump();
    if (request["cmd"] == "front") {
      EXPECT_EQ(reply["url"], "file:///page.html") << reply.dump();
    }
  }
}

}  // namespace
}  // namespace deskhand::testing
