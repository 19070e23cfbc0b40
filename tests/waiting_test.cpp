// "wait" over the simulated desktop: elements that appear and go, window titles, a condition
// that already holds, running out of time, requests that ask for nothing, a hung application,
// and the sim's own timeline "apps" and change events it rests on.
#include "waiting/waiting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/protocol.h"
#include "reading_desktop.h"

namespace deskhand::testing {
namespace {

// The editor with its focused window "main" titled title and holding these controls.
Json editorWith(const std::string& title, Elements controls) {
  // Pid and window reference are the same in every state, so a later state reads as the same
  // editor changed, not as another application.
  return application(kPid, "com.example.editor", "Editor",
                     {window("main", title, std::move(controls))}, "main");
}

// The editor as it starts, and as other programs change it at the given virtual times.
Json changingDesktop(const std::string& title, Elements controls,
                     const std::vector<std::pair<double, Json>>& later, double axReadMs = 0) {
  Json desktop = {{"frontmost", kPid}, {"apps", {editorWith(title, std::move(controls))}}};
  if (axReadMs > 0) desktop["axReadMs"] = axReadMs;
  Json timeline = Json::array();
  // An entry's "apps" replaces the whole list of running applications, so each later state must be
  // a complete editor, with the controls that did not change as well.
  for (const auto& [t, app] : later) timeline.push_back({{"t", t}, {"apps", {app}}});
  desktop["timeline"] = timeline;
  return desktop;
}

// Goes through protocol::handle, so the cases check the request's parsing and the reply as a
// client gets it. "cmd" is filled in here, which is why the requests below leave it out.
Json reply(Desktop& d, const Json& request) {
  Json line = request;
  line["cmd"] = "wait";
  return protocol::handle(d.os(), line);
}

// The length of each pause in virtual milliseconds, which shows when the wait woke up and not just
// how long it took in total.
std::vector<Json> sleeps(const Desktop& d) {
  std::vector<Json> out;
  for (const Json& entry : d.sim().journalOps("sleep")) out.push_back(entry["ms"]);
  return out;
}

// One request against one desktop. Keys of the reply that expected does not list are ignored,
// apart from "els", which must then be absent.
struct WaitCase {
  const char* name;
  Json desktop;
  Json request;
  Json expected;             // the reply's keys that are checked, "els" as labels
  std::vector<Json> sleeps;  // the journal's sleeps, in order
};

class WaitTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitTest, AnswersWhenTheConditionHoldsOrTheTimeIsUp) {
  const WaitCase& c = GetParam();
  Desktop d(c.desktop);
  const Json r = reply(d, c.request);
  for (const auto& [key, value] : c.expected.items()) {
    // This has to be an ASSERT: r is const, and indexing a const Json with a missing key is
    // undefined behaviour.
    ASSERT_TRUE(r.contains(key)) << r.dump();
    if (key == "els") {
      Json labels = Json::array();
      for (const Json& el : r["els"]) labels.push_back(el["label"]);
      EXPECT_EQ(labels, value) << r.dump();
    } else {
      EXPECT_EQ(r[key], value) << key << " in " << r.dump();
    }
  }
  // Replies to a failed wait, a wait for something to go or a wait for a title alone must not
  // carry elements.
  if (!c.expected.contains("els")) {
    EXPECT_FALSE(r.contains("els")) << r.dump();
  }
  EXPECT_EQ(sleeps(d), c.sleeps);
}

// Save arrives at 300, inside the first second, so a wait for it is a single sleep cut short.
const Json kSaveLater =
    changingDesktop("Untitled", {button("Cancel")},
                    {{300, editorWith("Untitled", {button("Cancel"), button("Save")})}});
const Json kSpinnerGoes = changingDesktop(
    "Loading", {button("Cancel"), control("AXProgressIndicator", {{"AXTitle", "Loading page"}})},
    {{1500, editorWith("Loaded", {button("Cancel")})}});
// Save is there from the start and only the title changes, so a wait for both that answered before
// 2200 would have overlooked the title.
const Json kTitleLater = changingDesktop("Untitled", {button("Save")},
                                         {{2200, editorWith("Report.txt", {button("Save")})}});
// With an empty timeline only the time limit can end a wait for something that is not there.
const Json kNothingChanges = changingDesktop("Untitled", {button("Cancel")}, {});

// The sleeps show how a wait runs: at most 1000 ms at a time, cut short by a change or by the
// limit. The title change at 2200 gives 1000, 1000, 200, and a limit of 2500 without changes gives
// 1000, 1000, 500. In the last case the change at 100 brings no Save, so a second sleep of 600
// reaches the one at 700. A condition that already holds and a limit of 0 leave no sleeps, and -50
// counts as 0. The names become part of the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Conditions, WaitTest,
    ::testing::Values(
        WaitCase{"AppearsWhenTheApplicationAddsIt",
                 kSaveLater,
                 {{"text", "save"}},
                 {{"ok", true},
                  {"ms", 300},
                  {"els", {"Save"}},
                  {"title", "Untitled"},
                  {"app", {{"pid", kPid}, {"id", "com.example.editor"}, {"name", "Editor"}}}},
                 {300}},
        WaitCase{"GoesWhenNothingMatchesAnyMore",
                 kSpinnerGoes,
                 {{"text", "loading"}, {"gone", true}, {"pid", kPid}},
                 {{"ok", true}, {"ms", 1500}, {"title", "Loaded"}},
                 {1000, 500}},
        WaitCase{"TitleMatchedAsFindMatches",
                 kTitleLater,
                 {{"title", "REPORT.TXT"}},
                 {{"ok", true}, {"ms", 2200}, {"title", "Report.txt"}},
                 {1000, 1000, 200}},
        WaitCase{"TextAndTitleMustHoldTogether",
                 kTitleLater,
                 {{"title", "report"}, {"text", "Save"}},
                 {{"ok", true}, {"ms", 2200}, {"els", {"Save"}}},
                 {1000, 1000, 200}},
        WaitCase{"AlreadyTrueAnswersAtOnce",
                 kSaveLater,
                 {{"text", "cancel"}},
                 {{"ok", true}, {"ms", 0}, {"els", {"Cancel"}}},
                 {}},
        WaitCase{"AlreadyGoneAnswersAtOnce",
                 kSaveLater,
                 {{"text", "Save"}, {"gone", true}},
                 {{"ok", true}, {"ms", 0}},
                 {}},
        WaitCase{"TimesOutSayingWhatAndHowLong",
                 kNothingChanges,
                 {{"text", "Save"}, {"ms", 2500}},
                 {{"ok", false}, {"error", "等了 2500 毫秒，没等到「Save」出现"}},
                 {1000, 1000, 500}},
        WaitCase{
            "TimesOutOnEveryConditionAwaited",
            kNothingChanges,
            {{"text", "Cancel"}, {"gone", true}, {"title", "Done"}, {"ms", 800}},
            {{"ok", false}, {"error", "等了 800 毫秒，没等到「Cancel」消失、窗口标题含有「Done」"}},
            {800}},
        WaitCase{"ZeroMsLooksOnce",
                 kSaveLater,
                 {{"text", "Save"}, {"ms", 0}},
                 {{"ok", false}, {"error", "等了 0 毫秒，没等到「Save」出现"}},
                 {}},
        WaitCase{"MsIsTakenWithinItsRange",
                 kNothingChanges,
                 {{"text", "Save"}, {"ms", -50}},
                 {{"ok", false}, {"error", "等了 0 毫秒，没等到「Save」出现"}},
                 {}},
        WaitCase{"ChangesOfOtherKindsOnlyWakeItToLookAgain",
                 changingDesktop("Untitled", {button("Cancel")},
                                 {{100, editorWith("Untitled", {button("Cancel")})},
                                  {700, editorWith("Untitled", {button("Save")})}}),
                 {{"text", "Save"}},
                 {{"ok", true}, {"ms", 700}, {"els", {"Save"}}},
                 {100, 600}}),
    [](const auto& info) { return std::string(info.param.name); });

