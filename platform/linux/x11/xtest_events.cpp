/*
 * Posts synthetic mouse, key and wheel input to the X server through XTest. Each post method
 * checks that the extension answers, then that receivedBy accepts the window the event would
 * reach, and returns false without sending when either fails. Mouse and key events go through
 * withFlags, which holds the wanted modifiers around them; heldModifiers_ carries the modifiers
 * pressed by earlier postKey calls from one event to the next.
 */
#include "platform/linux/x11/xtest_events.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "platform/linux/mac_key_codes.h"

namespace deskhand::platform::linux_desktop {

namespace {

// Shift, Control and Alt count, left and right; another key is sent by postKey without being
// recorded in heldModifiers_.
bool isModifier(KeySym keysym) {
  return keysym == XK_Shift_L || keysym == XK_Shift_R || keysym == XK_Control_L ||
         keysym == XK_Control_R || keysym == XK_Alt_L || keysym == XK_Alt_R;
}

constexpr unsigned kLeftButton = 1;
constexpr unsigned kRightButton = 3;
// X has no wheel event: one notch is a press and release of a button from 4 to 7.
constexpr unsigned kWheelUp = 4;
constexpr unsigned kWheelDown = 5;
constexpr unsigned kWheelLeft = 6;
constexpr unsigned kWheelRight = 7;

// X positions are ints, the agent's points any finite double: a point past the range is pinned
// to its edge, where converting it would be undefined.
int screenCoordinate(double v) {
  constexpr double kMin = std::numeric_limits<int>::min();
  constexpr double kMax = std::numeric_limits<int>::max();
  // A double holds each int exactly, so the limits survive the conversion: 3e9 gives 2147483647.
  // Fractions are cut towards zero, so 10.9 gives 10.
  return static_cast<int>(std::clamp(v, kMin, kMax));
}

}  // namespace

// The extension query is a round trip that can itself discover a broken connection, so gone is
// read again after it.
bool XTestEvents::available() const {
  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  return display_ != nullptr && !display_->gone() &&
         XTestQueryExtension(display_->get(), &eventBase, &errorBase, &major, &minor) &&
         !display_->gone();
}

std::optional<NoInput> XTestEvents::noInput() {
  if (display_ == nullptr) return withoutDisplay_;
  // A server that was killed is only noticed on the next round trip to it.
  if (!display_->alive()) return NoInput::DisplayGone;
  if (!available()) return NoInput::Unknown;  // a server without the XTest extension
  return std::nullopt;
}

// Without a pid any receiver will do. With one, a missing window or a window that names no process
// refuses the event. display_ is used unchecked, so callers run available() first.
bool XTestEvents::receivedBy(std::optional<Window> window, std::optional<Pid> pid) {
  if (display_->gone()) return false;
  if (!pid) return true;
  return window && display_->windowPid(*window) == *pid;
}

void XTestEvents::sendKey(KeySym keysym, bool down) {
  if (display_->gone()) return;
  // Keycode 0 means that no key of the current keyboard mapping yields the keysym; nothing is sent
  // then.
  const KeyCode code = XKeysymToKeycode(display_->get(), keysym);
  if (code != 0 && !display_->gone())
    XTestFakeKeyEvent(display_->get(), code, down ? True : False, CurrentTime);
}

template <typename Send>
void XTestEvents::withFlags(std::optional<EventFlags> flags, Send&& send) {
  withFlagKeys(
      flags, heldModifiers_, [this](KeySym keysym, bool down) { sendKey(keysym, down); }, send);
  // The requests may still sit in Xlib's output buffer; the flush hands them to the server.
  if (!display_->gone()) XFlush(display_->get());
}

bool XTestEvents::postMouse(const EventSource&, const MouseEvent& event, std::optional<Pid> pid) {
  if (!available() || !receivedBy(display_->clientAt(event.at.x, event.at.y), pid)) return false;
  ::Display* display = display_->get();
  const int x = screenCoordinate(event.at.x);
  const int y = screenCoordinate(event.at.y);
  withFlags(event.flags, [&] {
    // The motion goes first so that a button acts at the event's point; -1 stands for the screen
    // the pointer is on. Moves and drags need no more than this, since a drag's button is still
    // down from its LeftDown.
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    switch (event.type) {
      case MouseType::LeftDown:
      case MouseType::RightDown:
      case MouseType::LeftUp:
      case MouseType::RightUp: {
        const bool right = event.type == MouseType::RightDown || event.type == MouseType::RightUp;
        const bool down = event.type == MouseType::LeftDown || event.type == MouseType::RightDown;
        XTestFakeButtonEvent(display, right ? kRightButton : kLeftButton, down ? True : False,
                             CurrentTime);
        break;
      }
      case MouseType::Moved:
      case MouseType::LeftDragged:
        break;
    }
  });
  return true;
}

bool XTestEvents::postKey(const EventSource&, const KeyEvent& event, std::optional<Pid> pid) {
  std::optional<KeySym> keysym = keysymForMacCode(event.code);
  // An unmapped key is refused here because sendKey would drop it silently and the caller would be
  // told it was posted.
  if (!keysym || !available() || XKeysymToKeycode(display_->get(), *keysym) == 0) return false;
  if (!receivedBy(display_->activeWindow(), pid)) return false;
  // The set is updated before withFlags reads it, so a modifier already counts as held while its
  // own press is sent, and no longer does while its release is.
  if (isModifier(*keysym)) {
    if (event.down) {
      heldModifiers_.insert(*keysym);
    } else {
      heldModifiers_.erase(*keysym);
    }
  }
  withFlags(event.flags, [&] { sendKey(*keysym, event.down); });
  return true;
}

bool XTestEvents::postScroll(const EventSource&, const ScrollEvent& event, std::optional<Pid> pid) {
  if (!available()) return false;
  ::Display* display = display_->get();
  Window root = None;
  Window child = None;
  int rootX = 0;
  int rootY = 0;
  int winX = 0;
  int winY = 0;
  unsigned mask = 0;
  // A scroll event carries no point, and wheel buttons go to the window under the pointer, so the
  // pointer's root position decides who receives them.
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &winX, &winY,
                &mask);
  if (display_->gone()) return false;
  if (!receivedBy(display_->clientAt(rootX, rootY), pid)) return false;
  auto clicks = [&](unsigned button, std::int32_t count) {
    // One line is one notch: dy = 3 clicks button 4 three times, dy = -2 clicks button 5 twice,
    // and 0 sends nothing.
    for (std::int32_t i = 0; i < count; ++i) {
      XTestFakeButtonEvent(display, button, True, CurrentTime);
      XTestFakeButtonEvent(display, button, False, CurrentTime);
    }
  };
  // Positive lines scroll up and left, as the wheels of the agent's vocabulary count them.
  clicks(event.dy > 0 ? kWheelUp : kWheelDown, std::abs(event.dy));
  clicks(event.dx > 0 ? kWheelLeft : kWheelRight, std::abs(event.dx));
  XFlush(display);
  return true;
}

// Has no target pid, so it skips receivedBy, and it neither adds nor lifts modifiers.
bool XTestEvents::pressEscape() {
  if (!available()) return false;
  sendKey(XK_Escape, true);
  sendKey(XK_Escape, false);
  if (display_->gone()) return false;
  XFlush(display_->get());
  return true;
}

}  // namespace deskhand::platform::linux_desktop
