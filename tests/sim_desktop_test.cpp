// The simulated desktop against its file and journal formats: what each platform operation
// answers for a desktop snippet, and what the journal records.
#include "platform/sim/sim_desktop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/sim_fixture.h"

namespace deskhand {
namespace {

using nlohmann::json;
using platform::Element;
using platform::Value;
using testing::SimFixture;

// A value as comparable JSON: "absent", the plain value, or a tagged object.
json describe(const Value& v) {
  // JSON has no NaN, and NaN does not compare equal to itself. It becomes the text "NaN", the same
  // spelling the desktop file uses, so that expected values can name it.
  const auto number = [](double d) { return std::isnan(d) ? json("NaN") : json(d); };
  if (v.string()) return *v.string();
  // The condition asks whether the value is a boolean, not whether it is true, so a stored false
  // is described as false and does not fall through to "absent".
  if (v.boolean()) return *v.boolean();
  if (v.number()) return number(*v.number());
  if (v.point()) return {{"point", {number(v.point()->x), number(v.point()->y)}}};
  if (v.size()) return {{"size", {number(v.size()->w), number(v.size()->h)}}};
  if (v.url()) return {{"url", v.url()->text}};
  // An element is reduced to a tag that does not say which element it is; tests that care compare
  // the handles with os.ax.equal.
  if (v.element()) return "element";
  if (v.array()) {
    json items = json::array();
    // Items that cannot be read stay in the list as "absent", so the other items keep their
    // positions.
    for (const Value& item : *v.array()) items.push_back(describe(item));
    return items;
  }
  return "absent";
}

std::string appWithAttrs(const json& attrs) {
  // The extra braces after "apps" make an array holding one object. With one pair fewer, the key
  // and value pairs would become the object itself and "apps" would not be a list.
  return json{{"apps", {{{"pid", 10}, {"ax", {{"attrs", attrs}}}}}}}.dump();
}

// One attribute value as the desktop file writes it, and what describe() must give after it is
// read. The name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
struct ValueCase {
  const char* name;
  json attr;
  json expected;
};

class AttributeValueTest : public ::testing::TestWithParam<ValueCase> {};

// Stores the case's value as attribute "A" of application 10 and reads it back through the
// platform interface, which covers both the parsing and the kind of value that results.
TEST_P(AttributeValueTest, ReadsAsItsKind) {
  const ValueCase& c = GetParam();
  SimFixture sim(appWithAttrs({{"A", c.attr}}));
  Platform os = sim.os();
  EXPECT_EQ(describe(os.ax.copyAttribute(os.ax.application(10), "A")), c.expected);
}

// Null and an error code both read as "absent". Within the array the error leaves "absent" in
// third place and the empty array stays an empty array. For "SizeWithNaN" the text "NaN" is loaded
// as a NaN width, which describe() turns back into text, while the height 4 reads as a number.
INSTANTIATE_TEST_SUITE_P(
    Kinds, AttributeValueTest,
    ::testing::Values(
        ValueCase{"String", "Save", "Save"}, ValueCase{"Boolean", true, true},
        ValueCase{"Integer", 3, 3.0}, ValueCase{"Fraction", 2.5, 2.5},
        ValueCase{"Null", nullptr, "absent"},
        ValueCase{"Point", {{"point", {1, -2.5}}}, {{"point", {1.0, -2.5}}}},
        ValueCase{"SizeWithNaN", {{"size", {"NaN", 4}}}, {{"size", {"NaN", 4.0}}}},
        ValueCase{"Url", {{"url", "file:///Applications/"}}, {{"url", "file:///Applications/"}}},
        ValueCase{"Error", {{"error", -25212}}, "absent"},
        ValueCase{"Array", json::array({1, "a", {{"error", -25200}}, json::array()}),
                  json::array({1.0, "a", "absent", json::array()})}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers a missing attribute, attributes that hold elements, and the rule that reading several
// attributes at once gives the same values as reading them one at a time.
TEST(SimAccessibilityTest, MissingAttributesAndElementValues) {
  // Under "attrs" a {"ref": "w"} points to the element that "children" defines with that ref. It
  // may stand before the definition in the text, as it does here.
  SimFixture sim(R"({"apps": [{"pid": 10, "ax": {"ref": "app",
      "attrs": {"AXFocusedWindow": {"ref": "w"}, "AXWindows": [{"ref": "w"}]},
      "children": [{"ref": "w", "attrs": {"AXRole": "AXWindow"}}]}}]})");
  Platform os = sim.os();
  const Element app = os.ax.application(10);
  EXPECT_TRUE(os.ax.copyAttribute(app, "AXTitle").absent());

  // The pointer from element() points into this Value, so the Value is kept in a variable for as
  // long as the pointer is used.
  const Value focused = os.ax.copyAttribute(app, "AXFocusedWindow");
  ASSERT_NE(focused.element(), nullptr);
  EXPECT_EQ(*os.ax.copyAttribute(*focused.element(), "AXRole").string(), "AXWindow");
  const Value windows = os.ax.copyAttribute(app, "AXWindows");
  ASSERT_EQ(describe(windows), json::array({"element"}));
  // The two handles come from separate reads of different attributes and must still count as the
  // same element; equality is about the element behind a handle.
  EXPECT_TRUE(os.ax.equal(*focused.element(), *(*windows.array())[0].element()));
  EXPECT_FALSE(os.ax.equal(*focused.element(), app));

  // A batched read gives, name by name, what single reads give.
  const std::string_view names[] = {"AXWindows", "AXTitle", "AXChildren"};
  const std::vector<Value> batch = os.ax.copyAttributes(app, names);
  // The sizes must agree before the loop indexes into names and batch by the same number.
  ASSERT_EQ(batch.size(), 3u);
  for (std::size_t i = 0; i < batch.size(); ++i)
    EXPECT_EQ(describe(batch[i]), describe(os.ax.copyAttribute(app, names[i]))) << names[i];
  // The loop compares the two ways of reading with each other. This line ties the batch to a known
  // answer, so that both being absent would not pass.
  EXPECT_EQ(describe(batch[2]), json::array({"element"}));
}

// Parents and children are derived from the nesting in "children", unless "attrs" names "AXParent"
// or "AXChildren" itself. Here "c" overrides its parent with null and "d" overrides its children
// with "b".
TEST(SimAccessibilityTest, ChildrenAndParents) {
  SimFixture sim(R"({"apps": [{"pid": 10, "ax": {"children": [
      {"ref": "a", "children": [{"ref": "b"}, {"ref": "c", "attrs": {"AXParent": null}}]},
      {"ref": "d", "attrs": {"AXChildren": [{"ref": "b"}]}, "children": [{"ref": "e"}]}]}}]})");
  Platform os = sim.os();
  const Element app = os.ax.application(10);
  const Value top = os.ax.copyAttribute(app, "AXChildren");
  ASSERT_EQ(describe(top), json::array({"element", "element"}));
  const Element a = *(*top.array())[0].element();
  const Element d = *(*top.array())[1].element();

  // The application element is the top of its tree and has no parent to report.
  EXPECT_TRUE(os.ax.copyAttribute(app, "AXParent").absent());
  EXPECT_TRUE(os.ax.equal(*os.ax.copyAttribute(a, "AXParent").element(), app));

  const Value inA = os.ax.copyAttribute(a, "AXChildren");
  ASSERT_EQ(describe(inA), json::array({"element", "element"}));
  const Element b = *(*inA.array())[0].element();
  EXPECT_TRUE(os.ax.equal(*os.ax.copyAttribute(b, "AXParent").element(), a));
  // "c" lies inside "a", but its explicit null for "AXParent" replaces the parent that the nesting
  // would give.
  EXPECT_TRUE(os.ax.copyAttribute(*(*inA.array())[1].element(), "AXParent").absent());
  // An element without a "children" key reads as absent and not as an empty array, so callers have
  // to handle both.
  EXPECT_EQ(describe(os.ax.copyAttribute(b, "AXChildren")), "absent");

  // "attrs" names AXChildren: it wins over "children".
  const Value inD = os.ax.copyAttribute(d, "AXChildren");
  // The answer is the one element "b" from "attrs"; "e", which is nested under "children", does
  // not appear.
  ASSERT_EQ(describe(inD), json::array({"element"}));
  EXPECT_TRUE(os.ax.equal(*(*inD.array())[0].element(), b));
}

