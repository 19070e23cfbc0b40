// The keymap of the agent's virtual keyboard: the US layout, so that the named keys of "key"
// mean what they mean on a US keyboard whatever layout the user's own keyboard has. Compiled
// here and handed to the compositor as text with nothing left to include.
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

}  // namespace deskhand::platform::linux_desktop
