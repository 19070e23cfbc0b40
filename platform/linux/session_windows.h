// The top-level windows of the session, whichever display server shows them: what the
// accessibility reader needs to place window-relative extents on the screen and to find the
// window under a point, and what the workspace needs to tell the front application and to raise
// one. Each session (x11/, wayland/) implements it; the on-screen list in the window server's
// keys comes with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace deskhand::platform::linux_desktop {

struct WindowBounds {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool contains(double px, double py) const {
    return px >= x && py >= y && px < x + width && py < y + height;
  }
};

// The window server's "kCGWindowBounds" of bounds, as the on-screen list carries them.
nlohmann::json windowBoundsEntry(const WindowBounds& bounds);
// An on-screen list entry of an ordinary window (layer 0), as compositors list theirs.
nlohmann::json normalWindowEntry(Pid pid, std::int64_t number, const std::string& name,
                                 const WindowBounds& bounds);

// One top-level window of an application, as the session shows it.
struct ClientWindow {
  std::uint64_t id = 0;  // the X window, or the compositor's node id
  std::string name;      // the title; "" when it has none
  // Where the application draws the window, in screen points: what its window-relative extents
  // are measured from (shadow margins of client-side decorations included on X).
  WindowBounds area;
  bool active = false;
  // The whole surface, client-side shadow included, where the compositor tells it apart from
  // area (KWin): toolkits that measure from the surface's corner (GTK 3) are placed exactly.
  std::optional<WindowBounds> surface = std::nullopt;
};

// What an application's windows tell of it, for naming it.
struct WindowClues {
  std::string instance;   // X WM_CLASS instance; Wayland app_id
  std::string className;  // X WM_CLASS class; Wayland app_id
  bool hasWindows = false;
  bool hasNormalWindow = false;  // an ordinary window or dialog, which users switch between
};

class SessionWindows : public Windows {
 public:
  // True when every toolkit on this session answers extents relative to its own window (as all
  // do on Wayland); on X only the toolkits whose quirks say so.
  virtual bool extentsRelativeToWindow() const = 0;
  // The pid of the focused window; absent when nothing has the focus.
  virtual std::optional<Pid> activePid() = 0;
  // The pids that own on-screen windows, in the order their windows appeared.
  virtual std::vector<Pid> pidsWithWindows() = 0;
  // The pid's on-screen windows, front to back.
  virtual std::vector<ClientWindow> windowsOf(Pid pid) = 0;
  // The frontmost on-screen window holding the point, with its pid.
  virtual std::optional<std::pair<Pid, ClientWindow>> windowAt(double x, double y) = 0;
  virtual WindowClues cluesOf(Pid pid) = 0;
  // Asks the session to raise and focus the pid's front window; false when the session tells
  // that it is not in front afterwards, or that it cannot raise windows at all.
  virtual bool activate(Pid pid) = 0;
};

// A session whose windows cannot be seen: no display, or a Wayland compositor that tells nothing
// of them.
class UnknownWindows : public SessionWindows {
 public:
  explicit UnknownWindows(bool wayland) : wayland_(wayland) {}
  std::optional<nlohmann::json> onScreenList() override { return std::nullopt; }
  bool extentsRelativeToWindow() const override { return wayland_; }
  std::optional<Pid> activePid() override { return std::nullopt; }
  std::vector<Pid> pidsWithWindows() override { return {}; }
  std::vector<ClientWindow> windowsOf(Pid) override { return {}; }
  std::optional<std::pair<Pid, ClientWindow>> windowAt(double, double) override {
    return std::nullopt;
  }
  // On Wayland the applications' windows are there, only unseen: each application counts as one
  // a user switches between, so that listing them stays of use.
  WindowClues cluesOf(Pid) override { return WindowClues{"", "", false, wayland_}; }
  bool activate(Pid) override { return false; }

 private:
  bool wayland_;
};

// What is known of an accessibility window: its name ("" when it has none) and its size.
struct FrameFacts {
  std::string name;
  std::optional<WindowBounds> extents;
};
// The session window that shows the accessibility window, among the application's: the only
// one; else the one named like it; else the one of its size; else the active one. Absent when
// the application has no window or none of several can be told apart.
std::optional<ClientWindow> pickClientWindow(const std::vector<ClientWindow>& windows,
                                             const FrameFacts& frame);
// The window with its area grown to the size its toolkit reports: a floating window with
// client-side decorations draws a shadow around what the compositor calls the window, and its
// toolkit may measure from the shadow's corner. Where the compositor tells the surface and the
// toolkit's size is the surface's, the area is the surface. Elsewhere nobody tells the margin of
// each side, so they are taken as equal, around the same centre (exact across; Adwaita's shadow,
// offset 3 points down, puts them 3 points low). Unchanged when the toolkit reports no larger
// size.
ClientWindow withShadow(ClientWindow window, const FrameFacts& frame);

}  // namespace deskhand::platform::linux_desktop