// An element marked "hiddenUntilPressed" behaves like a closed menu: its children appear once
// "AXPress" answers 0, and "AXCancel" hides them again whatever code it answers.
TEST(SimAccessibilityTest, HiddenChildrenShowAfterASuccessfulPressUntilCancel) {
  SimFixture sim(R"({"apps": [{"pid": 10, "ax": {"children": [
      {"ref": "menu", "hiddenUntilPressed": true, "actions": {"AXPress": 0, "AXCancel": -25200},
       "children": [{"ref": "item"}]},
      {"ref": "stuck", "hiddenUntilPressed": true, "actions": {"AXPress": -25200},
       "children": [{"ref": "x"}]}]}}]})");
  Platform os = sim.os();
  const Value top = os.ax.copyAttribute(os.ax.application(10), "AXChildren");
  const Element menu = *(*top.array())[0].element();
  const Element stuck = *(*top.array())[1].element();
  // Dereferences the array without a check, so it relies on hidden children reading as an empty
  // array. An absent value here would crash the test instead of failing it.
  const auto childCount = [&](const Element& e) {
    return os.ax.copyAttribute(e, "AXChildren").array()->size();
  };

  EXPECT_EQ(childCount(menu), 0u);
  EXPECT_EQ(os.ax.performAction(menu, "AXPress"), 0);
  EXPECT_EQ(childCount(menu), 1u);
  // The cancel answers an error and still closes the menu. Callers cannot conclude from the code
  // alone that the children are still there.
  EXPECT_EQ(os.ax.performAction(menu, "AXCancel"), -25200);
  EXPECT_EQ(childCount(menu), 0u);

  // A press that answers an error reveals nothing, in contrast to the cancel above.
  EXPECT_EQ(os.ax.performAction(stuck, "AXPress"), -25200);
  EXPECT_EQ(childCount(stuck), 0u);
}

// Checks the codes that actions and attribute sets answer from the desktop file, the codes for
// those the file does not mention, and how each attempt is written to the journal, failed ones
// included.
TEST(SimAccessibilityTest, ActionsAndSettableAnswerTheirCodesAndAreJournaled) {
  // Four kinds of element: "ok" has a ref, its sibling has none, application 10 has none and
  // answers an error for its action names, and application 11 has the ref "second". The difference
  // shows in the "element" field of the journal.
  SimFixture sim(R"({"apps": [
      {"pid": 10, "ax": {"actionNames": {"error": -25204}, "children": [
        {"ref": "ok", "actions": {"AXShowMenu": 0, "AXPress": -25204},
         "attrs": {"AXFocused": false}, "settable": {"AXFocused": 0}},
        {"actions": {}}]}},
      {"pid": 11, "ax": {"ref": "second"}}]})");
  Platform os = sim.os();
  const Element app = os.ax.application(10);
  const Value top = os.ax.copyAttribute(app, "AXChildren");
  const Element ok = *(*top.array())[0].element();
  const Element anonymous = *(*top.array())[1].element();

  // The names come in the order of the file. If the loader sorted the keys, "AXPress" would come
  // before "AXShowMenu" and this would fail.
  EXPECT_EQ(os.ax.actionNames(ok), (std::vector<std::string>{"AXShowMenu", "AXPress"}));
  EXPECT_EQ(os.ax.actionNames(anonymous), std::vector<std::string>{});
  // A failed query gives no list at all, which is different from the empty list of an element that
  // has no actions.
  EXPECT_FALSE(os.ax.actionNames(app).has_value());

  EXPECT_EQ(os.ax.performAction(ok, "AXPress"), -25204);
  // "AXRaise" is not among the element's "actions", so the answer is -25206, while the listed
  // "AXPress" above answers the code written for it.
  EXPECT_EQ(os.ax.performAction(ok, "AXRaise"), -25206);
  EXPECT_EQ(os.ax.performAction(anonymous, "AXPress"), -25206);
  EXPECT_EQ(os.ax.setAttribute(ok, "AXFocused", true), 0);
  // An attribute that "settable" does not list answers -25205. This also holds for the two
  // accessibility switches on application elements, and the attempts are journaled all the same.
  EXPECT_EQ(os.ax.setAttribute(app, "AXManualAccessibility", true), -25205);
  EXPECT_EQ(os.ax.setAttribute(os.ax.application(11), "AXEnhancedUserInterface", true), -25205);
  // Setting answers; it does not change what is read.
  EXPECT_EQ(*os.ax.copyAttribute(ok, "AXFocused").boolean(), false);

  // Failed actions are entries like any other. The element without a ref is journaled as null, so
  // its entry does not tell which element was meant.
  EXPECT_EQ(sim.journalOps("action"), (std::vector<json>{{{"t", 0},
                                                          {"op", "action"},
                                                          {"element", "ok"},
                                                          {"action", "AXPress"},
                                                          {"result", -25204}},
                                                         {{"t", 0},
                                                          {"op", "action"},
                                                          {"element", "ok"},
                                                          {"action", "AXRaise"},
                                                          {"result", -25206}},
                                                         {{"t", 0},
                                                          {"op", "action"},
                                                          {"element", nullptr},
                                                          {"action", "AXPress"},
                                                          {"result", -25206}}}));
  // An application element without a ref is named "app:" and its pid, while one with a ref is
  // named by that ref. The value that was set is not part of the entry.
  EXPECT_EQ(sim.journalOps("set"),
            (std::vector<json>{
                {{"t", 0}, {"op", "set"}, {"element", "ok"}, {"attr", "AXFocused"}, {"result", 0}},
                {{"t", 0},
                 {"op", "set"},
                 {"element", "app:10"},
                 {"attr", "AXManualAccessibility"},
                 {"result", -25205}},
                {{"t", 0},
                 {"op", "set"},
                 {"element", "second"},
                 {"attr", "AXEnhancedUserInterface"},
                 {"result", -25205}}}));
}

// Covers which process an element belongs to, when two handles are equal, and how handles behave
// for applications that do not exist and for no element at all.
TEST(SimAccessibilityTest, ApplicationElementsAndPids) {
  // An element takes the pid of the application it is nested in, unless it has its own "pid". A
  // null there makes the pid unknown, and a number such as 77 replaces it. Elements under
  // "systemWide" have no application to inherit from.
  SimFixture sim(R"({"apps": [
      {"pid": 10, "ax": {"children": [{"ref": "own"}, {"ref": "none", "pid": null},
                                      {"ref": "other", "pid": 77}]}},
      {"pid": 11}],
    "systemWide": {"ref": "sys", "attrs": {"AXFocusedUIElement": {"ref": "own"}},
                   "children": [{"ref": "floating"}, {"ref": "pinned", "pid": 12}]}})");
  Platform os = sim.os();
  // Takes the child by its position, not by its ref. The handle is returned by value because the
  // Value it is read from is a temporary that ends with the statement.
  const auto byRef = [&](const Element& root, std::size_t i) {
    return *(*os.ax.copyAttribute(root, "AXChildren").array())[i].element();
  };
  const Element app = os.ax.application(10);
  EXPECT_EQ(os.ax.pidOf(app), 10);
  EXPECT_EQ(os.ax.pidOf(byRef(app, 0)), 10);
  EXPECT_EQ(os.ax.pidOf(byRef(app, 1)), std::nullopt);
  EXPECT_EQ(os.ax.pidOf(byRef(app, 2)), 77);
  // Each call to application() may give a new handle; handles for the same pid must compare equal.
  EXPECT_TRUE(os.ax.equal(app, os.ax.application(10)));
  EXPECT_FALSE(os.ax.equal(app, os.ax.application(11)));

  // An app without "ax" has an element with nothing to read but its pid.
  const Element bare = os.ax.application(11);
  EXPECT_EQ(os.ax.pidOf(bare), 11);
  // The missing "ax" makes the role read as absent, although the application itself is listed in
  // the file.
  EXPECT_TRUE(os.ax.copyAttribute(bare, "AXRole").absent());

  // No app has pid 99: the element exists, every read of it fails.
  const Element missing = os.ax.application(99);
  EXPECT_TRUE(static_cast<bool>(missing));
  // A handle for a pid without an application still carries that pid, and the pid is what makes
  // two such handles equal or different.
  EXPECT_EQ(os.ax.pidOf(missing), 99);
  EXPECT_TRUE(os.ax.copyAttribute(missing, "AXChildren").absent());
  EXPECT_FALSE(os.ax.actionNames(missing).has_value());
  EXPECT_TRUE(os.ax.equal(missing, os.ax.application(99)));
  EXPECT_FALSE(os.ax.equal(missing, os.ax.application(98)));
  EXPECT_EQ(os.ax.setAttribute(missing, "AXManualAccessibility", true), -25205);
  // A set on a missing application is journaled like one on a running application, under the name
  // built from its pid.
  EXPECT_EQ(sim.journalOps("set").at(0)["element"], "app:99");

  const Element system = os.ax.systemWide();
  EXPECT_EQ(os.ax.pidOf(system), std::nullopt);
  EXPECT_EQ(os.ax.pidOf(byRef(system, 0)), std::nullopt);
  EXPECT_EQ(os.ax.pidOf(byRef(system, 1)), 12);
  // "own" is reached once through a system-wide attribute and once as a child of its application,
  // and both ways must lead to the same element.
  EXPECT_TRUE(
      os.ax.equal(*os.ax.copyAttribute(system, "AXFocusedUIElement").element(), byRef(app, 0)));

  // The empty handle: reads fail, it equals nothing, its pid is unknown.
  EXPECT_TRUE(os.ax.copyAttribute(Element(), "AXRole").absent());
  // An empty handle is not even equal to another empty one, so equality cannot be used to test for
  // emptiness; the conversion to bool does that.
  EXPECT_FALSE(os.ax.equal(Element(), Element()));
  EXPECT_EQ(os.ax.pidOf(Element()), std::nullopt);
}

