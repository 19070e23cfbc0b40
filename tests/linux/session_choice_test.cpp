#include "platform/linux/session_choice.h"

// Xlib's macros None and Bool are names that GoogleTest uses.
#undef None
#undef Bool

#include <gtest/gtest.h>

namespace deskhand::platform::linux_desktop {
namespace {

TEST(SessionChoice, TellsTheSessionFromTheEnvironmentAndTheCompositor) {
  struct Case {
    const char* what;
    SessionClues clues;
    SessionKind expected;
  };
  // waylandDisplay, waylandSessionType, x11Display, compositorAnswers, wlrootsInput,
  // kwinFakeInput, kdeDesktop, kwinOnBus, mutterRemoteDesktop
  for (const Case& c : {
           Case{"an X session", {false, false, true, false, false}, SessionKind::X11},
           Case{"sway", {true, true, false, true, true}, SessionKind::Wlroots},
           // XWayland's DISPLAY must never send XTest events into a Wayland session.
           Case{"sway with XWayland", {true, true, true, true, true}, SessionKind::Wlroots},
           Case{"a compositor without the wlroots protocols, with XWayland",
                {true, true, true, true, false},
                SessionKind::OtherWayland},
           Case{"WAYLAND_DISPLAY without a compositor, no X",
                {true, false, false, false, false},
                SessionKind::OtherWayland},
           Case{"a Wayland session type whose compositor does not answer, with XWayland",
                {false, true, true, false, false},
                SessionKind::OtherWayland},
           Case{"a stale WAYLAND_DISPLAY beside a real X session",
                {true, false, true, false, false},
                SessionKind::X11},
           Case{"nothing at all", {false, false, false, false, false}, SessionKind::NoDisplay},
           // KDE Plasma: told by KWin's fake input, by the desktop's name, or by KWin on the bus;
           // without fake input (not granted) it is still KWin, which says what is missing.
           Case{"KWin granting fake input",
                {true, true, false, true, false, true, false, false},
                SessionKind::Kwin},
           Case{"KDE Plasma withholding fake input",
                {true, true, true, true, false, false, true, true},
                SessionKind::Kwin},
           Case{"KWin on the bus, nothing else said",
                {true, true, false, true, false, false, false, true},
                SessionKind::Kwin},
           Case{"KDE named but no compositor answers",
                {true, true, true, false, false, false, true, false},
                SessionKind::OtherWayland},
           // GNOME: told by Mutter's remote desktop on the session bus.
           Case{"GNOME's Mutter",
                {true, true, false, true, false, false, false, false, true},
                SessionKind::Mutter},
           Case{"GNOME's Mutter with XWayland",
                {true, true, true, true, false, false, false, false, true},
                SessionKind::Mutter},
           Case{"Mutter's bus name beside a compositor that does not answer",
                {true, true, false, false, false, false, false, false, true},
                SessionKind::OtherWayland},
           Case{"Mutter's bus name beside a wlroots compositor",
                {true, true, false, true, true, false, false, false, true},
                SessionKind::Wlroots},
       }) {
    EXPECT_EQ(chooseSession(c.clues), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace deskhand::platform::linux_desktop
