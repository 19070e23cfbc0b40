// Rectangles in screen points, checked against where the session itself shows them: the
// toolkit's extents read apart from the agent, placed by the X server under X, and by sway's
// own tree (a window's rect and window_rect) under sway, where every toolkit answers relative
// to its window.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/live/live_application.h"

namespace deskhand::live {
namespace {

using Controls = std::vector<std::pair<std::string, std::string>>;  // role, label

struct Gtk3Places : WidgetFactory {
  static constexpr const char* kName = "Gtk3";
  static Controls controls() { return {{"AXRadioButton", "Page 2"}, {"AXButton", "Close"}}; }
};
struct Gtk4Places : WidgetFactory4 {
  static constexpr const char* kName = "Gtk4";
  static Controls controls() { return {{"AXLink", "link button"}, {"AXButton", "Close"}}; }
};
struct Qt5Places : FeatherPad {
  static constexpr const char* kName = "Qt5";
  static Controls controls() { return {{"AXMenuBarItem", "Edit"}, {"AXTab", "Untitled"}}; }
};
struct MousepadPlaces : Mousepad {
  static constexpr const char* kName = "Mousepad";
  static Controls controls() { return {{"AXMenuBarItem", "Edit"}}; }
};

class PlaceNames {
 public:
  template <typename T>
  static std::string GetName(int) {
    return T::kName;
  }
};

// Within a point: the agent answers in points, the toolkits in whole pixels.
bool samePlace(const Json& record, const Json& rect) {
  const char* keys[] = {"x", "y", "w", "h"};
  for (int i = 0; i < 4; ++i) {
    if (std::abs(record[keys[i]].get<double>() - rect[i].get<double>()) > 1) return false;
  }
  return true;
}

template <typename Traits>
using Placed = LiveApplication<Traits>;
using Placements = ::testing::Types<Gtk3Places, Gtk4Places, Qt5Places, MousepadPlaces>;
TYPED_TEST_SUITE(Placed, Placements, PlaceNames);

TYPED_TEST(Placed, ControlsAreWhereTheSessionShowsThem) {
  const Json els = this->elements();
  for (const auto& [role, label] : TypeParam::controls()) {
    SCOPED_TRACE(label);
    const Json record = recordWith(els, role, label);
    ASSERT_TRUE(record.is_object()) << els.dump();
    // Every showing object of that name: a label and the control it names may share it.
    const Json rects = probe({"rects", std::to_string(this->pid()), label});
    ASSERT_TRUE(rects.is_array() && !rects.empty()) << rects.dump();
    bool found = false;
    for (const Json& rect : rects) found = found || samePlace(record, rect);
    EXPECT_TRUE(found) << record.dump() << " is none of " << rects.dump();
  }
}

// "win" is the window as it shows, with the border and title bar sway draws around it, as X's
// window managers frame it; under X the fixture's window, which asks for a fixed place, shows
// that "win" is placed right.
TYPED_TEST(Placed, WindowIsWhereTheCompositorPutsIt) {
  if (!waylandSession()) GTEST_SKIP() << "sway's tree gives the window's place";
  const Json placed = probe({"window", std::to_string(this->pid())});
  ASSERT_TRUE(placed.is_object()) << "the window is not in sway's tree: " << placed.dump();
  // Away from the screen's origin, or a missing translation would go unseen.
  const Json& surface = placed["surface"];
  ASSERT_GT(surface[0].get<double>() * surface[1].get<double>(), 0) << placed.dump();
  const Json win = this->ask({{"cmd", "win"}, {"pid", this->pid()}});
  ASSERT_EQ(win["ok"], true) << win.dump();
  EXPECT_TRUE(samePlace(win["win"], placed["frame"])) << win.dump() << " against " << placed.dump();
}

}  // namespace
}  // namespace deskhand::live
