/*
 * Turns mouse, key, scroll and Escape events into KWin fake-input requests. The post methods first
 * refuse on the caller's thread, when noInput() has a reason or the given pid would not receive
 * the event; then they send on the connection's thread and return what the closing roundtrip()
 * says. Key codes come from codeOf(), which reads the keymap and group that the seat keyboard's
 * listener stores on that same thread, so neither needs a lock. heldModifiers_ carries modifiers
 * pressed through postKey() from one event to the next.
 */
#include "platform/linux/wayland/fake_input.h"

#include <X11/keysym.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fake-input-client.h"
#include "platform/linux/mac_key_codes.h"

namespace deskhand::platform::linux_desktop {

namespace {

constexpr std::uint32_t kPressed = 1;
constexpr std::uint32_t kReleased = 0;
constexpr std::uint32_t kVerticalAxis = 0;
constexpr std::uint32_t kHorizontalAxis = 1;
// The axis distance of one wheel click, as libinput reports a mouse wheel's.
constexpr double kLineDistance = 15.0;

// The descriptor is this client's to close, whatever the format, so keymapSent() must be done with
// it when it returns.
void keymap(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
    static_cast<KwinEvents*>(data)->keymapSent(fd, size);
  }
  ::close(fd);
}
// The empty handlers are needed: libwayland aborts when an event arrives whose listener entry is
// null.
void enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void key(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
// Of the modifier state only the group matters here; until the first such event layout_ stays 0,
// the first group.
void modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
               std::uint32_t group) {
  static_cast<KwinEvents*>(data)->layoutInUse(group);
}
void repeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
const wl_keyboard_listener kKeyboardListener{keymap, enter, leave, key, modifiers, repeatInfo};

}  // namespace

KwinEvents::KwinEvents(WaylandConnection& connection, SessionWindows& windows)
    : connection_(connection), windows_(windows), us_(UsKeymap::build()) {
  // run() waits, so the work may capture this, and the constructor returns only after the round
  // trip below.
  connection_.run([this] {
    if (connection_.gone()) return;
    if (connection_.fakeInput() != nullptr) {
      // KWin takes no fake event from a client before it has said who it is.
      org_kde_kwin_fake_input_authenticate(connection_.fakeInput(), "Deskhand",
                                           "an assistant operates applications for the user");
    }
    // The seat's keyboard is told the layout KWin reads key codes in.
    if (connection_.seat() != nullptr) {
      // The listener is added before anything is dispatched on this thread; a keymap event
      // dispatched without one would be lost.
      keyboard_ = wl_seat_get_keyboard(connection_.seat());
      wl_keyboard_add_listener(keyboard_, &kKeyboardListener, this);
    }
    // The keymap is sent in answer to wl_seat_get_keyboard, ahead of the round trip's own reply,
    // so the first key already finds it.
    connection_.roundtrip();
  });
}

// Destroyed on the thread that dispatches, so no listener call can be under way with this object.
// The connection must outlive it.
KwinEvents::~KwinEvents() {
  connection_.run([this] {
    if (keyboard_ != nullptr) wl_keyboard_destroy(keyboard_);
  });
}

// When the mapping fails the earlier keymap stays; when the text does not compile seatKeymap_
// becomes empty and codeOf() falls back to the US keymap.
void KwinEvents::keymapSent(int fd, std::uint32_t size) {
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) return;
  const char* bytes = static_cast<const char*>(mapped);
  // The size counts the terminating NUL; strnlen drops it and stays within the mapping should
  // there be none.
  const std::string text(bytes, ::strnlen(bytes, size));
  ::munmap(mapped, size);
  seatKeymap_ = SeatKeymap::fromText(text);
}

void KwinEvents::layoutInUse(std::uint32_t layout) { layout_ = layout; }

std::optional<NoInput> KwinEvents::noInput() {
  if (connection_.gone()) return NoInput::DisplayGone;
  if (connection_.fakeInput() == nullptr) return NoInput::NotGranted;
  return std::nullopt;
}

// In a French layout XK_a sits where a US keyboard has Q, so the seat keymap gives 16 and not 30.
// In a Cyrillic group XK_c is not found and the US keymap gives 46.
std::optional<std::uint32_t> KwinEvents::codeOf(KeySym keysym) const {
  if (seatKeymap_) {
    if (std::optional<std::uint32_t> code = seatKeymap_->evdevCode(keysym, layout_)) return code;
  }
  // A layout without the key (Cyrillic has no "c"): the key where a US keyboard has it, which
  // is where shortcuts are found in such layouts.
  if (us_) return us_->evdevCode(keysym);
  return std::nullopt;
}