// One position lookup: the element to ask, the point, and the ref that must be found. The
// coordinates are float because the lookup takes single precision, which the two "SinglePrecision"
// cases depend on.
struct HitCase {
  const char* name;
  json root;  // a pid, "system", or "child"
  float x, y;
  // When true, application 10 gets "AXManualAccessibility" before the lookup, which makes its
  // "webAX" hits visible.
  bool enableWebAXFirst;
  json expected;  // the ref hit, or null
};

// A rect is x, y, width and height. The first three cover the same square on purpose: the first
// entry that applies wins, so which one is found depends on the root and on the "webAX" switch.
// The fractions in the last two lie just above 0.1, to tell single from double precision.
constexpr const char* kHitDesktop = R"({
  "apps": [{"pid": 10, "ax": {"children": [{"ref": "child"}, {"ref": "web"},
                                          {"ref": "inApp"}, {"ref": "edge"}]}},
           {"pid": 20}],
  "systemWide": {"children": [{"ref": "sys"}]},
  "hits": [
    {"rect": [0, 0, 100, 100], "element": "web", "pid": 10, "webAX": true},
    {"rect": [0, 0, 100, 100], "element": "inApp", "pid": 10},
    {"rect": [0, 0, 100, 100], "element": "sys"},
    {"rect": [200.1000000001, 0, 10, 10], "element": "edge", "pid": 10},
    {"rect": [300, 0, 0.1000000001, 10], "element": "edge", "pid": 10}]})";

class HitTest : public ::testing::TestWithParam<HitCase> {};

// Looks up one point from the root the case names and checks the ref of the element found, or that
// the handle is empty when nothing applies.
TEST_P(HitTest, FindsTheFirstMatchingHit) {
  const HitCase& c = GetParam();
  SimFixture sim(kHitDesktop);
  Platform os = sim.os();
  // The file lists no "settable" for application 10, so this set answers an error code, which is
  // ignored here. The web hits become visible all the same: the attempt counts, not its answer.
  if (c.enableWebAXFirst) os.ax.setAttribute(os.ax.application(10), "AXManualAccessibility", true);
  Element root;
  if (c.root == "system") {
    root = os.ax.systemWide();
  } else if (c.root == "child") {
    // An ordinary element as the root. Its application has a hit at the same point, but the lookup
    // answers for an application or the system-wide element, so nothing is found.
    root = *(*os.ax.copyAttribute(os.ax.application(10), "AXChildren").array())[0].element();
  } else {
    root = os.ax.application(c.root.get<Pid>());
  }
  const Element hit = os.ax.elementAtPosition(root, c.x, c.y);
  // Finding nothing is an empty handle. The test ends here, since the steps below need an element
  // to act on.
  if (c.expected.is_null()) {
    EXPECT_FALSE(static_cast<bool>(hit));
    return;
  }
  ASSERT_TRUE(static_cast<bool>(hit));
  // Journal the hit to read its ref back.
  os.ax.performAction(hit, "AXPress");
  // The hits carry no actions, so the press itself fails, but it is still journaled with the
  // element's ref, and the handle offers no other way to read that ref in these tests.
  EXPECT_EQ(sim.journalOps("action").at(0)["element"], c.expected);
}

// At 50, 50 application 10 gives "inApp", or "web" once the switch is set. The system-wide root
// skips hits that have a pid and gives "sys". A rect includes its left edge and not its right one,
// so x = 0 is inside and x = 100 is outside.
INSTANTIATE_TEST_SUITE_P(
    Roots, HitTest,
    ::testing::Values(HitCase{"AppRoot", 10, 50, 50, false, "inApp"},
                      HitCase{"WebAfterManualAccessibility", 10, 50, 50, true, "web"},
                      HitCase{"SystemWideOnlyUnpinned", "system", 50, 50, true, "sys"},
                      HitCase{"OtherApp", 20, 50, 50, false, nullptr},
                      HitCase{"UnknownPid", 99, 50, 50, false, nullptr},
                      HitCase{"NonRootElement", "child", 50, 50, false, nullptr},
                      HitCase{"RightEdgeExcluded", 10, 100, 50, false, nullptr},
                      HitCase{"LeftEdgeIncluded", 10, 0, 0, false, "inApp"},
                      // As floats, 200.1 and 300.1 round up: past the left edge of the first
                      // rect, past the right edge of the second.
                      HitCase{"SinglePrecisionLeft", 10, 200.1f, 5, false, "edge"},
                      HitCase{"SinglePrecisionRight", 10, 300.1f, 5, false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The switch works per application, and it is "AXManualAccessibility" alone that works it: neither
// setting it on pid 11 nor setting "AXEnhancedUserInterface" on pid 10 reveals the web hit.
TEST(SimAccessibilityTest, WebHitsNeedManualAccessibilityOnTheirOwnPid) {
  SimFixture sim(R"({"apps": [{"pid": 10, "ax": {"children": [{"ref": "web"}]}}, {"pid": 11}],
    "hits": [{"rect": [0, 0, 10, 10], "element": "web", "pid": 10, "webAX": true}]})");
  Platform os = sim.os();
  os.ax.setAttribute(os.ax.application(11), "AXManualAccessibility", true);
  EXPECT_FALSE(static_cast<bool>(os.ax.elementAtPosition(os.ax.application(10), 1, 1)));
  os.ax.setAttribute(os.ax.application(10), "AXEnhancedUserInterface", true);
  EXPECT_FALSE(static_cast<bool>(os.ax.elementAtPosition(os.ax.application(10), 1, 1)));
  os.ax.setAttribute(os.ax.application(10), "AXManualAccessibility", true);
  EXPECT_TRUE(static_cast<bool>(os.ax.elementAtPosition(os.ax.application(10), 1, 1)));
}

// With "axReadMs" the clock moves when attributes are read, by the same amount per attribute
// whether they are read one by one or together. This lets timeouts be tested without real waiting.
TEST(SimClockTest, AttributeReadsCostTimeAloneAndBatched) {
  SimFixture sim(R"({"axReadMs": 2.5, "apps": [{"pid": 10, "ax": {"attrs": {"AXRole": "x"},
                       "actions": {"AXPress": 0}}}]})");
  Platform os = sim.os();
  const Element app = os.ax.application(10);
  // These three reads cost 2.5 ms each, 7.5 ms in all, although one attribute is missing and one
  // application does not exist. A failed read is charged like a successful one.
  os.ax.copyAttribute(app, "AXRole");
  os.ax.copyAttribute(app, "AXMissing");
  os.ax.copyAttribute(os.ax.application(99), "AXRole");
  EXPECT_DOUBLE_EQ(os.clock.nowSeconds(), 0.0075);
  const std::string_view names[] = {"AXRole", "AXTitle", "AXChildren", "AXParent"};
  // Four names in one call cost 4 times 2.5 = 10 ms, which takes the clock from 7.5 to 17.5 ms. A
  // batch saves no simulated time.
  os.ax.copyAttributes(app, names);
  EXPECT_DOUBLE_EQ(os.clock.nowSeconds(), 0.0175);
  // Nothing else moves the clock.
  os.ax.performAction(app, "AXPress");
  os.ax.actionNames(app);
  os.ax.pidOf(app);
  os.ax.elementAtPosition(app, 0, 0);
  EXPECT_DOUBLE_EQ(os.clock.nowSeconds(), 0.0175);
  // The journal counts in milliseconds while nowSeconds() counts in seconds, so 0.0175 s appears
  // here as 17.5.
  EXPECT_EQ(sim.journalOps("action").at(0)["t"], 17.5);
  os.clock.sleepMs(3);
  // A sleep is stamped with the time at which it starts: the entry says 17.5, and the clock stands
  // at 20.5 ms afterwards.
  EXPECT_EQ(sim.journalOps("sleep"),
            std::vector<json>{json({{"t", 17.5}, {"op", "sleep"}, {"ms", 3}})});
  EXPECT_DOUBLE_EQ(os.clock.nowSeconds(), 0.0205);
}

