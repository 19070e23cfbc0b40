#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "protocol/protocol.h"
#include "tests/support/expected_journal.h"
#include "tests/support/prepared_desktop.h"

namespace deskhand {
namespace {

using Json = nlohmann::json;
using testing::ExpectedJournal;
using testing::PreparedDesktop;

constexpr int kMoved = 5, kLeftDown = 1, kLeftUp = 2;
constexpr int kActionFailed = -25200, kUnsupported = -25205;
const Json kNone = nullptr;

// One application (pid 42) whose window holds one thing per press outcome, each hit in its
// own 10-point square along the x axis.
const char kDesktop[] = R"({
  "apps": [{"pid": 42, "id": "com.example.editor", "name": "Editor", "ax": {
    "attrs": {"AXRole": "AXApplication"},
    "children": [{"ref": "win", "attrs": {"AXRole": "AXWindow", "AXTitle": "Main"}, "children": [
      {"ref": "ok", "attrs": {"AXRole": "AXButton", "AXTitle": "OK"}, "actions": {"AXPress": 0},
       "children": [{"ref": "okText", "attrs": {"AXRole": "AXStaticText", "AXValue": "OK"}}]},
      {"ref": "row", "attrs": {"AXRole": "AXRow"}, "actions": {"AXPress": 0}, "children": [
        {"ref": "stuck", "attrs": {"AXRole": "AXButton", "AXTitle": "Stuck"},
         "actions": {"AXShowMenu": 0, "AXPress": -25200}}]},
      {"ref": "pane", "attrs": {"AXRole": "AXGroup"}, "children": [
        {"ref": "form", "attrs": {"AXRole": "AXGroup"}, "children": [
          {"ref": "field", "attrs": {"AXRole": "AXTextField", "AXTitle": "Name"},
           "settable": {"AXFocused": 0}}]}]},
      {"ref": "cell", "attrs": {"AXRole": "AXCell"}, "actions": {"AXPress": 0}, "children": [
        {"ref": "outer", "attrs": {"AXRole": "AXGroup"}, "children": [
          {"ref": "inner", "attrs": {"AXRole": "AXGroup"}, "children": [
            {"ref": "deep", "attrs": {"AXRole": "AXImage", "AXDescription": "Icon"}}]}]}]},
      {"ref": "label", "attrs": {"AXRole": "AXGroup"}, "actions": {"AXPress": 0}, "children": [
        {"ref": "email", "attrs": {"AXRole": "AXTextField", "AXTitle": "Email"},
         "settable": {"AXFocused": 0}}]},
      {"ref": "city", "attrs": {"AXRole": "AXComboBox", "AXTitle": "City"},
       "actions": {"AXPress": 0}, "settable": {"AXFocused": 0}},
      {"ref": "notes", "attrs": {"AXRole": "AXGroup"}, "actions": {"AXPress": 0}, "children": [
        {"ref": "area", "attrs": {"AXRole": "AXTextArea", "AXTitle": "Notes"}}]}]}]}}],
  "hits": [
    {"rect": [0, 0, 10, 10], "element": "okText", "pid": 42},
    {"rect": [10, 0, 10, 10], "element": "stuck", "pid": 42},
    {"rect": [20, 0, 10, 10], "element": "field", "pid": 42},
    {"rect": [30, 0, 10, 10], "element": "deep", "pid": 42},
    {"rect": [40, 0, 10, 10], "element": "email", "pid": 42},
    {"rect": [50, 0, 10, 10], "element": "city", "pid": 42},
    {"rect": [60, 0, 10, 10], "element": "area", "pid": 42}]
})";

// What every press does first: web-content accessibility is switched on for the pid.
ExpectedJournal webAXOn() {
  ExpectedJournal e;
  e.set("app:42", "AXManualAccessibility", kUnsupported);
  e.set("app:42", "AXEnhancedUserInterface", kUnsupported);
  return e;
}

ExpectedJournal& clickAt(ExpectedJournal& e, double x, double y, bool dbl) {
  e.mouse(kMoved, x, y, 0, 1, kNone, 42).sleep(40);
  e.mouse(kLeftDown, x, y, 0, 1, kNone, 42).sleep(30);
  e.mouse(kLeftUp, x, y, 0, 1, kNone, 42);
  if (dbl) {
    e.sleep(60).mouse(kLeftDown, x, y, 0, 2, kNone, 42).sleep(30);
    e.mouse(kLeftUp, x, y, 0, 2, kNone, 42);
  }
  return e;
}

struct PressCase {
  std::string name;
  double x;
  bool dbl;
  std::string how;
  Json role;   // of the described element; null for "event"
  Json label;  // likewise
  ExpectedJournal journal;
};

