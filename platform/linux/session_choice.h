// Which display server the agent drives, told once at start, and the parts of the backend that
// depend on it: X11 (XTest, the CLIPBOARD selection, EWMH windows); a Wayland compositor with
// the wlroots protocols (virtual pointer and keyboard, data control, sway's IPC for windows); KDE
// Plasma's KWin (fake input, data control, a KWin script for windows); GNOME's Mutter (keys and
// the clipboard through its remote-desktop session); any other Wayland session, which is read
// through AT-SPI but takes no synthetic input and no paste from the agent (XTest would reach only
// XWayland's windows there); or no display at all.
#pragma once

#include <functional>
#include <memory>

#include "platform/linux/atspi/session.h"
#include "platform/linux/session_windows.h"
#include "platform/linux/wayland/connection.h"
#include "platform/linux/wayland/mutter_session.h"
#include "platform/linux/x11/display.h"
#include "platform/platform.h"

namespace deskhand::platform::linux_desktop {

enum class SessionKind { X11, Wlroots, Kwin, Mutter, OtherWayland, NoDisplay };

// What the environment and the compositor tell of the session.
struct SessionClues {
  bool waylandDisplay = false;      // WAYLAND_DISPLAY is set
  bool waylandSessionType = false;  // XDG_SESSION_TYPE is "wayland"
  bool x11Display = false;          // DISPLAY is set
  bool compositorAnswers = false;   // a compositor answered at WAYLAND_DISPLAY
  bool wlrootsInput = false;        // it offers the virtual pointer and keyboard
  // KWin: its fake input offered, XDG_CURRENT_DESKTOP naming KDE, or KWin on the session bus.
  bool kwinFakeInput = false;
  bool kdeDesktop = false;
  bool kwinOnBus = false;
  // The compositor is Mutter (gtk_shell1) and its remote desktop is on the session bus.
  bool mutterRemoteDesktop = false;
};

SessionKind chooseSession(const SessionClues& clues);

// The parts of the backend that depend on the session. Every pointer is set; they are
// destroyed before the connections they use.
struct SessionParts {
  SessionKind kind = SessionKind::NoDisplay;
  std::unique_ptr<X11Display> display;
  std::unique_ptr<WaylandConnection> wayland;
  std::unique_ptr<MutterSession> mutter;
  std::unique_ptr<SessionWindows> windows;
  std::unique_ptr<Events> events;
  std::unique_ptr<Pasteboard> pasteboard;
  std::unique_ptr<Screen> screen;
  // A press and release of Escape; false when it could not be sent.
  std::function<bool()> pressEscape;
  // Run when input ends: what the agent serves on the clipboard must outlive it.
  std::function<void()> atExit;
  // Run before each request and after each wait for a change within one: what was learnt of the
  // session's windows is asked again.
  std::function<void()> beginRequest;
};

// Tells the session from the environment and opens what it needs; where the session tells
// nothing of its windows, they are read from accessibility, whose session may be made after this
// returns and is only read once it is.
SessionParts openSession(AtspiSession& accessibility);

}  // namespace deskhand::platform::linux_desktop