// The clock stops at the largest finite time rather than overflowing: the journal promises a
// number for "t", and an infinite one would be written as null.
TEST(SimClockTest, SaturatesAtTheLargestFiniteTime) {
  SimFixture sim(R"({"axReadMs": 1e308, "apps": [{"pid": 10}]})");
  Platform os = sim.os();
  // One read brings the clock to 1e308. A second would give 2e308, which is beyond the largest
  // double of about 1.8e308, so the clock has to stop there, and the third read leaves it
  // unchanged.
  for (int read = 0; read < 3; ++read) os.ax.copyAttribute(os.ax.application(10), "AXRole");
  os.clock.sleepMs(5);
  const auto sleeps = sim.journalOps("sleep");
  ASSERT_EQ(sleeps.size(), 1u);
  EXPECT_EQ(sleeps[0]["t"], std::numeric_limits<double>::max());
  // The limit applies to the clock in milliseconds; nowSeconds() divides it by 1000.
  EXPECT_EQ(os.clock.nowSeconds(), std::numeric_limits<double>::max() / 1000);
}

// The timeline changes the desktop as simulated time passes, whether the time passes through
// attribute reads or through sleeps. A change is due as soon as the clock reaches its "t".
TEST(SimClockTest, TimelineChangesLandWhenTheClockReachesThem) {
  // The entry for t = 20 stands after those for 100 and 150, so the timeline need not be sorted by
  // time.
  SimFixture sim(R"({"frontmost": 10, "axReadMs": 10,
    "apps": [{"pid": 10, "name": "A"}, {"pid": 11, "name": "B"}],
    "timeline": [
      {"t": 100, "frontmost": 11},
      {"t": 150, "pasteboard": [{"public.utf8-plain-text": "theirs"}]},
      {"t": 20, "permissions": {"ax": true}},
      {"t": 400, "frontmost": null}]})");
  Platform os = sim.os();
  EXPECT_FALSE(os.ax.trusted());
  os.ax.copyAttribute(os.ax.application(10), "AXRole");
  os.ax.copyAttribute(os.ax.application(10), "AXRole");
  EXPECT_TRUE(os.ax.trusted());  // t = 20 reached by the reads' cost
  // The entry names the "ax" permission alone, so the screen permission keeps its earlier value.
  EXPECT_FALSE(os.screen.captureAllowed());

  // The two reads took 20 ms, so this sleep ends at 99, one millisecond before the change. The
  // next one ends at exactly 100, where the change has to be in effect.
  os.clock.sleepMs(79);
  EXPECT_EQ(os.workspace.frontmost()->pid, 10);
  os.clock.sleepMs(1);
  EXPECT_EQ(os.workspace.frontmost()->pid, 11);
  EXPECT_EQ(os.pasteboard.changeCount(), 0);
  os.clock.sleepMs(200);  // passes t = 150 inside the sleep
  // A change made by the timeline raises the change count like one made through the interface,
  // which is how the agent can notice that another program has copied something.
  EXPECT_EQ(os.pasteboard.changeCount(), 1);
  ASSERT_EQ(os.pasteboard.items().size(), 1u);
  EXPECT_EQ(os.pasteboard.items()[0][0].data, "theirs");
  // The clock goes from 300 to 500 and passes t = 400, where null leaves no application in front.
  os.clock.sleepMs(200);
  EXPECT_FALSE(os.workspace.frontmost().has_value());
  // Changes by other programs are not the agent's effects.
  EXPECT_TRUE(sim.journalOps("pasteboard").empty());
}

// Changes that fall due in one jump of the clock land in the order of their times, not of the
// file: the later change is what the desktop shows afterwards.
struct TimelineOrderCase {
  const char* name;
  // The JSON text of the "timeline" list, placed unparsed into the desktop below.
  const char* timeline;
  json expected;  // {"frontmost": pid or null, "ax": bool, "pasteboard": text}
};

class TimelineOrderTest : public ::testing::TestWithParam<TimelineOrderCase> {};

// Lets all changes of a case fall due in one sleep and then compares the front application, the
// permission and the pasteboard with what the latest change for each should leave.
TEST_P(TimelineOrderTest, LaterTimesWinOverEarlierOnesDueTogether) {
  const TimelineOrderCase& c = GetParam();
  SimFixture sim(std::string(R"({"frontmost": 10, "apps": [{"pid": 10}, {"pid": 11}, {"pid": 12}],
      "pasteboard": [{"public.utf8-plain-text": "first"}], "timeline": )") +
                 c.timeline + "}");
  Platform os = sim.os();
  // The latest time in the cases is 150, so one sleep of 200 ms makes every change due at once.
  // Sleeping in smaller steps would apply them in order anyway and prove nothing.
  os.clock.sleepMs(200);
  const auto front = os.workspace.frontmost();
  EXPECT_EQ(front ? json(front->pid) : json(nullptr), c.expected["frontmost"]);
  EXPECT_EQ(os.ax.trusted(), c.expected["ax"]);
  const auto items = os.pasteboard.items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0][0].data, c.expected["pasteboard"].get<std::string>());
}

// In "Frontmost" 12 comes at 50 and 11 at 100, so 11 stays; applied in file order, 12 would. Two
// changes at the same time keep the order of the file, so 11, written last at t = 60, wins. Values
// that a timeline does not touch keep those of the desktop.
INSTANTIATE_TEST_SUITE_P(
    Timelines, TimelineOrderTest,
    ::testing::Values(
        TimelineOrderCase{"Frontmost",
                          R"([{"t": 100, "frontmost": 11}, {"t": 50, "frontmost": 12}])",
                          {{"frontmost", 11}, {"ax", false}, {"pasteboard", "first"}}},
        TimelineOrderCase{"FrontmostToNone",
                          R"([{"t": 150, "frontmost": null}, {"t": 20, "frontmost": 12}])",
                          {{"frontmost", nullptr}, {"ax", false}, {"pasteboard", "first"}}},
        TimelineOrderCase{"Permissions",
                          R"([{"t": 90, "permissions": {"ax": false}},
                              {"t": 10, "permissions": {"ax": true}}])",
                          {{"frontmost", 10}, {"ax", false}, {"pasteboard", "first"}}},
        TimelineOrderCase{"Pasteboard",
                          R"([{"t": 80, "pasteboard": [{"public.utf8-plain-text": "later"}]},
                              {"t": 40, "pasteboard": [{"public.utf8-plain-text": "earlier"}]}])",
                          {{"frontmost", 10}, {"ax", false}, {"pasteboard", "later"}}},
        TimelineOrderCase{"SameTimeKeepsFileOrder",
                          R"([{"t": 60, "frontmost": 12}, {"t": 60, "frontmost": 11}])",
                          {{"frontmost", 11}, {"ax", false}, {"pasteboard", "first"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers the list of applications, the defaults for keys that are missing or null, the lookup by
// pid, and the different outcomes of activating an application.
TEST(SimWorkspaceTest, RunningApplications) {
  // Application 11 has null for "id" and "name" and no "policy", so it shows what the loader fills
  // in: no bundle identifier and the Regular policy. Policy 1 is Accessory.
  SimFixture sim(R"({"frontmost": 11, "apps": [
      {"pid": 10, "id": "com.example.a", "name": "A", "policy": 1, "bundleURL": "/Applications/A.app"},
      {"pid": 11, "id": null, "name": null}]})");
  Platform os = sim.os();
  const auto apps = os.workspace.running();
  ASSERT_EQ(apps.size(), 2u);
  EXPECT_EQ(apps[0].pid, 10);
  EXPECT_EQ(apps[0].bundleId, "com.example.a");
  EXPECT_EQ(apps[0].name, "A");
  EXPECT_EQ(apps[0].policy, platform::ActivationPolicy::Accessory);
  EXPECT_EQ(apps[0].bundleUrl, "/Applications/A.app");
  EXPECT_EQ(apps[1].bundleId, std::nullopt);
  EXPECT_EQ(apps[1].policy, platform::ActivationPolicy::Regular);
  EXPECT_EQ(os.workspace.frontmost()->pid, 11);
  EXPECT_EQ(os.workspace.byPid(10)->name, "A");
  EXPECT_FALSE(os.workspace.byPid(12).has_value());

  EXPECT_TRUE(os.workspace.activate(10, 3));
  EXPECT_EQ(sim.journalOps("activate"),
            std::vector<json>{json({{"t", 0}, {"op", "activate"}, {"pid", 10}, {"options", 3}})});
  EXPECT_FALSE(os.workspace.activate(12, 1));  // no application has that pid

  // "staysBehind" makes an activation answer false for an application that does exist. The attempt
  // is still journaled, so the journal holds two entries for one success.
  SimFixture behind(R"({"apps": [{"pid": 10, "staysBehind": true}, {"pid": 11}]})");
  EXPECT_FALSE(behind.os().workspace.activate(10, 1));
  EXPECT_TRUE(behind.os().workspace.activate(11, 1));
  EXPECT_EQ(behind.journalOps("activate").size(), 2u);

  // "frontmost" may name a pid that no application has. The file still loads, and no application
  // is in front.
  SimFixture nobody(R"({"frontmost": 5, "apps": [{"pid": 10}]})");
  EXPECT_FALSE(nobody.os().workspace.frontmost().has_value());
}

// The "files" key maps a folder's path to its entries. The test checks listing folders, reading
// bundle information, finding a bundle by its identifier and asking whether a path exists.
TEST(SimWorkspaceTest, FilesBundlesAndIdentifiers) {
  // An entry is a plain name or an object with an "entry" name and perhaps an "info" dictionary.
  // "Typed.app" has values of the wrong type, "NoInfo.app" has no dictionary, and two bundles in
  // different folders share the identifier "com.dup".
  SimFixture sim(R"({"home": "/Users/me", "files": {
      "/": ["Applications", {"entry": "Root.app", "info": {"CFBundleIdentifier": "com.root"}}],
      "/Applications": ["notes.txt",
        {"entry": "Typed.app", "info": {"CFBundleIdentifier": 42, "CFBundleName": "Typed",
                                        "CFBundleDisplayName": ["x"]}},
        {"entry": "NoInfo.app"},
        {"entry": "First.app", "info": {"CFBundleIdentifier": "com.dup"}}],
      "/Users/me/Applications": [{"entry": "Second.app", "info": {"CFBundleIdentifier": "com.dup",
                                  "CFBundleDisplayName": "Second"}}]}})");
  Platform os = sim.os();
  EXPECT_EQ(os.workspace.homeFolder(), "/Users/me");
  EXPECT_EQ(os.workspace.listFolder("/Applications"),
            (std::vector<std::string>{"notes.txt", "Typed.app", "NoInfo.app", "First.app"}));
  // The bundle exists as an entry but has no key of its own under "files", so it cannot be listed.
  // That is no list, not an empty one.
  EXPECT_FALSE(os.workspace.listFolder("/Applications/Typed.app").has_value());

  // Both folders hold a bundle with this identifier, and the one in /Applications is the answer.
  EXPECT_EQ(os.workspace.urlForBundleIdentifier("com.dup"), "/Applications/First.app");
  // For an entry in the root folder the path is joined with a single slash, giving "/Root.app" and
  // not "//Root.app".
  EXPECT_EQ(os.workspace.urlForBundleIdentifier("com.root"), "/Root.app");
  // "Typed.app" has the number 42 as its identifier. It is not turned into text, so searching for
  // "42" finds nothing.
  EXPECT_FALSE(os.workspace.urlForBundleIdentifier("42").has_value());

  const auto typed = os.workspace.bundle("/Applications/Typed.app");
  ASSERT_TRUE(typed.has_value());
  // A value of the wrong type reads as missing, while the valid "CFBundleName" of the same bundle
  // is still given. One bad key does not spoil the rest.
  EXPECT_EQ(typed->identifier, std::nullopt);
  EXPECT_EQ(typed->displayName, std::nullopt);
  EXPECT_EQ(typed->name, "Typed");
  EXPECT_EQ(os.workspace.bundle("/Users/me/Applications/Second.app")->displayName, "Second");
  // A bundle without "info" and a plain file both give no bundle at all, although the paths exist.
  EXPECT_FALSE(os.workspace.bundle("/Applications/NoInfo.app").has_value());
  EXPECT_FALSE(os.workspace.bundle("/Applications/notes.txt").has_value());

  for (const char* path : {"/", "/Applications", "/Applications/notes.txt", "/Root.app"})
    EXPECT_TRUE(os.workspace.fileExists(path)) << path;
  // Paths are compared exactly as written: a trailing or doubled slash does not match. "/Users"
  // does not exist either, because a folder such as "/Users/me/Applications" does not bring its
  // parents into being.
  for (const char* path : {"/Applications/", "/Users", "notes.txt", "//Root.app"})
    EXPECT_FALSE(os.workspace.fileExists(path)) << path;

  SimFixture bare("{}");
  EXPECT_EQ(bare.os().workspace.homeFolder(), "");
}

