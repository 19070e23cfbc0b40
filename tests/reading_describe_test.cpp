// The described record: lifting a part of a control to the control, the secure rule, the
// label chain and the cutting of texts, seen through the point lookup.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "reading/reading.h"
#include "reading_desktop.h"

namespace deskhand::testing {
namespace {

// A family of four joined by zero-width joiners: seven code points, one character.
const std::string kFamily =
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91"
    "\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6";

Json text(const std::string& ref, const std::string& value,
          Elements children = Json::array()) {
  return withRef(node("AXStaticText", {{"AXValue", value}}, std::move(children)), ref);
}

Json image(const std::string& ref, Elements children = Json::array()) {
  return withRef(node("AXImage", Json::object(), std::move(children)), ref);
}

// Every element of the desktop below answers a system-wide hit test at (10 i + 5, 5), i being
// its place in the list of refs.
const std::vector<std::string> kRefs = {
    "okText",     "homeImage",  "deepText",    "plainGroup",        "windowText",
    "innerText",  "lostText",   "titled",      "described",         "valued",
    "checkValue", "valueFirst", "secret",      "secureRole",        "slider",
    "long",       "emoji",      "numberTitle", "otherWindowButton", "noPid"};

Json describeDesktop() {
  Json doc = Json::array({
      button("OK", {text("okText", "OK text")}),
      withRef(node("AXLink", {{"AXTitle", "Home"}}, {image("homeImage")}), "homeLink"),
      button("Deep",
             {withRef(node("AXGroup", Json::object(), {text("deepText", "deep")}), "deepGroup")}),
      withRef(node("AXGroup", {{"AXDescription", "Toolbar"}}), "plainGroup"),
      text("windowText", "loose"),
      button("Wrapper",
             {withRef(node("AXGroup", {{"AXDescription", "Outer"}},
                           {text("t3", "three", {image("t2", {text("innerText", "one")})})}),
                      "outer")}),
      withRef(node("AXStaticText", {{"AXValue", "lost"}, {"AXParent", {{"error", -25212}}}}),
              "lostText"),
      withRef(node("AXButton", {{"AXTitle", "Title"},
                                {"AXDescription", "Description"},
                                {"AXValue", "Value"},
                                {"AXTitleUIElement", {{"ref", "caption"}}}}),
              "titled"),
      withRef(node("AXButton",
                   {{"AXTitle", ""}, {"AXDescription", "Description"}, {"AXValue", "Value"}}),
              "described"),
      withRef(node("AXButton", {{"AXValue", "OK"}}), "valued"),
      withRef(node("AXCheckBox", {{"AXValue", "OK"}, {"AXTitleUIElement", {{"ref", "caption"}}}}),
              "checkValue"),
      withRef(node("AXLink", {{"AXValue", "Go"}, {"AXTitleUIElement", {{"ref", "caption"}}}}),
              "valueFirst"),
      withRef(node("AXTextField", {{"AXSubrole", "AXSecureTextField"},
                                   {"AXValue", "hunter2"},
                                   {"AXPlaceholderValue", "Required"},
                                   {"AXTitleUIElement", {{"ref", "caption"}}}}),
              "secret"),
      withRef(node("AXSecureTextField", {{"AXValue", "hunter2"}}), "secureRole"),
      withRef(node("AXSlider", {{"AXValue", 5}}), "slider"),
      withRef(node("AXButton", {{"AXTitle", std::string(100, 'x')},
                                {"AXPlaceholderValue", std::string(90, 'p')}}),
              "long"),
      withRef(node("AXButton", {{"AXTitle", std::string(79, 'a') + kFamily + "b"}}), "emoji"),
      withRef(node("AXButton", {{"AXTitle", 5}, {"AXDescription", "Five"}}), "numberTitle"),
      withRef(node("AXStaticText", {{"AXValue", "Caption"}}), "caption"),
      withRef(node("AXButton", {{"AXTitle", "No pid"}}), "noPid"),
  });
  doc.back()["pid"] = nullptr;
  Json desktop =
      editorDesktop({window("doc", "Doc", doc),
                     window("other", "Other", {withRef(button("Elsewhere"), "otherWindowButton")})},
                    "doc");
  Json hits = Json::array();
  for (std::size_t i = 0; i < kRefs.size(); ++i) {
    hits.push_back({{"rect", {10 * i, 0, 10, 10}}, {"element", kRefs[i]}});
  }
  desktop["hits"] = hits;
  desktop["axReadMs"] = 1;
  return desktop;
}

Json describeAt(Desktop& d, const std::string& ref) {
  for (std::size_t i = 0; i < kRefs.size(); ++i) {
    if (kRefs[i] == ref) {
      const auto record = reading::elementAt(d.os(), 10.0 * i + 5, 5, std::nullopt);
      return record ? *record : Json();
    }
  }
  ADD_FAILURE() << "no hit for " << ref;
  return Json();
}

struct Expected {
  std::string ref;
  std::string role;
  std::string label;
  bool secure;
};

TEST(ReadingDescribeTest, LiftsPartsToTheirControlAndBuildsTheLabelChain) {
  const Expected cases[] = {
      {"okText", "AXButton", "OK", false},              // a text inside a button
      {"homeImage", "AXLink", "Home", false},           // an image inside a link
      {"deepText", "AXButton", "Deep", false},          // text to group, group to button
      {"plainGroup", "AXGroup", "Toolbar", false},      // a group outside a control stays
      {"windowText", "AXWindow", "Doc", false},         // a loose text becomes its window
      {"innerText", "AXGroup", "Outer", false},         // three lifts at most
      {"lostText", "AXStaticText", "lost", false},      // no parent: stays, value as label
      {"titled", "AXButton", "Title", false},           // the title comes first
      {"described", "AXButton", "Description", false},  // then the description
      {"valued", "AXButton", "OK", false},              // then a button's value
      {"checkValue", "AXCheckBox", "Caption", false},   // not a check box's value
      {"valueFirst", "AXLink", "Go", false},            // the value before the title element
      {"secret", "AXTextField", "Caption", true},       // secure by subrole
      {"secureRole", "AXSecureTextField", "", true},    // secure by role
      {"slider", "AXSlider", "", false},                // a number is no text
      {"numberTitle", "AXButton", "Five", false},
  };
  Desktop d(describeDesktop());
  for (const Expected& c : cases) {
    const Json record = describeAt(d, c.ref);
    EXPECT_EQ(record.value("role", "?"), c.role) << c.ref;
    EXPECT_EQ(record.value("label", "?"), c.label) << c.ref;
    EXPECT_EQ(record.value("secure", !c.secure), c.secure) << c.ref;
    EXPECT_EQ(record.value("title", "?"), "Doc") << c.ref;
  }
}

TEST(ReadingDescribeTest, HasExactlyTheDescribedKeys) {
  Desktop d(describeDesktop());
  const Json record = describeAt(d, "secret");
  EXPECT_EQ(record,
            Json({{"role", "AXTextField"},
                  {"subrole", "AXSecureTextField"},
                  {"secure", true},
                  {"label", "Caption"},
                  {"placeholder", "Required"},
                  {"title", "Doc"},
                  {"app", {{"id", "com.example.editor"}, {"name", "Editor"}, {"pid", kPid}}}}));
}

TEST(ReadingDescribeTest, NeverReadsTheValueOfASecureField) {
  for (const std::string ref : {"secret", "secureRole"}) {
    Desktop d(describeDesktop());
    const Json record = describeAt(d, ref);
    EXPECT_EQ(record.dump().find("hunter2"), std::string::npos) << ref;
    // Role; subrole, title and placeholder; description; title element and its value; then
    // the window title: focused window and its title. A read of the value would make one more.
    const double expectedReads = ref == "secret" ? 9 : 8;
    EXPECT_EQ(std::lround(d.elapsedMs()), expectedReads) << ref;
  }
}

TEST(ReadingDescribeTest, CutsTextsToUserPerceivedCharacters) {
  Desktop d(describeDesktop());
  const Json longRecord = describeAt(d, "long");
  EXPECT_EQ(longRecord.value("label", ""), std::string(80, 'x'));
  EXPECT_EQ(longRecord.value("placeholder", ""), std::string(80, 'p'));
  EXPECT_EQ(describeAt(d, "emoji").value("label", ""), std::string(79, 'a') + kFamily);
}

TEST(ReadingDescribeTest, TakesTitleAndAppFromTheElementsApplication) {
  Desktop d(describeDesktop());
  // An element of a background window: the title is the focused window's.
  EXPECT_EQ(describeAt(d, "otherWindowButton").value("title", ""), "Doc");
  // An element whose pid cannot be read: the title and app of pid 0.
  const Json record = describeAt(d, "noPid");
  EXPECT_EQ(record.value("label", ""), "No pid");
  EXPECT_EQ(record.value("title", "?"), "");
  EXPECT_EQ(record["app"], Json({{"id", ""}, {"name", ""}, {"pid", 0}}));
}

}  // namespace
}  // namespace deskhand::testing
