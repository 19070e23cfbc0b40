/*
 * Turns mouse, key and scroll events into requests on a virtual pointer and a virtual keyboard.
 * The post methods first check that input is possible and that a given pid owns the window that
 * would receive the event, then do the sending inside connection_.run, where the devices are made
 * on first use. Each ends with a roundtrip, whose result is the return value. Two records of
 * modifiers are kept: heldModifiers_ for keys pressed through postKey, and modifiers_ for the mask
 * last told to the compositor.
 */
#include "platform/linux/wayland/virtual_input.h"

#include <X11/keysym.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "platform/linux/mac_key_codes.h"
#include "virtual-keyboard-client.h"
#include "virtual-pointer-client.h"

namespace deskhand::platform::linux_desktop {

namespace {

// These are the values of the core wl_keyboard and wl_pointer enums, which the virtual devices
// take as plain numbers. Pressed and released serve for keys and buttons alike.
constexpr std::uint32_t kKeymapFormatXkbV1 = 1;
constexpr std::uint32_t kPressed = 1;
constexpr std::uint32_t kReleased = 0;
constexpr std::uint32_t kVerticalAxis = 0;
constexpr std::uint32_t kHorizontalAxis = 1;
constexpr std::uint32_t kWheelSource = 0;
// The axis distance of one wheel click, as wlroots reports a mouse wheel's.
constexpr double kLineDistance = 15.0;
// Positions go to the compositor as fractions of the layout with this many steps per point, so
// that fractional points land where they should.
constexpr std::uint32_t kStepsPerPoint = 16;
// The focused client takes a new keymap in only after a moment; keys sent before are read with
// the old one or dropped.
constexpr std::chrono::milliseconds kKeymapSettle{150};

// A file holding the keymap, for the compositor to map; -1 when it cannot be made.
int keymapFile(const std::string& text) {
  // An anonymous file in memory: it has no path to clean up and goes away with its last descriptor
  // or mapping. The caller closes the descriptor.
  const int fd = ::memfd_create("deskhand-keymap", MFD_CLOEXEC);
  if (fd < 0) return -1;
  std::string_view rest(text);
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n <= 0) {
      ::close(fd);
      return -1;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return fd;
}

// Maps a layout coordinate to a step counted from the layout's left or top edge. With origin -1280
// and size 3200, the value 100.5 gives 1380.5 * 16 = 22088 of 51200. Points outside are clamped to
// 0 or to extent - 1, here 51199, so they land on the edge. The size must be positive, or the
// clamp's bounds would cross.
std::uint32_t steps(double value, int origin, int size) {
  const double extent = static_cast<double>(size) * kStepsPerPoint;
  const double at = (value - origin) * kStepsPerPoint;
  return static_cast<std::uint32_t>(std::clamp(std::floor(at), 0.0, extent - 1));
}

}  // namespace

// Both references are kept, so the connection and the windows must outlive this object. A keymap
// that cannot be built is not reported here; noInput() tells of it.
WaylandEvents::WaylandEvents(WaylandConnection& connection, SessionWindows& windows)
    : connection_(connection), windows_(windows), keymap_(UsKeymap::build()) {}

WaylandEvents::~WaylandEvents() {
  // The devices are destroyed through run, as they are made and used, and either may never have
  // been made.
  connection_.run([this] {
    if (pointer_ != nullptr) zwlr_virtual_pointer_v1_destroy(pointer_);
    if (keyboard_ != nullptr) zwp_virtual_keyboard_v1_destroy(keyboard_);
  });
}

std::optional<NoInput> WaylandEvents::noInput() {
  if (connection_.gone()) return NoInput::DisplayGone;
  if (connection_.pointerManager() == nullptr || connection_.keyboardManager() == nullptr ||
      connection_.seat() == nullptr || !keymap_) {
    return NoInput::UnsupportedWayland;
  }
  return std::nullopt;
}

std::uint32_t WaylandEvents::now() const {
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

bool WaylandEvents::pointerReady() {
  if (pointer_ == nullptr && !connection_.gone() && connection_.pointerManager() != nullptr) {
    pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(connection_.pointerManager(),
                                                                      connection_.seat());
  }
  return pointer_ != nullptr && !connection_.gone();
}

// Makes the keyboard on the first call, which blocks for the roundtrip and kKeymapSettle; later
// calls only check that the connection is still there.
bool WaylandEvents::keyboardReady() {
  if (keyboard_ != nullptr) return !connection_.gone();
  if (connection_.gone() || connection_.keyboardManager() == nullptr ||
      connection_.seat() == nullptr || !keymap_) {
    return false;
  }
  const int fd = keymapFile(keymap_->text());
  if (fd < 0) return false;
  keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(connection_.keyboardManager(),
                                                                      connection_.seat());
  // The keymap has to come before any key, since the protocol treats a key without one as an
  // error. libwayland duplicates the descriptor when it queues the request, so ours can be closed
  // right after.
  zwp_virtual_keyboard_v1_keymap(keyboard_, kKeymapFormatXkbV1, fd,
                                 static_cast<std::uint32_t>(keymap_->text().size()));
  ::close(fd);
  zwp_virtual_keyboard_v1_modifiers(keyboard_, 0, 0, keymap_->numLockMask(), 0);
  // Waits until the compositor has handled the keymap, so that the settling time below does not
  // start too early.
  connection_.roundtrip();
  std::this_thread::sleep_for(kKeymapSettle);
  return !connection_.gone();
}

// A keysym the keymap lacks is skipped silently, which is why postKey checks for it before
// reporting success.
void WaylandEvents::sendKey(KeySym keysym, bool down) {
  std::optional<std::uint32_t> code = keymap_->evdevCode(keysym);
  if (!code) return;
  zwp_virtual_keyboard_v1_key(keyboard_, now(), *code, down ? kPressed : kReleased);
  // The compositor does not follow the modifiers from the keys of a virtual keyboard: it is told.
  if (const std::uint32_t mask = keymap_->modifierMask(keysym); mask != 0) {
    // Adds or removes just this key's bits: with masks 1 and 4 held the state is 5, and releasing
    // 4 leaves 1. The request replaces the whole state, so the NumLock mask is sent again each
    // time.
    modifiers_ = down ? modifiers_ | mask : modifiers_ & ~mask;
    zwp_virtual_keyboard_v1_modifiers(keyboard_, modifiers_, 0, keymap_->numLockMask(), 0);
  }
}

template <typename Send>
void WaylandEvents::withFlags(std::optional<EventFlags> flags, Send&& send) {
  // The extra presses go through sendKey, which updates modifiers_ but not heldModifiers_, so it
  // does not record a modifier pressed for one event as held.
  withFlagKeys(
      flags, heldModifiers_, [this](KeySym keysym, bool down) { sendKey(keysym, down); }, send);
}

bool WaylandEvents::postMouse(const EventSource&, const MouseEvent& event, std::optional<Pid> pid) {
  if (noInput()) return false;
  if (pid) {
    auto window = windows_.windowAt(event.at.x, event.at.y);
    if (!window || window->first != *pid) return false;
  }
  bool posted = false;
  connection_.run([&] {
    // Read for every event, so a changed output layout is followed; without a layout there is
    // nothing to scale to and the event is refused.
    std::optional<WindowBounds> layout = connection_.layout();
    if (!layout || !pointerReady()) return;
    auto move = [&] {
      const std::uint32_t time = now();
      // The motion goes out for buttons too and before them, so a click lands at the event's own
      // position wherever the pointer was.
      zwlr_virtual_pointer_v1_motion_absolute(
          pointer_, time, steps(event.at.x, layout->x, layout->width),
          steps(event.at.y, layout->y, layout->height),
          static_cast<std::uint32_t>(layout->width) * kStepsPerPoint,
          static_cast<std::uint32_t>(layout->height) * kStepsPerPoint);
      switch (event.type) {
        case MouseType::LeftDown:
        case MouseType::RightDown:
        case MouseType::LeftUp:
        case MouseType::RightUp: {
          const bool right = event.type == MouseType::RightDown || event.type == MouseType::RightUp;
          const bool down = event.type == MouseType::LeftDown || event.type == MouseType::RightDown;
          zwlr_virtual_pointer_v1_button(pointer_, time, right ? BTN_RIGHT : BTN_LEFT,
                                         down ? kPressed : kReleased);
          break;
        }
        // A drag is motion alone: the button pressed by an earlier LeftDown stays down until its
        // LeftUp.
        case MouseType::Moved:
        case MouseType::LeftDragged:
          break;
      }
      // The frame closes the group, so clients take the motion and the button as one event.
      zwlr_virtual_pointer_v1_frame(pointer_);
    };
    // Modifier flags travel on the keyboard; without one the pointer event goes alone.
    if (event.flags && keyboardReady()) {
      withFlags(event.flags, move);
    } else {
      move();
    }
    posted = connection_.roundtrip();
  });
  return posted;
}

bool WaylandEvents::postKey(const EventSource&, const KeyEvent& event, std::optional<Pid> pid) {
  std::optional<KeySym> keysym = keysymForMacCode(event.code);
  if (!keysym || noInput() || !keymap_->evdevCode(*keysym)) return false;
  // An unknown active window compares unequal to any pid, so the key is refused then too.
  if (pid && windows_.activePid() != *pid) return false;
  bool posted = false;
  connection_.run([&] {
    if (!keyboardReady()) return;
    // The set is updated before withFlags reads it, so it already reflects the modifier this very
    // event presses or releases.
    if (keymap_->modifierMask(*keysym) != 0) {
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

bool WaylandEvents::postScroll(const EventSource&, const ScrollEvent& event,
                               std::optional<Pid> pid) {
  if (noInput()) return false;
  if (pid) {
    auto window = windows_.windowAt(event.at.x, event.at.y);
    if (!window || window->first != *pid) return false;
  }
  bool posted = false;
  connection_.run([&] {
    if (!pointerReady()) return;
    const std::uint32_t time = now();
    // Positive lines scroll up and left, as the wheels of the agent's vocabulary count them;
    // Wayland's axes grow down and right.
    auto lines = [&](std::uint32_t axis, std::int32_t count) {
      if (count == 0) return;
      // Distance and click count carry the same flipped sign: a dy of 3 is sent as -45.0 and -3,
      // which scrolls up. A count of 0 sends nothing for that axis.
      zwlr_virtual_pointer_v1_axis_discrete(pointer_, time, axis,
                                            wl_fixed_from_double(-count * kLineDistance), -count);
    };
    zwlr_virtual_pointer_v1_axis_source(pointer_, kWheelSource);
    lines(kVerticalAxis, event.dy);
    lines(kHorizontalAxis, event.dx);
    zwlr_virtual_pointer_v1_frame(pointer_);
    posted = connection_.roundtrip();
  });
  return posted;
}

// Takes no pid and no flags: the key goes to whichever window has the focus, with whatever
// modifiers are held at the time.
bool WaylandEvents::pressEscape() {
  if (noInput()) return false;
  bool posted = false;
  connection_.run([&] {
    if (!keyboardReady()) return;
    sendKey(XK_Escape, true);
    sendKey(XK_Escape, false);
    posted = connection_.roundtrip();
  });
  return posted;
}

}  // namespace deskhand::platform::linux_desktop