// The request for 600000 ms is cut to 60000, which makes sixty sleeps of 1000. The time is
// virtual, so the test itself does not take a minute.
TEST(WaitLimitsTest, LongestWaitIsAMinute) {
  Desktop d(kNothingChanges);
  const Json r = reply(d, {{"text", "Save"}, {"ms", 600000}});
  EXPECT_EQ(r["error"], "等了 60000 毫秒，没等到「Save」出现");
  EXPECT_EQ(sleeps(d).size(), 60u);
}

TEST(WaitRequestTest, AsksForSomethingToWaitFor) {
  // "gone" alone is no condition, and a number or a boolean counts as empty text instead of being
  // converted.
  const Json requests[] = {
      Json::object(),
      {{"text", ""}},
      {{"title", ""}, {"gone", true}},
      {{"text", " \xE2\x80\xA6 "}},  // nothing left once normalised
      {{"text", 12}, {"title", false}},
  };
  for (const Json& request : requests) {
    Desktop d(kSaveLater);
    EXPECT_EQ(reply(d, request),
              Json({{"ok", false}, {"error", "没说等什么（text 和 title 都是空的）"}}))
        << request.dump();
    // An empty journal shows that the request was turned down before any pause or input. Each
    // request gets a new desktop, so the journal speaks for that request alone.
    EXPECT_TRUE(d.sim().journal().empty()) << request.dump();
  }
}

TEST(WaitRequestTest, WithoutAFrontmostApplicationThereIsNothingToWaitOn) {
  Json desktop = kSaveLater;
  desktop["frontmost"] = nullptr;
  // A pid of 0 is treated like a missing one: both fall back to the frontmost application, which
  // this desktop lacks.
  for (const Json& request : {Json{{"text", "Save"}}, Json{{"text", "Save"}, {"pid", 0}}}) {
    Desktop d(desktop);
    EXPECT_EQ(reply(d, request), Json({{"ok", false}, {"error", "没有最前面的应用"}}));
  }
}

