// Keymaps of the keyboards the agent sends keys through. UsKeymap is the virtual keyboard's on
// wlroots: the US layout, so that the named keys of "key" mean what they mean on a US keyboard
// whatever layout the user's own keyboard has; compiled here and handed to the compositor as
// text with nothing left to include. SeatKeymap is the layout the compositor itself reads key
// codes in (KWin's fake input), where the same named keys are found by what they type.
#pragma once

#include <X11/X.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct xkb_context;
struct xkb_keymap;

namespace deskhand::platform::linux_desktop {

class UsKeymap {
 public:
  // Absent when the keyboard descriptions (xkb-data) cannot be found.
  static std::optional<UsKeymap> build();

  // The keymap in the XKB text format, with its terminating NUL, as the compositor maps it.
  const std::string& text() const { return text_; }
  // The evdev code (XKB keycode less 8) of the key whose first level is the keysym, or for a
  // keypad digit or symbol the keypad key that types it while NumLock is on; absent when no key
  // has it.
  std::optional<std::uint32_t> evdevCode(KeySym keysym) const;
  // The modifier mask a held Shift, Control or Alt key sets; 0 for any other key.
  std::uint32_t modifierMask(KeySym keysym) const;
  // The mask of NumLock, kept locked so that the keypad types digits as the named keys mean.
  std::uint32_t numLockMask() const;

 private:
  struct Free {
    void operator()(xkb_context* context) const;
    void operator()(xkb_keymap* keymap) const;
  };
  std::shared_ptr<xkb_keymap> keymap_;
  std::string text_;
};

// The keymap the compositor sent the seat's keyboard.
class SeatKeymap {
 public:
  // Absent when the text does not compile.
  static std::optional<SeatKeymap> fromText(const std::string& text);
  // The evdev code of the key that types the keysym at its first level in the layout (XKB
  // group), or for a keypad digit or symbol the keypad key that types it while NumLock is on;
  // absent when no key of that layout has it.
  std::optional<std::uint32_t> evdevCode(KeySym keysym, std::uint32_t layout) const;

 private:
  std::shared_ptr<xkb_keymap> keymap_;
};

}  // namespace deskhand::platform::linux_desktop
