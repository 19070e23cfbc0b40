// "find": normalised substring matching over the label, the typed text and the placeholder,
// breadth-first over all open windows with the front flag, and the bounds of the search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/protocol.h"
#include "reading/reading.h"
#include "reading_desktop.h"

namespace deskhand::testing {
namespace {

Json group(Elements children) { return node("AXGroup", Json::object(), std::move(children)); }

// The focused window "main" (also listed in "AXWindows"), a background window and a
// minimised one.
Json searchDesktop(bool mainMinimised = false) {
  Json main =
      window("main", "Main",
             {button("Save As\xE2\x80\xA6"),
              control("AXTextField", {{"AXTitle", "Sa"}, {"AXValue", "ve"}}),
              control("AXButton", {{"AXValue", "Shown"}, {"AXPlaceholderValue", "Bookmarks"}}),
              control("AXSecureTextField",
                      {{"AXTitle", "Password"},
                       {"AXValue", "secret-save"},
                       {"AXPlaceholderValue", "Enter PIN"}},
                      {button("Hidden under")}),
              control("AXButton", {{"AXTitle", "Save tiny"}, {"AXSize", {{"size", {1, 1}}}}},
                      {button("Save child")}),
              group({group({group({button("Save deep")})})})});
  if (mainMinimised) main["attrs"]["AXMinimized"] = true;
  Json background = window("bg", "Background", {group({group({button("Save bg")})})});
  Json minimised = window("min", "Minimised", {button("Save min")});
  minimised["attrs"]["AXMinimized"] = true;
  Json desktop = editorDesktop({background, main, minimised}, "main");
  return desktop;
}

struct Hit {
  std::string label;
  bool front;
};

Hit hitOf(const Json& record) { return {record.value("label", "?"), record.value("front", false)}; }

std::vector<Hit> hits(const Json& records) {
  std::vector<Hit> out;
  for (const Json& r : records) out.push_back(hitOf(r));
  return out;
}

bool operator==(const Hit& a, const Hit& b) { return a.label == b.label && a.front == b.front; }

std::ostream& operator<<(std::ostream& os, const Hit& h) {
  return os << h.label << (h.front ? " (front)" : "");
}

TEST(ReadingFindTest, FindsBreadthFirstOverAllWindowsWithTheFrontFlag) {
  Desktop d(searchDesktop());
  // Depth 3 of the background window comes before depth 4 of the focused one; the focused
  // window, also listed among the windows, is searched once; the minimised one not at all; a
  // matching element of 1 x 1 points is not listed but its child is.
  const std::vector<Hit> expected = {{"Save As\xE2\x80\xA6", true},
                                     {"Sa", true},
                                     {"Save child", true},
                                     {"Save bg", false},
                                     {"Save deep", true}};
  EXPECT_EQ(hits(reading::findElements(d.os(), kPid, "save", 100)), expected);
}

TEST(ReadingFindTest, MatchesNormalisedTexts) {
  struct Case {
    std::string query;
    std::vector<Hit> expected;
  };
  const Case cases[] = {
      {"save as", {{"Save As\xE2\x80\xA6", true}}},
      {"saveas", {{"Save As\xE2\x80\xA6", true}}},
      {"SAVE AS", {{"Save As\xE2\x80\xA6", true}}},
      {"Save As...", {{"Save As\xE2\x80\xA6", true}}},
      {"ok", {{"Shown", true}}},           // "Bookmarks", the placeholder of a button
      {"backg", {{"Background", false}}},  // a window's title
      {"pin", {{"Password", true}}},       // a secure field's placeholder
      {"secret", {}},                      // ...but never its typed text
      {"hidden", {}},                      // ...nor what lies below it
      {"save min", {}},
  };
  Desktop d(searchDesktop());
  for (const Case& c : cases) {
    EXPECT_EQ(hits(reading::findElements(d.os(), kPid, c.query, 20)), c.expected) << c.query;
  }
}

TEST(ReadingFindTest, BuildsFoundRecords) {
  Desktop d(searchDesktop());
  // The label "Sa" and the typed text "ve" together hold "save".
  const Json saves = reading::findElements(d.os(), kPid, "save", 20);
  ASSERT_GE(saves.size(), 2u);
  EXPECT_EQ(saves[1], Json({{"role", "AXTextField"},
                            {"secure", false},
                            {"label", "Sa"},
                            {"value", "ve"},
                            {"placeholder", ""},
                            {"x", 10.0},
                            {"y", 20.0},
                            {"w", 80.0},
                            {"h", 24.0},
                            {"enabled", true},
                            {"front", true}}));
  const Json unlabelled = reading::findElements(d.os(), kPid, "ok", 20);
  ASSERT_EQ(unlabelled.size(), 1u);
  EXPECT_EQ(unlabelled[0].value("value", "?"), "");
  EXPECT_EQ(unlabelled[0].value("placeholder", "?"), "Bookmarks");
  const Json secure = reading::findElements(d.os(), kPid, "password", 20);
  ASSERT_EQ(secure.size(), 1u);
  EXPECT_EQ(secure[0].value("secure", false), true);
  EXPECT_EQ(secure[0].value("value", "?"), "");
}

TEST(ReadingFindTest, SearchesAMinimisedFocusedWindow) {
  Desktop d(searchDesktop(true));
  EXPECT_EQ(hits(reading::findElements(d.os(), kPid, "main", 20)),
            (std::vector<Hit>{{"Main", true}}));
}

TEST(ReadingFindTest, LeavesTheApplicationAloneForAnEmptyQuery) {
  for (const std::string query : {"", "   ", "\xE2\x80\xA6", " \xC2\xA0..."}) {
    Json desktop = searchDesktop();
    desktop["axReadMs"] = 1;
    Desktop d(desktop);
    EXPECT_TRUE(reading::findElements(d.os(), kPid, query, 20).empty()) << query;
    EXPECT_EQ(d.elapsedMs(), 0) << query;
    EXPECT_TRUE(d.sim().journalOps("set").empty()) << query;
  }
}

// Windows "main" (focused) and "bg", each holding count buttons titled "hit <prefix><i>".
Json twoWideWindows(int count) {
  Json mainButtons = Json::array();
  Json bgButtons = Json::array();
  for (int i = 0; i < count; ++i) {
    mainButtons.push_back(button("hit f" + std::to_string(i)));
    bgButtons.push_back(button("hit g" + std::to_string(i)));
  }
  return editorDesktop({window("main", "Main", mainButtons), window("bg", "Bg", bgButtons)},
                       "main");
}

TEST(ReadingFindTest, TakesAtMost8000NodesOverAllWindows) {
  Desktop d(twoWideWindows(5000));
  const Json els = reading::findElements(d.os(), kPid, "hit", 1000000);
  // Two windows, the 5000 buttons of the focused one, then 2998 of the other.
  ASSERT_EQ(els.size(), 7998u);
  EXPECT_EQ(hitOf(els[4999]), (Hit{"hit f4999", true}));
  EXPECT_EQ(hitOf(els[5000]), (Hit{"hit g0", false}));
  EXPECT_EQ(hitOf(els.back()), (Hit{"hit g2997", false}));
}

TEST(ReadingFindTest, StopsOnceThreeSecondsHavePassed) {
  Json desktop = editorDesktop(
      {window("main", "Main",
              Json::array({button("b0"), button("b1"), button("b2"), button("b3"), button("b4")}))},
      "main");
  desktop["axReadMs"] = 100;
  Desktop d(desktop);
  // Start at 0.2 s (focused window and window list); the window takes 0.6 s, each hit 0.9 s:
  // the third hit starts 2.4 s after the start and is the last one taken.
  EXPECT_EQ(hits(reading::findElements(d.os(), kPid, "b", 20)),
            (std::vector<Hit>{{"b0", true}, {"b1", true}, {"b2", true}}));
}

TEST(ReadingFindTest, RepliesWithAppAndTitleAndTheDefaultLimit) {
  Desktop d(twoWideWindows(30));
  const Json app = {{"id", "com.example.editor"}, {"name", "Editor"}, {"pid", kPid}};
  const Json twenty = protocol::handle(d.os(), {{"cmd", "find"}, {"text", "hit"}});
  EXPECT_EQ(twenty.value("ok", false), true);
  EXPECT_EQ(twenty["els"].size(), 20u);
  EXPECT_EQ(twenty["app"], app);
  EXPECT_EQ(twenty["title"], "Main");
  EXPECT_EQ(twenty.size(), 4u);
  const Json two = protocol::handle(d.os(), {{"cmd", "find"}, {"text", "hit"}, {"limit", 2.0}});
  EXPECT_EQ(hits(two["els"]), (std::vector<Hit>{{"hit f0", true}, {"hit f1", true}}));
  const Json missingText = protocol::handle(d.os(), {{"cmd", "find"}, {"text", 5}});
  EXPECT_EQ(missingText,
            Json({{"ok", true}, {"els", Json::array()}, {"app", app}, {"title", "Main"}}));
  EXPECT_EQ(protocol::handle(d.os(), {{"cmd", "find"}, {"text", "hit"}, {"pid", 0}}),
            Json({{"ok", true}, {"els", Json::array()}}));
}

}  // namespace
}  // namespace deskhand::testing
