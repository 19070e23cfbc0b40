/*
 * Answers questions about the session's windows by reading per-window facts from one X11Display
 * and joining them by process id. clientsOf is the shared step: it picks a pid's client windows
 * front to back, and windowsOf, cluesOf and activate build on it. describe makes the record that
 * windowsOf and windowAt return. Nothing is cached here, so a window can vanish between two reads
 * of the display. The public methods either test display_ for null themselves or go through
 * clientsOf, which yields no windows then.
 */
#include "platform/linux/x11/windows.h"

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
    if (type == desktopType || !display_->onScreen(window)) continue;
    // The window may have closed since the list was read; it is then left out instead of being
    // listed without bounds.
    std::optional<WindowBounds> bounds = display_->bounds(window);
    if (!bounds) continue;
    nlohmann::json entry;
    // The pid key is absent when the window names no process, so readers of the list must allow
    // for that.
    if (std::optional<Pid> pid = display_->windowPid(window)) entry["kCGWindowOwnerPID"] = *pid;
    // A window without a type, or with another one such as a dialog, falls through to layer 0.
    entry["kCGWindowLayer"] = type == dockType                             ? kDockLayer
                              : type == utilityType || type == toolbarType ? kFloatingLayer
                                                                           : kNormalLayer;
    entry["kCGWindowNumber"] = static_cast<std::int64_t>(window);
    if (std::optional<std::string> name = display_->windowName(window)) {
      entry["kCGWindowName"] = *name;
    }
    entry["kCGWindowBounds"] = windowBoundsEntry(*bounds);
    list.push_back(std::move(entry));
  }
  return list;
}

std::optional<Pid> X11Windows::activePid() {
  if (display_ == nullptr) return std::nullopt;
  std::optional<Window> active = display_->activeWindow();
  return active ? display_->windowPid(*active) : std::nullopt;
}

std::vector<Pid> X11Windows::pidsWithWindows() {
  std::vector<Pid> pids;
  if (display_ == nullptr) return pids;
  for (Window window : display_->clientsInMapOrder()) {
    // A pid is added once per window, so a process with three windows appears three times.
    if (std::optional<Pid> pid = display_->windowPid(window)) pids.push_back(*pid);
  }
  return pids;
}

std::vector<Window> X11Windows::clientsOf(Pid pid) {
  std::vector<Window> windows;
  if (display_ == nullptr) return windows;
  for (Window window : display_->clientsFrontToBack()) {
    // An empty optional never equals a pid, so windows that name no process are left out.
    if (display_->windowPid(window) == pid) windows.push_back(window);
  }
  return windows;
}

ClientWindow X11Windows::describe(Window window, std::optional<Window> active) {
  return ClientWindow{window, display_->windowName(window).value_or(""),
                      display_->clientArea(window).value_or(WindowBounds{}),
                      active && *active == window};
}

std::vector<ClientWindow> X11Windows::windowsOf(Pid pid) {
  std::vector<ClientWindow> windows;
  if (display_ == nullptr) return windows;
  // Read once before the loop, so that all windows are compared with the same active window.
  std::optional<Window> active = display_->activeWindow();
  for (Window window : clientsOf(pid)) {
    if (!display_->onScreen(window) || !display_->clientArea(window)) continue;
    windows.push_back(describe(window, active));
  }
  return windows;
}

std::optional<std::pair<Pid, ClientWindow>> X11Windows::windowAt(double x, double y) {
  if (display_ == nullptr) return std::nullopt;
  std::optional<Window> window = display_->clientAt(x, y);
  std::optional<Pid> pid = window ? display_->windowPid(*window) : std::nullopt;
  if (!pid) return std::nullopt;
  return std::pair{*pid, describe(*window, display_->activeWindow())};
}

WindowClues X11Windows::cluesOf(Pid pid) {
  WindowClues clues;
  for (Window window : clientsOf(pid)) {
    clues.hasWindows = true;
    // The class comes from the frontmost window that has one; windows further back are asked only
    // while className is still empty.
    if (clues.className.empty()) {
      WmClass wmClass = display_->windowClass(window);
      clues.instance = std::move(wmClass.instance);
      clues.className = std::move(wmClass.className);
    }
    const Atom type = display_->windowType(window);
    clues.hasNormalWindow = clues.hasNormalWindow || type == None ||
                            type == display_->atom("_NET_WM_WINDOW_TYPE_NORMAL") ||
                            type == display_->atom("_NET_WM_WINDOW_TYPE_DIALOG");
  }
  return clues;
}

bool X11Windows::activate(Pid pid) {
  std::vector<Window> windows = clientsOf(pid);
  // clientsOf keeps the stacking order, so front() is the pid's frontmost window. A null display
  // gives an empty list, which keeps this line from using it.
  if (!windows.empty()) display_->requestActivation(windows.front());
  // The window manager acts on the request later, if at all: nothing here tells that it did not.
  return true;
}

}  // namespace deskhand::platform::linux_desktop
