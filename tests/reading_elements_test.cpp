// "elements": which elements of the focused window are listed, in which order, with which
// texts, and the four bounds of the walk.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "protocol/protocol.h"
#include "reading/reading.h"
#include "reading_desktop.h"

namespace deskhand::testing {
namespace {

std::vector<std::string> labels(const Json& records) {
  std::vector<std::string> out;
  for (const Json& r : records) out.push_back(r.value("label", "?"));
  return out;
}

Json staticText(const std::string& value, Json attrs = Json::object()) {
  attrs["AXValue"] = value;
  return control("AXStaticText", std::move(attrs));
}

Json listingWindow() {
  return window(
      "w", "Form",
      {button("Save"),
       control("AXButton", {{"AXTitle", "Thin"}, {"AXSize", {{"size", {1, 40}}}}},
               {button("Inside thin")}),
       staticText("Hello"), staticText("Body", {{"AXTitle", "Heading"}}), staticText(""),
       control("AXRow", Json::object(), {control("AXCell", {{"AXDescription", "Cell"}})}),
       control("AXTextField",
               {{"AXTitle", "Name"}, {"AXValue", "Bob"}, {"AXPlaceholderValue", "Your name"}}),
       control("AXSecureTextField", {{"AXTitle", "Password"}, {"AXValue", "hunter2"}},
               {button("Under secret")}),
       control("AXTextField",
               {{"AXSubrole", "AXSecureTextField"}, {"AXDescription", "PIN"}, {"AXValue", "1234"}}),
       control("AXSlider", {{"AXTitle", "Volume"}, {"AXValue", 5}}),
       control("AXCheckBox", {{"AXTitle", "Off"}, {"AXEnabled", false}}),
       control("AXCheckBox", {{"AXTitle", "Odd"}, {"AXEnabled", "no"}}),
       node("AXGroup", Json::object(), {button("Grouped")}),
       control("AXButton", {{"AXTitle", "Unsized"}, {"AXSize", {{"size", {"NaN", 30}}}}}),
       control("AXCell", Json::object())});
}

TEST(ReadingElementsTest, ListsCandidatesBreadthFirstWithTheirTexts) {
  Desktop d(editorDesktop({listingWindow()}, "w"));
  const Json els = reading::elements(d.os(), kPid, 150);
  const std::vector<std::string> expected = {"Save",        "Hello",  "Heading", "Name", "Password",
                                             "PIN",         "Volume", "Off",     "Odd",  "",
                                             "Inside thin", "Cell",   "Grouped"};
  EXPECT_EQ(labels(els), expected);
  ASSERT_EQ(els.size(), expected.size());
  EXPECT_EQ(els[0], Json({{"role", "AXButton"},
                          {"secure", false},
                          {"label", "Save"},
                          {"value", ""},
                          {"placeholder", ""},
                          {"x", 10.0},
                          {"y", 20.0},
                          {"w", 80.0},
                          {"h", 24.0},
                          {"enabled", true}}));
  struct Texts {
    std::size_t at;
    std::string value;
    std::string placeholder;
    bool secure;
    bool enabled;
  };
  const Texts texts[] = {
      {1, "", "", false, true},  // a static text's value became its label
      {2, "", "", false, true},  // a titled static text shows no value
      {3, "Bob", "Your name", false, true},
      {4, "", "", true, true},   // secure by role
      {5, "", "", true, true},   // secure by subrole
      {6, "", "", false, true},  // a number is no text
      {7, "", "", false, false},
      {8, "", "", false, true},  // "enabled" that is not a boolean
  };
  for (const Texts& t : texts) {
    EXPECT_EQ(els[t.at].value("value", "?"), t.value) << t.at;
    EXPECT_EQ(els[t.at].value("placeholder", "?"), t.placeholder) << t.at;
    EXPECT_EQ(els[t.at].value("secure", !t.secure), t.secure) << t.at;
    EXPECT_EQ(els[t.at].value("enabled", !t.enabled), t.enabled) << t.at;
  }
  EXPECT_EQ(els.dump().find("hunter2"), std::string::npos);
  EXPECT_EQ(els.dump().find("1234"), std::string::npos);
}

TEST(ReadingElementsTest, ReadsOnlyWhatTheWalkNeeds) {
  Json desktop = editorDesktop({window("w", "Form", {button("Save")})}, "w");
  desktop["axReadMs"] = 1;
  Desktop d(desktop);
  EXPECT_EQ(reading::elements(d.os(), kPid, 150).size(), 1u);
  // Focused window; window role and children; button role, position, size and children,
  // subrole and title, value, placeholder and enabled state.
  EXPECT_EQ(std::lround(d.elapsedMs()), 12);
}

TEST(ReadingElementsTest, GivesACoordinateThatIsNoNumberAsZero) {
  // A record's coordinates are numbers: a NaN would leave the reply without one.
  struct Case {
    Json position;
    double x;
    double y;
  };
  const Case cases[] = {
      {{{"point", {"NaN", 5}}}, 0.0, 5.0},
      {{{"point", {3.5, "NaN"}}}, 3.5, 0.0},
      {{{"point", {"NaN", "NaN"}}}, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    Desktop d(editorDesktop(
        {window("w", "Form",
                {control("AXButton", {{"AXTitle", "Odd"}, {"AXPosition", c.position}})})},
        "w"));
    const Json listed = reading::elements(d.os(), kPid, 150);
    const Json found = reading::findElements(d.os(), kPid, "odd", 20);
    for (const Json* records : {&listed, &found}) {
      ASSERT_EQ(records->size(), 1u) << c.position.dump();
      const Json& record = records->at(0);
      EXPECT_TRUE(record.at("x").is_number_float()) << c.position.dump();
      EXPECT_EQ(record.at("x"), c.x) << c.position.dump();
      EXPECT_EQ(record.at("y"), c.y) << c.position.dump();
      EXPECT_EQ(record.at("w"), 80.0) << c.position.dump();
    }
  }
}

// A window holding count buttons, one per node, labelled by their place.
Json wideWindow(int count) {
  Json children = Json::array();
  for (int i = 0; i < count; ++i) children.push_back(button("b" + std::to_string(i)));
  return window("w", "Wide", std::move(children));
}

TEST(ReadingElementsTest, TakesAtMost4000Nodes) {
  Desktop d(editorDesktop({wideWindow(9999)}, "w"));
  const Json els = reading::elements(d.os(), kPid, 1000000);
  // The window is the first node taken.
  ASSERT_EQ(els.size(), 3999u);
  EXPECT_EQ(els.front().value("label", ""), "b0");
  EXPECT_EQ(els.back().value("label", ""), "b3998");
}

TEST(ReadingElementsTest, StopsAtTheLimit) {
  struct Case {
    std::int64_t limit;
    std::size_t count;
  };
  for (const Case c : {Case{0, 0}, Case{-1, 0}, Case{2, 2}, Case{150, 5}}) {
    Desktop d(editorDesktop({wideWindow(5)}, "w"));
    EXPECT_EQ(reading::elements(d.os(), kPid, c.limit).size(), c.count) << c.limit;
  }
}

// A chain of groups 40 deep; at each depth d a button "dD" and a static text "sD" come before
// the group that holds the next depth.
Json deepWindow() {
  Json inner = Json::array();
  for (int depth = 40; depth >= 1; --depth) {
    const std::string n = std::to_string(depth);
    inner = Json::array(
        {button("d" + n), staticText("s" + n), node("AXGroup", Json::object(), std::move(inner))});
  }
  return window("w", "Deep", std::move(inner));
}

TEST(ReadingElementsTest, ExpandsDownToDepth29AndListsTextsDownToDepth12) {
  Desktop d(editorDesktop({deepWindow()}, "w"));
  std::vector<std::string> expected;
  for (int depth = 1; depth <= 30; ++depth) {
    expected.push_back("d" + std::to_string(depth));
    if (depth <= 12) expected.push_back("s" + std::to_string(depth));
  }
  EXPECT_EQ(labels(reading::elements(d.os(), kPid, 1000)), expected);
}

TEST(ReadingElementsTest, StopsOnceThreeSecondsHavePassed) {
  Json desktop = editorDesktop({wideWindow(20)}, "w");
  desktop["axReadMs"] = 100;
  Desktop d(desktop);
  // The deadline is 3.1 s (the focused window costs 0.1 s), the window node takes 0.2 s and
  // each button 0.9 s: the fourth button starts at 3.0 s and is the last one taken.
  EXPECT_EQ(labels(reading::elements(d.os(), kPid, 150)),
            (std::vector<std::string>{"b0", "b1", "b2", "b3"}));
}

TEST(ReadingElementsTest, RepliesWithAppTitleAndDialog) {
  Json desktop = editorDesktop({wideWindow(3)}, "w");
  desktop["apps"].push_back(application(7, "com.example.empty", "Empty", Json::array(), ""));
  Desktop d(desktop);
  const Json app = {{"id", "com.example.editor"}, {"name", "Editor"}, {"pid", kPid}};
  const Json threeButtons = reading::elements(d.os(), kPid, 150);
  struct Case {
    Json request;
    Json reply;
  };
  const Case cases[] = {
      {{{"cmd", "elements"}},
       {{"ok", true}, {"els", threeButtons}, {"app", app}, {"title", "Wide"}, {"dialog", ""}}},
      {{{"cmd", "elements"}, {"limit", 2.0}},
       {{"ok", true},
        {"els", {threeButtons[0], threeButtons[1]}},
        {"app", app},
        {"title", "Wide"},
        {"dialog", ""}}},
      {{{"cmd", "elements"}, {"limit", 1.5}, {"pid", kPid}},
       {{"ok", true}, {"els", threeButtons}, {"app", app}, {"title", "Wide"}, {"dialog", ""}}},
      {{{"cmd", "elements"}, {"limit", "1"}, {"pid", "42"}},
       {{"ok", true}, {"els", threeButtons}, {"app", app}, {"title", "Wide"}, {"dialog", ""}}},
      {{{"cmd", "elements"}, {"pid", 0}}, {{"ok", true}, {"els", Json::array()}}},
      {{{"cmd", "elements"}, {"pid", 7}},
       {{"ok", true},
        {"els", Json::array()},
        {"app", {{"id", "com.example.empty"}, {"name", "Empty"}, {"pid", 7}}},
        {"title", ""},
        {"dialog", ""}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(protocol::handle(d.os(), c.request), c.reply) << c.request.dump();
  }
}

TEST(ReadingElementsTest, RepliesWithNothingWithoutAFrontmostApplication) {
  Json desktop = editorDesktop({wideWindow(3)}, "w");
  desktop["frontmost"] = nullptr;
  Desktop d(desktop);
  const Json none = {{"ok", true}, {"els", Json::array()}};
  EXPECT_EQ(protocol::handle(d.os(), {{"cmd", "elements"}}), none);
  EXPECT_EQ(protocol::handle(d.os(), {{"cmd", "find"}, {"text", "b1"}}), none);
  // Nothing was asked of any application.
  EXPECT_TRUE(d.sim().journalOps("set").empty());
}

}  // namespace
}  // namespace deskhand::testing
