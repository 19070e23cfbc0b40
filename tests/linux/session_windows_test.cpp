#include "platform/linux/session_windows.h"

#include <gtest/gtest.h>

namespace deskhand::platform::linux_desktop {
namespace {

ClientWindow client(std::uint64_t id, const char* name, int w, int h, bool active = false) {
  return ClientWindow{id, name, WindowBounds{100, 100, w, h}, active};
}

std::optional<std::uint64_t> picked(const std::vector<ClientWindow>& windows, const char* name,
                             std::optional<WindowBounds> extents) {
  std::optional<ClientWindow> window = pickClientWindow(windows, FrameFacts{name, extents});
  return window ? std::optional(window->id) : std::nullopt;
}

TEST(PickClientWindow, FindsTheSessionWindowOfAnAccessibilityWindow) {
  const WindowBounds editorSize{0, 0, 800, 600};
  const std::vector<ClientWindow> two{client(1, "Untitled - Editor", 800, 600),
                                      client(2, "Preferences", 400, 300, true)};
  struct Case {
    const char* what;
    std::vector<ClientWindow> windows;
    const char* name;
    std::optional<WindowBounds> extents;
    std::optional<std::uint64_t> expected;
  };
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

}  // namespace
}  // namespace deskhand::platform::linux_desktop