// Every read of the hung editor costs what a messaging timeout costs, so one look at it takes
// longer than the whole wait: the wait looks once, as "find" would, and never again.
TEST(WaitHungApplicationTest, CostsOneLookWhenThatOutlastsTheWaitAndProvesNothingGone) {
  const Json hung = changingDesktop("Untitled", {button("Cancel"), button("Save")}, {}, 1500);
  // The cost of one "find" on the same desktop is the yardstick for what a single look may take.
  Desktop found(hung);
  protocol::handle(found.os(), {{"cmd", "find"}, {"text", "Save"}});
  for (const bool gone : {false, true}) {
    Desktop d(hung);
    // Neither condition ever holds: Open does not exist, and Save never goes away. A reply of ok
    // would mean that a slow look had been taken as proof.
    const Json r = reply(d, {{"text", gone ? "Save" : "Open"}, {"gone", gone}, {"ms", 2000}});
    EXPECT_EQ(r["ok"], false) << r.dump();
    EXPECT_TRUE(sleeps(d).empty()) << r.dump();
    // The look runs past the 2000 ms limit because it is not broken off, while the upper bound
    // below leaves no room for a second one.
    EXPECT_GT(d.elapsedMs(), 2000) << r.dump();
    EXPECT_LE(d.elapsedMs(), found.elapsedMs()) << r.dump();
  }
}

// The callback gets the total time waited, first at 0 before any sleep, and its return value
// decides whether to go on. False at 3000 ends the wait long before its limit of 10000, with an
// error that gives the time really waited and differs from the one for running out of time.
TEST(WaitProgressTest, HearsTheTimeWaitedAboutOnceASecondAndCanStop) {
  Desktop d(kNothingChanges);
  std::vector<std::int64_t> heard;
  const waiting::WaitReply r =
      waiting::waitFor(d.os(), kPid, {.text = "Save", .gone = false, .title = ""}, 10000,
                       [&heard](std::int64_t waited) {
                         heard.push_back(waited);
                         return waited < 3000;
                       });
  EXPECT_EQ(heard, (std::vector<std::int64_t>{0, 1000, 2000, 3000}));
  EXPECT_EQ(r.object["error"], "没等完就停了（等了 3000 毫秒），还没等到「Save」出现");
}

TEST(SimTimelineAppsTest, ReplacesTheRunningApplicationsAndMayRepeatTheirNames) {
  // Both states use the reference "a", which is allowed because the later list replaces the
  // earlier one.
  SimFixture sim(R"({"frontmost": 1,
    "apps": [{"pid": 1, "name": "A", "ax": {"ref": "a", "attrs": {"AXTitle": "first"}}}],
    "timeline": [{"t": 50, "apps": [
      {"pid": 1, "name": "A", "ax": {"ref": "a", "attrs": {"AXTitle": "second"}}},
      {"pid": 2, "name": "B"}]}]})");
  Platform os = sim.os();
  EXPECT_EQ(*os.ax.copyAttribute(os.ax.application(1), "AXTitle").string(), "first");
  EXPECT_EQ(os.workspace.running().size(), 1u);
  // This sleep moves the virtual clock to 40, still short of the change at 50.
  EXPECT_FALSE(os.changes.waitForChange(40));  // not watching: a plain sleep
  os.changes.watch(1);
  // The change is now 10 ms away, so the call returns true after 10 of its 1000 ms; that is the
  // second sleep checked below.
  EXPECT_TRUE(os.changes.waitForChange(1000));
  os.changes.unwatch();
  EXPECT_EQ(*os.ax.copyAttribute(os.ax.application(1), "AXTitle").string(), "second");
  EXPECT_EQ(os.workspace.running().size(), 2u);
  EXPECT_EQ(os.workspace.byPid(2)->name, "B");
  std::vector<Json> slept;
  for (const Json& e : sim.journalOps("sleep")) slept.push_back(e["ms"]);
  EXPECT_EQ(slept, (std::vector<Json>{40, 10}));
}

TEST(SimTimelineAppsTest, RefusesMalformedApplications) {
  // An object where a list belongs, an application without a pid, and one reference used twice
  // within the same list.
  const char* desktops[] = {
      R"({"timeline": [{"t": 1, "apps": {}}]})",
      R"({"timeline": [{"t": 1, "apps": [{"name": "no pid"}]}]})",
      R"({"timeline": [{"t": 1, "apps": [{"pid": 1, "ax": {"ref": "x", "children": [{"ref": "x"}]}}]}]})",
  };
  for (const char* text : desktops) {
    std::string error;
    EXPECT_EQ(sim::SimDesktop::load(text, "", error), nullptr) << text;
    // The message must name the place in the timeline, so that the author of a desktop can find
    // the bad entry.
    EXPECT_NE(error.find("timeline[0].apps"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace deskhand::testing