// Opening an application answers at once whether the request was taken, and reports the outcome
// later through a callback on another thread. The error comes from the desktop file.
TEST(SimWorkspaceTest, OpeningReportsOnAnotherThread) {
  // "Run.app" has an error both as a running application and as a file entry. The application is
  // matched through its "bundleURL", and its error is the one that is reported.
  SimFixture sim(R"({"apps": [{"pid": 10, "bundleURL": "/A/Run.app", "openError": "busy"}],
    "files": {"/A": [{"entry": "Run.app", "info": {}, "openError": "ignored"},
                     {"entry": "Broken.app", "info": {}, "openError": "damaged"},
                     {"entry": "Fine.app", "info": {}}]}})");
  Platform os = sim.os();
  const auto open = [&](std::string_view url) {
    // The callback stores the error and the thread it runs on here, so that both can be checked
    // back on the test's own thread.
    std::promise<std::pair<std::optional<std::string>, std::thread::id>> done;
    EXPECT_TRUE(os.workspace.openApplication(
        url, url != "/A/Fine.app", [&](std::optional<std::string> error) {
          done.set_value({std::move(error), std::this_thread::get_id()});
        }));
    auto future = done.get_future();
    // An ASSERT would not compile here, because it returns nothing while this lambda returns the
    // error. The time limit records a failure if the callback is late.
    EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const auto [error, thread] = future.get();
    // The completion must not run on the caller's thread, so code that uses this interface has to
    // expect it from elsewhere.
    EXPECT_NE(thread, std::this_thread::get_id());
    return error;
  };
  EXPECT_EQ(open("/A/Run.app"), "busy");
  EXPECT_EQ(open("/A/Broken.app"), "damaged");
  EXPECT_EQ(open("/A/Fine.app"), std::nullopt);
  // A path that is neither under "files" nor a running application's "bundleURL" still completes
  // without an error.
  EXPECT_EQ(open("/Elsewhere.app"), std::nullopt);
  const auto opens = sim.journalOps("open");
  ASSERT_EQ(opens.size(), 4u);
  EXPECT_EQ(opens[0], json({{"t", 0}, {"op", "open"}, {"url", "/A/Run.app"}, {"activates", true}}));
  // The flag passed to openApplication reaches the journal: of the four calls, the third one, for
  // "Fine.app", passed false.
  EXPECT_EQ(opens[2]["activates"], false);
}

// However many opens come, their completions share one thread, run in the order the opens
// were made; a thread each would pile up until none could be started.
TEST(SimWorkspaceTest, CompletionsOfAFloodOfOpensRunInOrderOnOneThread) {
  SimFixture sim(R"({"files": {"/A": [{"entry": "Run.app", "info": {}}]}})");
  Platform os = sim.os();
  constexpr int kOpens = 2000;
  // Guards runs, which the completions fill while this thread is still making further calls.
  std::mutex mutex;
  std::vector<std::pair<int, std::thread::id>> runs;
  std::promise<void> last;
  for (int i = 0; i < kOpens; ++i) {
    // The index is captured by value. The completions run later, when the loop variable has moved
    // on, and by reference they would not record their own number.
    ASSERT_TRUE(os.workspace.openApplication("/A/Run.app", true, [&, i](auto) {
      std::lock_guard lock(mutex);
      runs.emplace_back(i, std::this_thread::get_id());
      if (i == kOpens - 1) last.set_value();
    }));
  }
  // The promise is set by the completion with the highest index. If the order holds, all others
  // have run by then; if it does not, the size check below can fail.
  ASSERT_EQ(last.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // That completion sets the promise while it still holds the mutex, so taking the mutex here
  // waits until it has let go of runs.
  std::lock_guard lock(mutex);
  ASSERT_EQ(runs.size(), static_cast<std::size_t>(kOpens));
  for (int i = 0; i < kOpens; ++i) {
    ASSERT_EQ(runs[i].first, i);
    // Every run is compared with the first one's thread, so a single completion on a second thread
    // is enough to fail, and the index tells where it happened.
    ASSERT_EQ(runs[i].second, runs[0].second) << i;
  }
  EXPECT_NE(runs[0].second, std::this_thread::get_id());
}

// Each change through the interface adds one to the change count and writes one journal entry,
// which holds the whole content after the change and not just what was added.
TEST(SimPasteboardTest, ChangesCountAndJournalTheItemsAfter) {
  // The initial content comes from the file and leaves the count at 0. An item can have several
  // types; a type with an "error" is listed but has no data.
  SimFixture sim(R"({"pasteboard": [
      {"public.utf8-plain-text": "hi", "public.png": {"base64": "iVBORw=="}},
      {"com.example.lazy": {"error": true}}]})");
  Platform os = sim.os();
  EXPECT_EQ(os.pasteboard.changeCount(), 0);
  const auto items = os.pasteboard.items();
  ASSERT_EQ(items.size(), 2u);
  ASSERT_EQ(items[0].size(), 2u);
  EXPECT_EQ(items[0][1].type, "public.png");
  // The length is given because the data are bytes and not text; the base64 form in the file
  // decodes to these four.
  EXPECT_EQ(items[0][1].data, std::string("\x89PNG", 4));
  EXPECT_EQ(items[1][0].type, "com.example.lazy");
  EXPECT_EQ(items[1][0].data, std::nullopt);

  os.pasteboard.clear();
  os.pasteboard.setString("héllo", /*transient=*/false);
  // write() adds to what is there. The representation without data is left out, and the second
  // item, which has no other, disappears. That leaves two items: the text and the "public.rtf"
  // one. The explicit length 3 is needed because the bytes contain a zero, which would end a C
  // string.
  os.pasteboard.write({{{"public.rtf", std::string("\xff\x00z", 3)}, {"skipped", std::nullopt}},
                       {{"nothing", std::nullopt}}});
  // One each for clear, setString and write, however many items or types a call passes.
  EXPECT_EQ(os.pasteboard.changeCount(), 3);
  ASSERT_EQ(os.pasteboard.items().size(), 2u);
  // Data that is valid UTF-8 is journaled as text and other data as base64: the bytes ff 00 7a
  // become "/wB6". The second entry shows no trace of the items that were cleared before it.
  EXPECT_EQ(
      sim.journalOps("pasteboard"),
      (std::vector<json>{
          {{"t", 0}, {"op", "pasteboard"}, {"do", "clear"}, {"items", json::array()}},
          {{"t", 0},
           {"op", "pasteboard"},
           {"do", "setString"},
           {"items", {{{"public.utf8-plain-text", "héllo"}}}}},
          {{"t", 0},
           {"op", "pasteboard"},
           {"do", "write"},
           {"items",
            {{{"public.utf8-plain-text", "héllo"}}, {{"public.rtf", {{"base64", "/wB6"}}}}}}}}));
}

