// The agent reads applications of other toolkits as it reads GTK 3: GTK 4 (gtk4-widget-factory),
// Qt 5 (FeatherPad), and a GTK 3 window without an accessible name.
#include <gtest/gtest.h>

#include "tests/live/live_application.h"

namespace deskhand::live {
namespace {

using LiveGtk4 = LiveApplication<WidgetFactory4>;
using LiveQt = LiveApplication<FeatherPad>;
using LiveUnnamedWindow = LiveApplication<WidgetFactory>;

bool inside(const Json& record, const Json& window) {
  const double x = record["x"].get<double>();
  const double y = record["y"].get<double>();
  return x >= window["x"].get<double>() && y >= window["y"].get<double>() &&
         x + record["w"].get<double>() <= window["x"].get<double>() + window["w"].get<double>() &&
         y + record["h"].get<double>() <= window["y"].get<double>() + window["h"].get<double>();
}

// GTK 4 answers in window coordinates, sets SENSITIVE without ENABLED and keeps mnemonics in
// names; read right, its controls sit inside its window, on screen, usable, named as shown.
TEST_F(LiveGtk4, ControlsAreNamedEnabledAndPlacedAsOnScreen) {
  Json reply = ask({{"cmd", "elements"}, {"pid", pid()}});
  ASSERT_EQ(reply["ok"], true);
  EXPECT_EQ(reply["title"], "GTK Widget Factory");
  Json win = ask({{"cmd", "win"}, {"pid", pid()}})["win"];
  ASSERT_TRUE(win.is_object());
  // The window is away from the screen's origin, or a missing translation would go unseen.
  ASSERT_GT(win["x"].get<double>() + win["y"].get<double>(), 0);
  Json tab = recordWith(reply["els"], "AXTab", "Page 2");
  ASSERT_TRUE(tab.is_object()) << reply["els"].dump();
  EXPECT_EQ(tab["enabled"], true);
  EXPECT_TRUE(inside(tab, win)) << tab.dump() << " " << win.dump();
  bool disabledSeen = false;
  for (const Json& record : reply["els"]) {
    EXPECT_EQ(record["label"].get<std::string>().find("_"), std::string::npos) << record.dump();
    disabledSeen = disabledSeen || record["enabled"] == false;
  }
  EXPECT_TRUE(disabledSeen) << "the factory shows disabled controls beside enabled ones";

  Json point = centre(tab);
  Json at = ask({{"cmd", "at"}, {"x", point["x"]}, {"y", point["y"]}});
  EXPECT_EQ(at["el"]["role"], "AXTab");
  EXPECT_EQ(at["el"]["label"], "Page 2");
  Json found = ask({{"cmd", "find"}, {"pid", pid()}, {"text", "page 2"}});
  EXPECT_TRUE(recordWith(found["els"], "AXTab", "Page 2").is_object()) << found.dump();
}

TEST_F(LiveGtk4, FocusedFindsTheFocusedEntry) {
  Json entry;
  for (const Json& record : elements()) {
    if (record["role"] == "AXTextField" && record["enabled"] == true) {
      entry = record;
      break;
    }
  }
  ASSERT_TRUE(entry.is_object());
  Json point = centre(entry);
  ask({{"cmd", "press"}, {"pid", pid()}, {"x", point["x"]}, {"y", point["y"]}});
  Json focused = ask({{"cmd", "focused"}, {"pid", pid()}});
  ASSERT_TRUE(focused["el"].is_object()) << focused.dump();
  EXPECT_EQ(focused["el"]["role"], "AXTextField");
}

// Qt's menu-bar titles are menu items with a popup-menu child, and its closed menus lie inside
// the window with rectangles of their own popup.
TEST_F(LiveQt, MenusResolveClosedAndStayOutOfTheWindow) {
  struct Case {
    std::vector<std::string> path;
    bool enabled;
  };
  for (const Case& c :
       {Case{{"File", "Save As"}, true}, Case{{"Options", "Encoding", "Unicode"}, true},
        Case{{"File", "Save"}, false}}) {
    Json reply = ask({{"cmd", "menu_path"}, {"pid", pid()}, {"path", c.path}});
    EXPECT_EQ(reply["ok"], true) << reply.dump();
    EXPECT_EQ(reply["titles"], c.path);
    EXPECT_EQ(reply["enabled"], c.enabled) << reply.dump();
  }
  Json els = elements();
  EXPECT_TRUE(recordWith(els, "AXMenuBarItem", "File").is_object()) << els.dump();
  for (const Json& record : els) EXPECT_NE(record["role"], "AXMenuItem") << record.dump();
  Json found = ask({{"cmd", "find"}, {"pid", pid()}, {"text", "save as"}});
  EXPECT_EQ(found["els"], Json::array()) << found.dump();
}

TEST_F(LiveUnnamedWindow, WindowWithoutAccessibleNameTakesItsXTitle) {
  Json front = ask({{"cmd", "front"}});
  EXPECT_EQ(front["app"]["pid"], pid());
  EXPECT_NE(front["title"], "");
  EXPECT_EQ(front["title"], ask({{"cmd", "win"}, {"pid", pid()}})["win"]["title"]);
}

}  // namespace
}  // namespace deskhand::live
