#include "platform/linux/x11/windows.h"

#include <cstdlib>

namespace deskhand::platform::linux_desktop {

namespace {
// Window layers as the window server numbers them: ordinary windows, floating panels, docks.
constexpr int kNormalLayer = 0;
constexpr int kFloatingLayer = 3;
constexpr int kDockLayer = 20;
// How much larger than the window its toolkit reports a client window may be: the shadow
// margins that client-side decorations draw on each side.
constexpr int kShadowSlack = 64;
}  // namespace

std::optional<nlohmann::json> X11Windows::onScreenList() {
  if (display_ == nullptr) return std::nullopt;
  const Atom desktopType = display_->atom("_NET_WM_WINDOW_TYPE_DESKTOP");
  const Atom dockType = display_->atom("_NET_WM_WINDOW_TYPE_DOCK");
  const Atom utilityType = display_->atom("_NET_WM_WINDOW_TYPE_UTILITY");
  const Atom toolbarType = display_->atom("_NET_WM_WINDOW_TYPE_TOOLBAR");
  nlohmann::json list = nlohmann::json::array();
  for (Window window : display_->clientsFrontToBack()) {
    const Atom type = display_->windowType(window);
    if (type == desktopType || !display_->onScreen(window)) continue;
    std::optional<WindowBounds> bounds = display_->bounds(window);
    if (!bounds) continue;
    nlohmann::json entry;
    if (std::optional<Pid> pid = display_->windowPid(window)) entry["kCGWindowOwnerPID"] = *pid;
    entry["kCGWindowLayer"] = type == dockType                             ? kDockLayer
                              : type == utilityType || type == toolbarType ? kFloatingLayer
                                                                           : kNormalLayer;
    entry["kCGWindowNumber"] = static_cast<std::int64_t>(window);
    if (std::optional<std::string> name = display_->windowName(window)) {
      entry["kCGWindowName"] = *name;
    }
    entry["kCGWindowBounds"] = {
        {"X", bounds->x}, {"Y", bounds->y}, {"Width", bounds->width}, {"Height", bounds->height}};
    list.push_back(std::move(entry));
  }
  return list;
}

std::vector<ClientWindow> clientWindowsOf(X11Display& display, Pid pid) {
  std::optional<Window> active = display.activeWindow();
  std::vector<ClientWindow> windows;
  for (Window window : display.clientsInMapOrder()) {
    if (display.windowPid(window) != pid || !display.onScreen(window)) continue;
    std::optional<WindowBounds> area = display.clientArea(window);
    if (!area) continue;
    windows.push_back(
        {window, display.windowName(window).value_or(""), *area, active && *active == window});
  }
  return windows;
}

std::optional<ClientWindow> pickClientWindow(const std::vector<ClientWindow>& windows,
                                             const FrameFacts& frame) {
  if (windows.size() == 1) return windows.front();
  auto only = [](auto&& matches) -> std::optional<ClientWindow> {
    if (matches.size() == 1) return matches.front();
    return std::nullopt;
  };
  std::vector<ClientWindow> named;
  std::vector<ClientWindow> sized;
  std::vector<ClientWindow> active;
  for (const ClientWindow& window : windows) {
    if (!frame.name.empty() && window.name == frame.name) named.push_back(window);
    // Client-side decorations may draw a shadow around what the toolkit calls the window.
    if (frame.extents && std::abs(window.area.width - frame.extents->width) <= kShadowSlack &&
        std::abs(window.area.height - frame.extents->height) <= kShadowSlack) {
      sized.push_back(window);
    }
    if (window.active) active.push_back(window);
  }
  if (auto pick = only(named)) return pick;
  if (auto pick = only(sized)) return pick;
  return only(active);
}

}  // namespace deskhand::platform::linux_desktop