// Data that cannot be given stays in the journal as an "error" object, so the type does not
// vanish. A single zero byte is valid UTF-8 and is therefore written as text, although the file
// gave it in base64.
TEST(SimPasteboardTest, JournalKeepsDataWithoutBytesVisible) {
  SimFixture sim(R"({"pasteboard": [{"a": {"error": true}, "b": {"base64": "AA=="}}]})");
  Platform os = sim.os();
  // Writing no items leaves the content as it is, but still makes an entry, which is used here to
  // see how the existing items are written.
  os.pasteboard.write({});
  EXPECT_EQ(sim.journalOps("pasteboard").at(0)["items"],
            json::parse(R"([{"a": {"error": true}, "b": "\u0000"}])"));
}

// Reading a pasteboard that would ask the user reads it as if the user allowed it, and says so;
// one that is denied lists its types without their data.
TEST(SimPasteboardTest, AccessBehaviourDecidesWhatReadingGives) {
  const char* items = R"("pasteboard": [{"a": "x", "b": {"error": true}}])";
  struct Case {
    const char* access;  // null: the key is absent
    platform::PasteAccess expected;
    std::vector<std::optional<std::string>> data;  // what reading gives for "a" and "b"
    bool prompts;
  };
  // Without the key, access is allowed. In the "prompt" case the data is given and a prompt is
  // journaled; in the "denied" case both types are listed, neither has data, and nobody is
  // prompted.
  for (const Case& c : {
           Case{nullptr, platform::PasteAccess::Allowed, {"x", std::nullopt}, false},
           Case{"allowed", platform::PasteAccess::Allowed, {"x", std::nullopt}, false},
           Case{"prompt", platform::PasteAccess::WouldPrompt, {"x", std::nullopt}, true},
           Case{"denied", platform::PasteAccess::Denied, {std::nullopt, std::nullopt}, false},
       }) {
    std::string desktop = std::string("{") + items;
    // The key is added only when the case names a value, so the null case tests the default and
    // not a null in the file.
    if (c.access != nullptr) desktop += std::string(R"(, "pasteboardAccess": ")") + c.access + "\"";
    desktop += "}";
    SimFixture sim(desktop);
    Platform os = sim.os();
    EXPECT_EQ(os.pasteboard.access(), c.expected) << desktop;
    EXPECT_TRUE(sim.journal().empty()) << desktop;  // asking about access prompts nobody
    const auto read = os.pasteboard.items();
    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(read[0].size(), 2u);
    EXPECT_EQ(read[0][0].type, "a");
    EXPECT_EQ(read[0][1].type, "b");
    EXPECT_EQ(read[0][0].data, c.data[0]) << desktop;
    EXPECT_EQ(read[0][1].data, c.data[1]) << desktop;
    // The read above may leave one prompt entry and no other. Comparing the whole journal also
    // rules out entries of another kind.
    EXPECT_EQ(sim.journal(),
              c.prompts ? std::vector<json>{json({{"t", 0}, {"op", "prompt"}, {"what", "paste"}})}
                        : std::vector<json>{})
        << desktop;
  }
}

// Posted events are written to the journal, one entry each, with their fields as numbers. A kind
// listed in "failEvents" answers false and leaves no entry.
TEST(SimEventsTest, PostedEventsAreJournaledUnlessTheirKindFails) {
  SimFixture sim(R"({"failEvents": ["scroll"]})");
  Platform os = sim.os();
  // This source is also passed to the two other simulated desktops below. The entries go to the
  // journal of the desktop through which an event is posted, not the one that made the source.
  const platform::EventSource src = os.events.createSource();
  EXPECT_NE(src.get(), nullptr);
  // A right button press is journaled as type 3 and button 1. The flags and the pid that are not
  // given appear as null, so their absence can be told from 0.
  EXPECT_TRUE(os.events.postMouse(
      src,
      {platform::MouseType::RightDown, {1.5, 2}, platform::MouseButton::Right, 2, std::nullopt},
      std::nullopt));
  EXPECT_TRUE(os.events.postKey(src, {36, false, platform::kFlagCommand}, 10));
  // Refused because of "failEvents": the journal checked below goes from the key event straight to
  // the sleep.
  EXPECT_FALSE(os.events.postScroll(src, {-3, 1, {7, 8}}, 10));
  os.clock.sleepMs(5);
  EXPECT_EQ(sim.journal(), (std::vector<json>{{{"t", 0},
                                               {"op", "mouse"},
                                               {"type", 3},
                                               {"x", 1.5},
                                               {"y", 2.0},
                                               {"button", 1},
                                               {"clicks", 2},
                                               {"flags", nullptr},
                                               {"pid", nullptr}},
                                              {{"t", 0},
                                               {"op", "key"},
                                               {"code", 36},
                                               {"down", false},
                                               {"flags", 0x100000},
                                               {"pid", 10}},
                                              {{"t", 0}, {"op", "sleep"}, {"ms", 5}}}));

  SimFixture open(R"({"failEvents": ["mouse", "key"]})");
  Platform os2 = open.os();
  EXPECT_FALSE(os2.events.postMouse(src, {}, std::nullopt));
  EXPECT_FALSE(os2.events.postKey(src, {}, std::nullopt));
  EXPECT_FALSE(os2.events.postText(src, "ab", 10));  // text events are key events
  // The first number is the vertical amount and the second the horizontal one, as "dy" and "dx" in
  // the entry show. Scrolling still works here because the file fails mouse and key events.
  EXPECT_TRUE(os2.events.postScroll(src, {-3, 1, {7, 8.5}}, std::nullopt));
  EXPECT_EQ(open.journal(), std::vector<json>{json({{"t", 0},
                                                    {"op", "scroll"},
                                                    {"dy", -3},
                                                    {"dx", 1},
                                                    {"x", 7.0},
                                                    {"y", 8.5},
                                                    {"pid", nullptr}})});

  SimFixture typing("{}");
  Platform os3 = typing.os();
  // The whole text makes one entry, not one per character, and characters outside ASCII come back
  // unchanged.
  EXPECT_TRUE(os3.events.postText(src, "你好 🌍", 10));
  EXPECT_TRUE(os3.events.postText(src, "x", std::nullopt));
  EXPECT_EQ(typing.journal(),
            (std::vector<json>{{{"t", 0}, {"op", "text"}, {"text", "你好 🌍"}, {"pid", 10}},
                               {{"t", 0}, {"op", "text"}, {"text", "x"}, {"pid", nullptr}}}));
}