// Sends nothing for a keysym without a code; postKey() and pressEscape() therefore ask codeOf()
// first, to report the failure.
void KwinEvents::sendKey(KeySym keysym, bool down) {
  if (std::optional<std::uint32_t> code = codeOf(keysym)) {
    org_kde_kwin_fake_input_keyboard_key(connection_.fakeInput(), *code,
                                         down ? kPressed : kReleased);
  }
}

template <typename Send>
void KwinEvents::withFlags(std::optional<EventFlags> flags, Send&& send) {
  withFlagKeys(
      flags, heldModifiers_, [this](KeySym keysym, bool down) { sendKey(keysym, down); }, send);
}

// Without a pid any place will do. With one, the window at the point must belong to it; a point
// over no window is refused.
bool KwinEvents::pidReceives(std::optional<Pid> pid, const Point& at) {
  if (!pid) return true;
  auto window = windows_.windowAt(at.x, at.y);
  return window && window->first == *pid;
}

bool KwinEvents::postMouse(const EventSource&, const MouseEvent& event, std::optional<Pid> pid) {
  if (noInput() || !pidReceives(pid, event.at)) return false;
  bool posted = false;
  connection_.run([&] {
    org_kde_kwin_fake_input* input = connection_.fakeInput();
    auto move = [&] {
      // The motion goes first because a button request carries no position: it acts where the
      // pointer is.
      org_kde_kwin_fake_input_pointer_motion_absolute(input, wl_fixed_from_double(event.at.x),
                                                      wl_fixed_from_double(event.at.y));
      switch (event.type) {
        case MouseType::LeftDown:
        case MouseType::RightDown:
        case MouseType::LeftUp:
        case MouseType::RightUp: {
          const bool right = event.type == MouseType::RightDown || event.type == MouseType::RightUp;
          const bool down = event.type == MouseType::LeftDown || event.type == MouseType::RightDown;
          org_kde_kwin_fake_input_button(input, right ? BTN_RIGHT : BTN_LEFT,
                                         down ? kPressed : kReleased);
          break;
        }
        case MouseType::Moved:
        // A drag is plain motion, the button being still down from an earlier LeftDown.
        case MouseType::LeftDragged:
          break;
      }
    };
    withFlags(event.flags, move);
    posted = connection_.roundtrip();
  });
  return posted;
}

bool KwinEvents::postKey(const EventSource&, const KeyEvent& event, std::optional<Pid> pid) {
  std::optional<KeySym> keysym = keysymForMacCode(event.code);
  if (!keysym || noInput()) return false;
  // Keys go to the window with the focus, so the active pid decides here and not a point.
  if (pid && windows_.activePid() != *pid) return false;
  bool posted = false;
  connection_.run([&] {
    // Checked before heldModifiers_ changes, so a key that cannot be sent is not remembered as
    // held.
    if (!codeOf(*keysym)) return;
    // The set is updated before withFlags() reads it: a modifier going down is already in it, one
    // coming up has already left.
    if (*keysym == XK_Shift_L || *keysym == XK_Shift_R || *keysym == XK_Control_L ||
        *keysym == XK_Control_R || *keysym == XK_Alt_L || *keysym == XK_Alt_R) {
      if (event.down) {
        heldModifiers_.insert(*keysym);
      } else {
        heldModifiers_.erase(*keysym);
      }
    }
    withFlags(event.flags, [&] { sendKey(*keysym, event.down); });
    posted = connection_.roundtrip();
  });
  return posted;
}

bool KwinEvents::postScroll(const EventSource&, const ScrollEvent& event, std::optional<Pid> pid) {
  if (noInput() || !pidReceives(pid, event.at)) return false;
  bool posted = false;
  connection_.run([&] {
    org_kde_kwin_fake_input* input = connection_.fakeInput();
    // Positive lines scroll up and left, as the wheels of the agent's vocabulary count them;
    // Wayland's axes grow down and right.
    auto lines = [&](std::uint32_t axis, std::int32_t count) {
      // Three lines up (dy 3) become -45 on the vertical axis, two lines right (dx -2) become 30
      // on the horizontal one; a zero count sends nothing.
      if (count != 0) {
        org_kde_kwin_fake_input_axis(input, axis, wl_fixed_from_double(-count * kLineDistance));
      }
    };
    lines(kVerticalAxis, event.dy);
    lines(kHorizontalAxis, event.dx);
    posted = connection_.roundtrip();
  });
  return posted;
}

// Takes no pid: Escape goes to whichever window has the focus. The code is looked up first, so
// press and release are sent both or not at all.
bool KwinEvents::pressEscape() {
  if (noInput()) return false;
  bool posted = false;
  connection_.run([&] {
    if (!codeOf(XK_Escape)) return;
    sendKey(XK_Escape, true);
    sendKey(XK_Escape, false);
    posted = connection_.roundtrip();
  });
  return posted;
}

}  // namespace deskhand::platform::linux_desktop
