#include "platform/linux/session_windows.h"

#include <cstdlib>

namespace deskhand::platform::linux_desktop {

namespace {
// How much larger than the window its toolkit reports a client window may be, and the other way
// round: the shadow margins that client-side decorations draw on each side.
constexpr int kShadowSlack = 64;
}  // namespace

nlohmann::json windowBoundsEntry(const WindowBounds& bounds) {
  return {{"X", bounds.x}, {"Y", bounds.y}, {"Width", bounds.width}, {"Height", bounds.height}};
}

nlohmann::json normalWindowEntry(Pid pid, std::int64_t number, const std::string& name,
                                 const WindowBounds& bounds) {
  return {{"kCGWindowOwnerPID", pid},
          {"kCGWindowLayer", 0},
          {"kCGWindowNumber", number},
          {"kCGWindowName", name},
          {"kCGWindowBounds", windowBoundsEntry(bounds)}};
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

ClientWindow withShadow(ClientWindow window, const FrameFacts& frame) {
  if (!frame.extents) return window;
  if (window.surface && std::abs(window.surface->width - frame.extents->width) <= 1 &&
      std::abs(window.surface->height - frame.extents->height) <= 1) {
    window.area = *window.surface;
    return window;
  }
  const int wider = frame.extents->width - window.area.width;
  const int taller = frame.extents->height - window.area.height;
  if (wider <= 0 || taller <= 0 || wider > 2 * kShadowSlack || taller > 2 * kShadowSlack) {
    return window;
  }
  window.area = {window.area.x - wider / 2, window.area.y - taller / 2, frame.extents->width,
                 frame.extents->height};
  return window;
}

}  // namespace deskhand::platform::linux_desktop
