// "at", "at_in" and "focused": which element is at a point or has the focus, described.
#include <gtest/gtest.h>

#include "protocol/protocol.h"
#include "reading/reading.h"
#include "reading_desktop.h"

namespace deskhand::testing {
namespace {

constexpr Pid kBrowserPid = 50;

Json lookupDesktop() {
  Json desktop = editorDesktop(
      {window("doc", "Doc",
              {button("OK", {withRef(node("AXStaticText", {{"AXValue", "OK"}}), "okText")}),
               withRef(control("AXTextField", {{"AXTitle", "Name"}}), "field"),
               withRef(button("Narrow"), "narrow")})},
      "doc");
  desktop["apps"][0]["ax"]["attrs"]["AXFocusedUIElement"] = {{"ref", "okText"}};
  desktop["apps"].push_back(application(
      kBrowserPid, "com.google.Chrome", "Google Chrome",
      {window("page", "Page",
              {withRef(node("AXWebArea", {{"AXTitle", "Web page"}},
                            {withRef(node("AXLink", {{"AXTitle", "Inner link"}}), "innerLink")}),
                       "webArea")})},
      "page"));
  desktop["systemWide"] = {{"attrs", {{"AXFocusedUIElement", {{"ref", "field"}}}}}};
  desktop["hits"] = {
      {{"rect", {0, 0, 50, 50}}, {"element", "okText"}},
      {{"rect", {100, 0, 50, 50}}, {"element", "innerLink"}, {"webAX", true}},
      {{"rect", {100, 0, 50, 50}}, {"element", "webArea"}},
      {{"rect", {200, 0, 50, 50}}, {"element", "field"}, {"pid", kPid}},
      // Holds 100.7 in single precision but not in double precision.
      {{"rect", {100.69999, 300, 0.00001, 10}}, {"element", "narrow"}},
      // Starts at the largest single-precision value.
      {{"rect", {3.4028234663852886e38, 400, 1e38, 10}}, {"element", "narrow"}},
  };
  return desktop;
}

std::string roleAndLabel(const Json& reply) {
  const Json& el = reply.at("el");
  if (el.is_null()) return "null";
  return el.value("role", "?") + " " + el.value("label", "?");
}

TEST(ReadingLookupTest, AnswersWithTheDescribedElementOrNull) {
  struct Case {
    Json request;
    std::string expected;
  };
  const Case cases[] = {
      {{{"cmd", "at"}, {"x", 10}, {"y", 10.5}}, "AXButton OK"},  // the text lifted to its button
      {{{"cmd", "at"}}, "AXButton OK"},                          // (0, 0) when x, y are missing
      {{{"cmd", "at"}, {"x", "10"}, {"y", 10}}, "AXButton OK"},  // a string counts as 0
      {{{"cmd", "at"}, {"x", 210}, {"y", 10}}, "null"},          // only hit inside the app
      {{{"cmd", "at"}, {"x", 210}, {"y", 10}, {"pid", kPid}}, "null"},  // pid not used
      {{{"cmd", "at_in"}, {"x", 210}, {"y", 10}, {"pid", kPid}}, "AXTextField Name"},
      {{{"cmd", "at_in"}, {"x", 210}, {"y", 10}}, "null"},  // no pid: like "at"
      {{{"cmd", "at_in"}, {"x", 10}, {"y", 10}}, "AXButton OK"},
      {{{"cmd", "at"}, {"x", 100.7}, {"y", 305}}, "AXButton Narrow"},
      {{{"cmd", "at"}, {"x", 1e300}, {"y", 5}}, "null"},
      // Less than half a step past the largest float: that float is the nearest.
      {{{"cmd", "at"}, {"x", 3.4028235e38}, {"y", 405}}, "AXButton Narrow"},
      {{{"cmd", "at"}, {"x", 3.4028236e38}, {"y", 405}}, "null"},
      {{{"cmd", "focused"}}, "AXTextField Name"},  // the system-wide focus
      {{{"cmd", "focused"}, {"pid", kPid}}, "AXButton OK"},
      {{{"cmd", "focused"}, {"pid", 99}}, "null"},
      {{{"cmd", "focused"}, {"pid", kBrowserPid}}, "null"},
  };
  for (const Case& c : cases) {
    Desktop d(lookupDesktop());
    const Json reply = protocol::handle(d.os(), c.request);
    EXPECT_EQ(reply.size(), 2u) << c.request.dump();
    EXPECT_EQ(reply.value("ok", false), true) << c.request.dump();
    EXPECT_EQ(roleAndLabel(reply), c.expected) << c.request.dump();
  }
}

TEST(ReadingLookupTest, SeesWebContentOnTheSecondLookAtAPage) {
  Desktop d(lookupDesktop());
  const Json request = {{"cmd", "at"}, {"x", 120}, {"y", 10}};
  EXPECT_EQ(roleAndLabel(protocol::handle(d.os(), request)), "AXWebArea Web page");
  EXPECT_EQ(roleAndLabel(protocol::handle(d.os(), request)), "AXLink Inner link");
}

TEST(ReadingLookupTest, SwitchesOnWebContentWhereTheLookupSaysSo) {
  struct Case {
    Json request;
    std::vector<std::string> setOn;
  };
  const Case cases[] = {
      // Without a pid: after the hit test, on the hit element's application.
      {{{"cmd", "at"}, {"x", 10}, {"y", 10}}, {"app:42", "app:42"}},
      {{{"cmd", "at"}, {"x", 500}, {"y", 500}}, {}},
      // With a pid: before the hit test, hit or not.
      {{{"cmd", "at_in"}, {"x", 500}, {"y", 500}, {"pid", kBrowserPid}}, {"app:50", "app:50"}},
      {{{"cmd", "focused"}, {"pid", kPid}}, {}},
  };
  for (const Case& c : cases) {
    Desktop d(lookupDesktop());
    protocol::handle(d.os(), c.request);
    std::vector<std::string> setOn;
    for (const Json& entry : d.sim().journalOps("set")) setOn.push_back(entry.value("element", ""));
    EXPECT_EQ(setOn, c.setOn) << c.request.dump();
  }
}

}  // namespace
}  // namespace deskhand::testing
