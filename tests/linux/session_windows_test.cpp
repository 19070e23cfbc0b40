/*
 * Checks how a window seen through accessibility is matched to one in the session's own list, and
 * how that window's area is then fitted to the size the toolkit reports. FrameFacts carries the
 * toolkit's side, a name and optional extents, into both steps. pickClientWindow chooses a
 * ClientWindow or none, and withShadow returns the window with its area adjusted. The tests work
 * on plain values and need no running session.
 */
#include "platform/linux/session_windows.h"

#include <gtest/gtest.h>

namespace deskhand::platform::linux_desktop {
namespace {

// Every window made here sits at 100, 100, so only name, size and the active flag can tell them
// apart.
ClientWindow client(std::uint64_t id, const char* name, int w, int h, bool active = false) {
  return ClientWindow{id, name, WindowBounds{100, 100, w, h}, active};
}

// Reduces the pick to its id, so that a case can state the expected window as a number and no pick
// as nullopt.
std::optional<std::uint64_t> picked(const std::vector<ClientWindow>& windows, const char* name,
                                    std::optional<WindowBounds> extents) {
  std::optional<ClientWindow> window = pickClientWindow(windows, FrameFacts{name, extents});
  return window ? std::optional(window->id) : std::nullopt;
}

TEST(PickClientWindow, FindsTheSessionWindowOfAnAccessibilityWindow) {
  const WindowBounds editorSize{0, 0, 800, 600};
  // The larger window is inactive and the smaller one active, so the size and the active flag
  // point to different windows and a case shows which clue decided.
  const std::vector<ClientWindow> two{client(1, "Untitled - Editor", 800, 600),
                                      client(2, "Preferences", 400, 300, true)};
  struct Case {
    const char* what;
    std::vector<ClientWindow> windows;
    const char* name;
    std::optional<WindowBounds> extents;
    std::optional<std::uint64_t> expected;
  };
  // The name goes before the size: "Preferences" gives window 2 although the extents are those of
  // window 1. Without a name, 790 x 590 is only 10 short of window 1 each way and far from 400 x
  // 300. Two equal matches with none active give no window rather than a guess.
  for (const Case& c : {
           Case{"the only window, whatever it is called",
                {client(7, "Other", 10, 10)},
                "X",
                std::nullopt,
                7},
           Case{"by name", two, "Preferences", editorSize, 2},
           Case{"unnamed: by size", two, "", editorSize, 1},
           // A toolkit's window leaves out the shadow its client-side decorations draw.
           Case{"unnamed: by size within the shadow", two, "", WindowBounds{0, 0, 790, 590}, 1},
           Case{"unnamed and unsized: the active one", two, "", std::nullopt, 2},
           Case{"no window at all", {}, "Editor", editorSize, std::nullopt},
           Case{"two of one name and size, none active",
                {client(1, "Same", 800, 600), client(2, "Same", 800, 600)},
                "Same",
                editorSize,
                std::nullopt},
       }) {
    EXPECT_EQ(picked(c.windows, c.name, c.extents), c.expected) << c.what;
  }
}

TEST(WithShadow, GrowsTheWindowToTheToolkitsSizeAroundItsCentre) {
  // A floating GTK 3 window with client-side decorations under sway, as measured: the compositor
  // places a 1415 x 732 window at 100, 50; GTK reports 1467 x 784 with the shadow.
  const ClientWindow floating{9, "Widget Factory", WindowBounds{100, 50, 1415, 732}, true};
  struct Case {
    const char* what;
    std::optional<WindowBounds> extents;
    WindowBounds expected;
  };
  // The extra size is split evenly: (1467 - 1415) / 2 = 26 and (784 - 732) / 2 = 26, so 100, 50
  // moves to 74, 24. At 2000 x 1200 the margin would be over 290 points left and right, too much
  // for a shadow, and the area stays as it was. So it does for a smaller or unknown size.
  for (const Case& c : {
           Case{"a shadow of 26 points on each side", WindowBounds{0, 0, 1467, 784},
                WindowBounds{74, 24, 1467, 784}},
           Case{"no shadow: tiled, or drawn by the compositor", WindowBounds{0, 0, 1415, 732},
                WindowBounds{100, 50, 1415, 732}},
           Case{"a toolkit window smaller than the compositor's", WindowBounds{0, 0, 1400, 700},
                WindowBounds{100, 50, 1415, 732}},
           Case{"far larger: no shadow, another window", WindowBounds{0, 0, 2000, 1200},
                WindowBounds{100, 50, 1415, 732}},
           Case{"size unknown", std::nullopt, WindowBounds{100, 50, 1415, 732}},
       }) {
    SCOPED_TRACE(c.what);
    const ClientWindow window = withShadow(floating, FrameFacts{"", c.extents});
    EXPECT_EQ(window.area.x, c.expected.x);
    EXPECT_EQ(window.area.y, c.expected.y);
    EXPECT_EQ(window.area.width, c.expected.width);
    EXPECT_EQ(window.area.height, c.expected.height);
    // Only the area may change; the id must still name the same session window.
    EXPECT_EQ(window.id, 9u);
  }
}

TEST(WithShadow, TakesTheSurfaceTheCompositorTellsWhereTheToolkitMeasuresFromIt) {
  // KWin tells both, as measured: GTK 3's 1415 x 732 window at 252, 174 in a 1467 x 784 surface
  // at 226, 151 (Adwaita's shadow: 26 left and right, 23 above, 29 below). GTK 3 measures from
  // the surface, GTK 4 from the window.
  const ClientWindow framed{9, "Widget Factory", WindowBounds{252, 174, 1415, 732}, true,
                            WindowBounds{226, 151, 1467, 784}};
  struct Case {
    const char* what;
    WindowBounds extents;
    WindowBounds expected;
  };
  // Growing around the centre would be wrong here: the shadow is uneven, so it would put the top
  // at 174 - 26 = 148, while the surface starts at 151. When the toolkit's size is the surface's,
  // the surface's bounds are taken as they are.
  for (const Case& c : {
           Case{"the toolkit's size is the surface's", WindowBounds{0, 0, 1467, 784},
                WindowBounds{226, 151, 1467, 784}},
           Case{"the toolkit's size is the window's", WindowBounds{0, 0, 1415, 732},
                WindowBounds{252, 174, 1415, 732}},
       }) {
    SCOPED_TRACE(c.what);
    const ClientWindow window = withShadow(framed, FrameFacts{"", c.extents});
    EXPECT_EQ(window.area.x, c.expected.x);
    EXPECT_EQ(window.area.y, c.expected.y);
    EXPECT_EQ(window.area.width, c.expected.width);
    EXPECT_EQ(window.area.height, c.expected.height);
  }
}

}  // namespace
}  // namespace deskhand::platform::linux_desktop