class Press : public ::testing::TestWithParam<PressCase> {};

TEST_P(Press, TakesTheFirstWayThatWorksAndSaysWhich) {
  const PressCase& c = GetParam();
  PreparedDesktop sim(kDesktop);
  const Json reply = protocol::handle(
      sim.os(), {{"cmd", "press"}, {"pid", 42}, {"x", c.x}, {"y", 5}, {"double", c.dbl}});
  ASSERT_EQ(reply["ok"], true);
  const Json& el = reply["el"];
  EXPECT_EQ(el["how"], c.how);
  if (c.how == "event") {
    EXPECT_EQ(el, (Json{{"how", "event"}}));
  } else {
    EXPECT_EQ(el["role"], c.role);
    EXPECT_EQ(el["label"], c.label);
    EXPECT_EQ(el["app"]["pid"], 42);
  }
  EXPECT_EQ(sim.journal(), c.journal.entries());
}

ExpectedJournal pressed(std::initializer_list<std::pair<const char*, int>> actions) {
  ExpectedJournal e = webAXOn();
  for (const auto& [ref, result] : actions) e.action(ref, "AXPress", result);
  return e;
}

ExpectedJournal focusFailsThenClick(const char* ref, double x, bool dbl) {
  ExpectedJournal e = webAXOn();
  e.set(ref, "AXFocused", kUnsupported);
  return clickAt(e, x, 5, dbl);
}

ExpectedJournal clickOnly(double x, bool dbl) {
  ExpectedJournal e = webAXOn();
  return clickAt(e, x, 5, dbl);
}

INSTANTIATE_TEST_SUITE_P(
    Ladder, Press,
    ::testing::Values(
        // The text has no "AXPress"; its parent the button has, and the text is described as
        // that button.
        PressCase{"TextOfAButtonPressesTheButton", 5, false, "press", "AXButton", "OK",
                  pressed({{"ok", 0}})},
        PressCase{"DoublePressesTwiceBackToBack", 5, true, "press", "AXButton", "OK",
                  pressed({{"ok", 0}, {"ok", 0}})},
        PressCase{"FailingPressMovesOnToTheParent", 15, false, "press", "AXButton", "Stuck",
                  pressed({{"stuck", kActionFailed}, {"row", 0}})},
        PressCase{"DoubleAfterAFailingPressRepeatsOnTheOneThatWorked", 15, true, "press",
                  "AXButton", "Stuck", pressed({{"stuck", kActionFailed}, {"row", 0}, {"row", 0}})},
        PressCase{"NothingPressableTakesTheFocus", 25, false, "focus", "AXTextField", "Name",
                  ExpectedJournal(webAXOn()).set("field", "AXFocused", 0)},
        // What takes typing is focused, as a click would; neither its own action nor its
        // label's is taken for a press.
        PressCase{"FieldInAPressableLabelTakesTheFocus", 45, false, "focus", "AXTextField", "Email",
                  ExpectedJournal(webAXOn()).set("email", "AXFocused", 0)},
        PressCase{"PressableComboBoxTakesTheFocus", 55, false, "focus", "AXComboBox", "City",
                  ExpectedJournal(webAXOn()).set("city", "AXFocused", 0)},
        PressCase{"TextAreaRefusingTheFocusIsClicked", 65, false, "event", kNone, kNone,
                  focusFailsThenClick("area", 65, false)},
        PressCase{"PressableOnlyTooFarUpIsClicked", 35, false, "event", kNone, kNone,
                  focusFailsThenClick("deep", 35, false)},
        PressCase{"NoElementIsClicked", 500, false, "event", kNone, kNone, clickOnly(500, false)},
        PressCase{"NoElementWithDoubleIsDoubleClicked", 500, true, "event", kNone, kNone,
                  clickOnly(500, true)},
        // Past the single-precision range the hit test looks at infinity and finds nothing.
        PressCase{"PointBeyondSinglePrecisionIsClicked", 1e300, false, "event", kNone, kNone,
                  clickOnly(1e300, false)}),
    [](const ::testing::TestParamInfo<PressCase>& info) { return info.param.name; });

TEST(PressRequest, WithoutAPidRefusesAndTouchesNothing) {
  for (const Json& pid : {Json(), Json("42"), Json(42.5)}) {
    PreparedDesktop sim(kDesktop);
    Json request = {{"cmd", "press"}, {"x", 5}, {"y", 5}};
    if (!pid.is_null()) request["pid"] = pid;
    EXPECT_EQ(protocol::handle(sim.os(), request),
              (Json{{"ok", false}, {"error", "没说是哪个应用"}}))
        << pid;
    EXPECT_TRUE(sim.journal().empty()) << pid;
  }
}

}  // namespace
}  // namespace deskhand