// The "input" key describes a machine that takes no events. All four ways of posting must then
// answer false and journal nothing, while the clipboard is a separate setting.
TEST(SimEventsTest, AMachineWithoutInputSaysWhyAndTakesNoEvent) {
  SimFixture sim(R"({"input": {"events": false, "why": "displayGone"}})");
  Platform os = sim.os();
  EXPECT_EQ(os.events.noInput(), platform::NoInput::DisplayGone);
  // The clipboard stays available because the file turns off "events" alone.
  EXPECT_TRUE(os.pasteboard.available());
  const platform::EventSource src = os.events.createSource();
  EXPECT_FALSE(os.events.postMouse(src, {}, std::nullopt));
  EXPECT_FALSE(os.events.postKey(src, {}, 10));
  EXPECT_FALSE(os.events.postScroll(src, {-3, 1, {}}, std::nullopt));
  EXPECT_FALSE(os.events.postText(src, "a", std::nullopt));
  EXPECT_TRUE(sim.journal().empty());

  struct Answer {
    const char* desktop;
    std::optional<platform::NoInput> noInput;
    bool clipboard;
  };
  // Both settings default to true. Events turned off without a "why", or with null there, give
  // Unknown as the reason, so noInput() has a value whenever events are off.
  for (const Answer& a : {
           Answer{"{}", std::nullopt, true},
           Answer{R"({"input": {}})", std::nullopt, true},
           Answer{R"({"input": {"clipboard": false}})", std::nullopt, false},
           Answer{R"({"input": {"events": false}})", platform::NoInput::Unknown, true},
           Answer{R"({"input": {"events": false, "why": null}})", platform::NoInput::Unknown, true},
           Answer{R"({"input": {"events": false, "why": "noDisplay"}})",
                  platform::NoInput::NoDisplay, true},
           Answer{R"({"input": {"events": false, "why": "unsupportedWayland"}})",
                  platform::NoInput::UnsupportedWayland, true},
           // A reason means nothing while events are taken.
           Answer{R"({"input": {"events": true, "why": "noDisplay"}})", std::nullopt, true},
       }) {
    SimFixture other(a.desktop);
    Platform os2 = other.os();
    EXPECT_EQ(os2.events.noInput(), a.noInput) << a.desktop;
    EXPECT_EQ(os2.pasteboard.available(), a.clipboard) << a.desktop;
  }
}

// Checks that the window list is handed over as written, that permissions default to refused, and
// that the asking forms of the permission queries leave a "prompt" entry.
TEST(SimDesktopTest, WindowsPermissionsAndPrompts) {
  // The layer is the text "0" on purpose. The loader accepts it and passes it on, so code that
  // reads the list has to check the types of the fields itself.
  const json list = json::parse(R"([{"kCGWindowOwnerPID": 10, "kCGWindowLayer": "0",
      "kCGWindowBounds": {"X": 0, "Y": 0, "Width": 10, "Height": 5}}])");
  SimFixture listed(json{{"windows", list}, {"permissions", {{"screen", true}}}}.dump());
  Platform os = listed.os();
  EXPECT_EQ(os.windows.onScreenList(), list);
  EXPECT_FALSE(os.ax.trusted());
  EXPECT_TRUE(os.screen.captureAllowed());
  // Asking does not grant anything: the answer is still the permission from the file, false here
  // and true for the screen. Both calls are journaled as prompts, even the one for a permission
  // already held, and the plain queries above are not.
  EXPECT_FALSE(os.ax.trustedWithPrompt());
  EXPECT_TRUE(os.screen.requestCapture());
  EXPECT_EQ(listed.journal(),
            (std::vector<json>{{{"t", 0}, {"op", "prompt"}, {"what", "ax"}},
                               {{"t", 0}, {"op", "prompt"}, {"what", "screen"}}}));

  // A null means that the list cannot be obtained. A missing key means that there are no windows,
  // which gives an empty list.
  EXPECT_EQ(SimFixture(R"({"windows": null})").os().windows.onScreenList(), std::nullopt);
  EXPECT_EQ(SimFixture("{}").os().windows.onScreenList(), json::array());
}

// One "owner" setting, with what canEvaluate() must answer before the owner is asked and what
// evaluate() must report afterwards.
struct OwnerCase {
  const char* name;
  const char* owner;  // the "owner" value, or "" for none
  bool can;
  std::optional<std::string> canError;
  bool success;
  std::optional<platform::OwnerError> error;
};

class OwnerTest : public ::testing::TestWithParam<OwnerCase> {};

// Asks first whether the owner can be evaluated, then evaluates and compares both answers with the
// case. The evaluation is made even when the first answer is no.
TEST_P(OwnerTest, AnswersFromTheDesktop) {
  const OwnerCase& c = GetParam();
  // A case without an owner value leaves the key out of the file altogether, which tests the
  // default.
  SimFixture sim(*c.owner ? std::string(R"({"owner": )") + c.owner + "}" : "{}");
  Platform os = sim.os();
  const platform::OwnerAvailability can = os.owner.canEvaluate();
  EXPECT_EQ(can.can, c.can);
  EXPECT_EQ(can.error, c.canError);

  std::promise<platform::OwnerOutcome> reply;
  os.owner.evaluate("unlock", [&](platform::OwnerOutcome o) { reply.set_value(std::move(o)); });
  auto future = reply.get_future();
  // The outcome arrives through a callback, so the test waits for it with a limit and stops here
  // if it does not come; get() would otherwise block for good.
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const platform::OwnerOutcome outcome = future.get();
  EXPECT_EQ(outcome.success, c.success);
  // Both must have an error or both must lack one before the fields are compared, since the lines
  // below dereference both.
  ASSERT_EQ(outcome.error.has_value(), c.error.has_value());
  if (c.error) {
    EXPECT_EQ(outcome.error->code, c.error->code);
    EXPECT_EQ(outcome.error->description, c.error->description);
  }
  // There is exactly one entry, with the reason that was passed. It comes from evaluate(), also
  // when the owner is unavailable; canEvaluate() adds none of this kind.
  EXPECT_EQ(sim.journalOps("owner"),
            std::vector<json>{json({{"t", 0}, {"op", "owner"}, {"reason", "unlock"}})});
}

// The "code" decides whether there is an error. With a code and a null description the description
// is empty; with a null code there is no error, even though a description is given. A missing
// "success" counts as false.
INSTANTIATE_TEST_SUITE_P(
    Owners, OwnerTest,
    ::testing::Values(
        OwnerCase{"Absent", "", false, std::nullopt, false, std::nullopt},
        OwnerCase{"Granted", R"({"can": true, "success": true})", true, std::nullopt, true,
                  std::nullopt},
        OwnerCase{"Cancelled",
                  R"({"can": true, "success": false, "code": -2, "description": "Canceled"})", true,
                  std::nullopt, false, platform::OwnerError{-2, "Canceled"}},
        OwnerCase{"CodeWithoutDescription", R"({"can": true, "code": -1, "description": null})",
                  true, std::nullopt, false, platform::OwnerError{-1, ""}},
        OwnerCase{"FailureWithoutError", R"({"can": true, "code": null, "description": "x"})", true,
                  std::nullopt, false, std::nullopt},
        OwnerCase{"Unavailable", R"({"can": false, "canError": "No passcode set"})", false,
                  "No passcode set", false, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Gives the simulator a real journal file and checks the exact text it writes, that older content
// survives, and that journal() reads its answer from the file.
TEST(SimDesktopTest, JournalFileIsAppendedLineByLine) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("sim_journal_" + std::to_string(::getpid()) + ".jsonl");
  // The temporary stream is closed at the end of this statement, so the line is on disk before the
  // simulator opens the file. It must still be there at the end, which shows that the file is
  // appended to.
  std::ofstream(path) << "{\"earlier\":true}\n";
  std::string error;
  auto desktop = sim::SimDesktop::load(R"({"apps": [{"pid": 4}]})", path.string(), error);
  ASSERT_NE(desktop, nullptr) << error;
  Platform os = desktop->platform();
  os.clock.sleepMs(7);
  os.ax.performAction(os.ax.application(4), "AXRaise");

  // The desktop is still alive here, so the lines must have reached the file as they were written
  // and not when the simulator ends.
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The entries are read back from the file, this session's only; none is kept in memory, so
  // that a long session stays small.
  EXPECT_EQ(desktop->journal(),
            (std::vector<json>{json::parse(lines.at(1)), json::parse(lines.at(2))}));
  std::filesystem::remove(path);
  // With the file gone there is nothing left to report, which proves that no copy of the entries
  // is held in memory.
  EXPECT_EQ(desktop->journal(), std::vector<json>{});
  // Compared as text, not as JSON, because the order of the keys and the form of the numbers
  // matter here: "t" and "op" come first, and a whole time is written 7 and not 7.0.
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                R"({"earlier":true})", R"({"t":0,"op":"sleep","ms":7})",
                R"({"t":7,"op":"action","element":"app:4","action":"AXRaise","result":-25206})"}));

  // If the journal cannot be opened, loading fails as a whole and the message names the path, so a
  // run without its journal cannot go unnoticed.
  EXPECT_EQ(sim::SimDesktop::load("{}", "/nonexistent-folder/j.jsonl", error), nullptr);
  EXPECT_NE(error.find("/nonexistent-folder/j.jsonl"), std::string::npos) << error;
}

