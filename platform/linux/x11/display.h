// One connection to the X display and the EWMH facts read from it: the client windows, the
// active window, each window's pid, names, class and bounds.
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/linux/session_windows.h"
#include "platform/platform.h"

namespace deskhand::platform::linux_desktop {

// Xlib ends the process when the connection to the display breaks (the X server quits or
// crashes). Instead, gone becomes true and the process goes on: after the break Xlib's own state
// is not safe to call, so every user of the connection checks gone before each call.
void surviveDisplayLoss(::Display* display, std::atomic<bool>* gone);

struct WmClass {
  std::string instance;
  std::string className;
};

class X11Display {
 public:
  // Null when no display can be opened.
  static std::unique_ptr<X11Display> open();
  ~X11Display();
  X11Display(const X11Display&) = delete;
  X11Display& operator=(const X11Display&) = delete;

  ::Display* get() const { return display_; }
  // True once the connection broke; every read then finds nothing and every request fails.
  bool gone() const { return gone_; }
  // Asks the server whether it is still there; false once the connection broke.
  bool alive();
  Atom atom(const char* name);

  // Managed client windows from front to back (_NET_CLIENT_LIST_STACKING reversed).
  std::vector<Window> clientsFrontToBack();
  // The managed client windows in the order they were mapped (_NET_CLIENT_LIST).
  std::vector<Window> clientsInMapOrder();
  // _NET_ACTIVE_WINDOW; absent when nothing is active.
  std::optional<Window> activeWindow();
  std::optional<Pid> windowPid(Window window);
  // _NET_WM_NAME, else WM_NAME; absent when the window has neither.
  std::optional<std::string> windowName(Window window);
  WmClass windowClass(Window window);
  // The client window itself in root coordinates, as its application draws it (shadow margins
  // of client-side decorations included, the window manager's frame left out); absent when the
  // window is gone.
  std::optional<WindowBounds> clientArea(Window window);
  // The window as the user sees it, frame included, in root coordinates; absent when the
  // window is gone.
  std::optional<WindowBounds> bounds(Window window);
  // Mapped and neither hidden nor minimised.
  bool onScreen(Window window);
  // The first _NET_WM_WINDOW_TYPE, or None.
  Atom windowType(Window window);
  // Asks the window manager to raise and focus the window; true when the request went out.
  bool requestActivation(Window window);
  // The frontmost on-screen client window holding the point.
  std::optional<Window> clientAt(double x, double y);

 private:
  explicit X11Display(::Display* display) : display_(display) {}
  std::vector<unsigned long> cardinals(Window window, const char* property, Atom type);

  ::Display* display_;
  std::atomic<bool> gone_{false};
  std::unordered_map<std::string, Atom> atoms_;
};

}  // namespace deskhand::platform::linux_desktop
