/*
 * Builds the list of on-screen windows as JSON, front to back, under kCGWindow keys. onScreenList
 * walks the client windows of display_, reads each one's type, visibility, bounds, pid and name,
 * and appends an entry for those that are shown. A null display gives no list at all, while a
 * display without windows gives an empty one.
 */
#include "platform/linux/x11_windows.h"

namespace deskhand::platform::linux_desktop {

namespace {
// Window layers as the window server numbers them: ordinary windows, floating panels, docks.
constexpr int kNormalLayer = 0;
constexpr int kFloatingLayer = 3;
constexpr int kDockLayer = 20;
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
    // The type is tested first, so a desktop window is dropped without a query for its state.
    if (type == desktopType || !display_->onScreen(window)) continue;
    std::optional<WindowBounds> bounds = display_->bounds(window);
    if (!bounds) continue;
    nlohmann::json entry;
    if (std::optional<Pid> pid = display_->windowPid(window)) entry["kCGWindowOwnerPID"] = *pid;
    // Docks get 20, utility windows and toolbars 3, and the rest, untyped windows included, 0.
    entry["kCGWindowLayer"] = type == dockType                             ? kDockLayer
                              : type == utilityType || type == toolbarType ? kFloatingLayer
                                                                           : kNormalLayer;
    entry["kCGWindowNumber"] = static_cast<std::int64_t>(window);
    // A window without a name gets no name key, which differs from an empty name.
    if (std::optional<std::string> name = display_->windowName(window)) {
      entry["kCGWindowName"] = *name;
    }
    entry["kCGWindowBounds"] = {
        {"X", bounds->x}, {"Y", bounds->y}, {"Width", bounds->width}, {"Height", bounds->height}};
    list.push_back(std::move(entry));
  }
  return list;
}

}  // namespace deskhand::platform::linux_desktop