// Exiting the main loop must first run the completions that are still waiting and then end the
// process with the given code. EXPECT_EXIT runs the block in a child process, because it does not
// return.
TEST(SimDesktopDeathTest, ExitDeliversPendingCompletionsFirst) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("sim_exit_" + std::to_string(::getpid()) + ".jsonl");
  // The journal is appended to, so a file left by an earlier run would put an old line first, and
  // the last check reads the first line.
  std::filesystem::remove(path);
  EXPECT_EXIT(
      {
        std::string error;
        auto desktop = sim::SimDesktop::load(
            R"({"files": {"/A": [{"entry": "Slow.app", "info": {}, "openError": "no"}]}})",
            path.string(), error);
        Platform os = desktop->platform();
        static_cast<void>(
            os.workspace.openApplication("/A/Slow.app", true, [](std::optional<std::string> error) {
              // The delay makes sure that exit() is called while the completion is still pending.
              // An exit that did not wait would end the process before the text below is printed.
              std::this_thread::sleep_for(std::chrono::milliseconds(200));
              std::fprintf(stderr, "completed: %s\n", error.value_or("").c_str());
            }));
        os.mainLoop.exit(3);
      },
      ::testing::ExitedWithCode(3), "completed: no");
  // The child has ended by now, and the journal it wrote has to hold the open request.
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  std::filesystem::remove(path);
  EXPECT_EQ(line, R"({"t":0,"op":"open","url":"/A/Slow.app","activates":true})");
}

// A desktop that must not load. The key path is looked for as a part of the message, so it can be
// a full sentence or just the quoted path.
struct MalformedCase {
  const char* name;
  const char* desktop;
  const char* keyPath;  // what the message must name
};

const char* tooDeepDesktop() {
  // The string is static because the case stores just a pointer to its text, which has to stay
  // valid until the test runs. It holds 300 arrays within each other, which is well-formed JSON,
  // so the refusal must come from the depth limit.
  static const std::string text = "{\"systemWide\": {\"attrs\": {\"A\": " + std::string(300, '[') +
                                  std::string(300, ']') + "}}}";
  return text.c_str();
}

class MalformedDesktopTest : public ::testing::TestWithParam<MalformedCase> {};

// A malformed file must give no desktop at all and a message that leads to the key at fault,
// instead of a desktop that silently lacks a part.
TEST_P(MalformedDesktopTest, IsRefusedNamingTheKey) {
  const MalformedCase& c = GetParam();
  std::string error;
  EXPECT_EQ(sim::SimDesktop::load(c.desktop, "", error), nullptr);
  // Most paths are searched for with their quotes, so a longer path does not match by accident:
  // "screen" in quotes is not found in a message about "screen.scale".
  EXPECT_NE(error.find(c.keyPath), std::string::npos) << error;
}

// The path names the place where the value stands, with list positions counted from 0: a repeated
// ref is reported at its second use, and a bad value inside a list as "L[1].error". The pid
// 4294967296 is 2 to the power of 32, one more than 32 bits can hold. A width of 9000 at scale 2
// makes 18000 pixels, and the message names "screen" because the two keys are too large together.
INSTANTIATE_TEST_SUITE_P(
    Desktops, MalformedDesktopTest,
    ::testing::Values(
        MalformedCase{"NotJson", "{\"apps\": [", "not valid JSON"},
        MalformedCase{"NotObject", "[1]", "expected a JSON object"},
        MalformedCase{"PidNotInteger", R"({"apps": [{"pid": 1}, {"pid": "2"}]})",
                      "desktop key \"apps[1].pid\": expected an integer"},
        MalformedCase{"PidFraction", R"({"apps": [{"pid": 1.5}]})", "\"apps[0].pid\""},
        MalformedCase{"PidOutOfRange", R"({"apps": [{"pid": 4294967296}]})", "\"apps[0].pid\""},
        MalformedCase{"PidMissing", R"({"apps": [{}]})", "\"apps[0].pid\""},
        MalformedCase{"Policy", R"({"apps": [{"pid": 1, "policy": 3}]})", "\"apps[0].policy\""},
        MalformedCase{"AppName", R"({"apps": [{"pid": 1, "name": 5}]})", "\"apps[0].name\""},
        MalformedCase{"UnknownValueShape",
                      R"({"apps": [{"pid": 1, "ax": {"attrs": {"AXFrame": {"rect": [1]}}}}]})",
                      "\"apps[0].ax.attrs.AXFrame\""},
        MalformedCase{"PointArity", R"({"systemWide": {"attrs": {"P": {"point": [1]}}}})",
                      "\"systemWide.attrs.P.point\""},
        MalformedCase{"NestedBadValue", R"({"systemWide": {"attrs": {"L": [1, {"error": "x"}]}}})",
                      "\"systemWide.attrs.L[1].error\""},
        MalformedCase{"DuplicateRef",
                      R"({"apps": [{"pid": 1, "ax": {"ref": "a", "children": [{"ref": "a"}]}}]})",
                      "\"apps[0].ax.children[0].ref\""},
        MalformedCase{"DanglingRef", R"({"systemWide": {"attrs": {"F": {"ref": "nobody"}}}})",
                      "\"systemWide.attrs.F.ref\""},
        MalformedCase{"HitNamesNoElement", R"({"hits": [{"rect": [0, 0, 1, 1], "element": "x"}]})",
                      "\"hits[0].element\""},
        MalformedCase{"HitRect", R"({"hits": [{"rect": [0, 0, 1], "element": "x"}]})",
                      "\"hits[0].rect\""},
        MalformedCase{"ActionCode",
                      R"({"apps": [{"pid": 1, "ax": {"actions": {"AXPress": "0"}}}]})",
                      "\"apps[0].ax.actions.AXPress\""},
        MalformedCase{"ActionNames", R"({"systemWide": {"actionNames": ["AXPress"]}})",
                      "\"systemWide.actionNames\""},
        MalformedCase{"ElementPid", R"({"systemWide": {"children": [{"pid": "1"}]}})",
                      "\"systemWide.children[0].pid\""},
        MalformedCase{"Hidden", R"({"systemWide": {"hiddenUntilPressed": 1}})",
                      "\"systemWide.hiddenUntilPressed\""},
        MalformedCase{"FailEvent", R"({"failEvents": ["mouse", "touch"]})", "\"failEvents[1]\""},
        MalformedCase{"Input", R"({"input": false})", "\"input\""},
        MalformedCase{"InputEvents", R"({"input": {"events": "no"}})", "\"input.events\""},
        MalformedCase{"InputClipboard", R"({"input": {"clipboard": 0}})", "\"input.clipboard\""},
        MalformedCase{"PasteboardAccess", R"({"pasteboardAccess": "ask"})", "\"pasteboardAccess\""},
        MalformedCase{"StaysBehind", R"({"apps": [{"pid": 1, "staysBehind": 1}]})",
                      "\"apps[0].staysBehind\""},
        MalformedCase{"InputWhy", R"({"input": {"events": false, "why": "x11"}})", "\"input.why\""},
        MalformedCase{"TimelineWithoutT", R"({"timeline": [{"t": 1}, {"frontmost": 3}]})",
                      "\"timeline[1].t\""},
        MalformedCase{"TimelinePasteboard", R"({"timeline": [{"t": 1, "pasteboard": [{"a": 1}]}]})",
                      "\"timeline[0].pasteboard[0].a\""},
        MalformedCase{"Base64", R"({"pasteboard": [{"a": {"base64": "%%"}}]})",
                      "\"pasteboard[0].a.base64\""},
        MalformedCase{"FileEntry", R"({"files": {"/A": ["x", 3]}})", "\"files./A[1]\""},
        MalformedCase{"BundleInfo", R"({"files": {"/A": [{"entry": "X.app", "info": []}]}})",
                      "\"files./A[0].info\""},
        MalformedCase{"Windows", R"({"windows": [1]})", "\"windows\""},
        MalformedCase{"Frontmost", R"({"frontmost": "10"})", "\"frontmost\""},
        MalformedCase{"Permissions", R"({"permissions": {"ax": "yes"}})", "\"permissions.ax\""},
        MalformedCase{"OwnerCode", R"({"owner": {"code": 1.5}})", "\"owner.code\""},
        MalformedCase{"AxReadMs", R"({"axReadMs": -1})", "\"axReadMs\""},
        MalformedCase{"Home", R"({"home": null})", "\"home\""},
        MalformedCase{"ScreenScale", R"({"screen": {"scale": 0}})", "\"screen.scale\""},
        MalformedCase{"ScreenFill", R"({"screen": {"fill": "#12345"}})", "\"screen.fill\""},
        MalformedCase{"ScreenTooLarge", R"({"screen": {"w": 9000, "scale": 2}})", "\"screen\""},
        MalformedCase{"PaintRect", R"({"paint": [{"rect": [0, 0, 1], "fill": "#000000"}]})",
                      "\"paint[0].rect\""},
        MalformedCase{"PaintFill", R"({"paint": [{"rect": [0, 0, 1, 1], "fill": "red"}]})",
                      "\"paint[0].fill\""},
        MalformedCase{"TooDeep", tooDeepDesktop(), "nested too deeply"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace deskhand
