// The on-screen window list, front to back, in the window server's keys; and which X client
// window shows an application's accessibility window.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/x11/display.h"
#include "platform/platform.h"

namespace deskhand::platform::linux_desktop {

class X11Windows : public Windows {
 public:
  explicit X11Windows(X11Display* display) : display_(display) {}
  std::optional<nlohmann::json> onScreenList() override;

 private:
  X11Display* display_;
};

// One top-level client window of an application, as the X server shows it.
struct ClientWindow {
  Window id = 0;
  std::string name;   // _NET_WM_NAME, else WM_NAME; "" when it has neither
  WindowBounds area;  // the client window in root coordinates (see X11Display::clientArea)
  bool active = false;
};

// The pid's managed client windows that are on screen, in the order they were mapped.
std::vector<ClientWindow> clientWindowsOf(X11Display& display, Pid pid);

// What is known of an accessibility window: its name ("" when it has none) and its size.
struct FrameFacts {
  std::string name;
  std::optional<WindowBounds> extents;
};
// The client window that shows the accessibility window, among the application's: the only
// one; else the one named like it; else the one of its size; else the active one. Absent when
// the application has no window or none of several can be told apart.
std::optional<ClientWindow> pickClientWindow(const std::vector<ClientWindow>& windows,
                                             const FrameFacts& frame);

}  // namespace deskhand::platform::linux_desktop
