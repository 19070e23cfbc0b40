/*
 * Compiles XKB keymaps and searches them for the key that types a keysym. UsKeymap is built from
 * rule names and keeps its text as well, SeatKeymap from text it is given; both look keys up
 * through evdevCodeIn(), one in its single layout, the other in the group the caller names. Copies
 * of either share one compiled keymap.
 */
#include "platform/linux/wayland/keymap.h"

#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>

namespace deskhand::platform::linux_desktop {

void UsKeymap::Free::operator()(xkb_context* context) const { xkb_context_unref(context); }
void UsKeymap::Free::operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }

std::optional<UsKeymap> UsKeymap::build() {
  std::unique_ptr<xkb_context, Free> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  if (!context) return std::nullopt;
  const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
  UsKeymap keymap;
  keymap.keymap_.reset(
      xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS), Free{});
  if (!keymap.keymap_) return std::nullopt;
  char* text = xkb_keymap_get_as_string(keymap.keymap_.get(), XKB_KEYMAP_FORMAT_TEXT_V1);
  if (text == nullptr) return std::nullopt;
  keymap.text_.assign(text);
  // assign() stops before the NUL; pushing it makes text_.size() count it.
  keymap.text_.push_back('\0');
  std::free(text);
  return keymap;
}

namespace {

// Unshifted keysyms are what it finds: XK_c has a key, XK_C has none. The first level of the whole
// keyboard is searched before the second, and the lowest code wins. XK_KP_7 is on the second level
// of keycode 79, giving 71.
std::optional<std::uint32_t> evdevCodeIn(xkb_keymap* keymap, xkb_layout_index_t layout,
                                         KeySym keysym) {
  constexpr xkb_keycode_t kFirstEvdev = 8;
  // The keypad's digits and symbols are its keys' second level, which NumLock selects.
  const bool keypad = keysym >= XK_KP_Space && keysym <= XK_KP_9;
  for (xkb_level_index_t level = 0; level < (keypad ? 2u : 1u); ++level) {
    // Starting no lower than 8 keeps the subtraction below from wrapping.
    for (xkb_keycode_t code = std::max(xkb_keymap_min_keycode(keymap), kFirstEvdev);
         code <= xkb_keymap_max_keycode(keymap); ++code) {
      const xkb_keysym_t* syms = nullptr;
      // xkbcommon brings a layout the key lacks back into its range, so keys with one group, such
      // as Enter, are found in any layout.
      const int count = xkb_keymap_key_get_syms_by_level(keymap, code, layout, level, &syms);
      for (int i = 0; i < count; ++i) {
        if (syms[i] == keysym) return code - kFirstEvdev;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> UsKeymap::evdevCode(KeySym keysym) const {
  return evdevCodeIn(keymap_.get(), 0, keysym);
}

std::optional<SeatKeymap> SeatKeymap::fromText(const std::string& text) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (context == nullptr) return std::nullopt;
  xkb_keymap* keymap = xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                  XKB_KEYMAP_COMPILE_NO_FLAGS);
  xkb_context_unref(context);
  if (keymap == nullptr) return std::nullopt;
  SeatKeymap seat;
  seat.keymap_.reset(keymap, xkb_keymap_unref);
  return seat;
}

std::optional<std::uint32_t> SeatKeymap::evdevCode(KeySym keysym, std::uint32_t layout) const {
  return evdevCodeIn(keymap_.get(), layout, keysym);
}

std::uint32_t UsKeymap::numLockMask() const {
  const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap_.get(), XKB_MOD_NAME_NUM);
  // NumLock is usually Mod2, index 4, which gives 16.
  return index == XKB_MOD_INVALID ? 0 : 1u << index;
}

std::uint32_t UsKeymap::modifierMask(KeySym keysym) const {
  const char* name = nullptr;
  switch (keysym) {
    case XK_Shift_L:
    case XK_Shift_R:
      name = XKB_MOD_NAME_SHIFT;
      break;
    case XK_Control_L:
    case XK_Control_R:
      name = XKB_MOD_NAME_CTRL;
      break;
    case XK_Alt_L:
    case XK_Alt_R:
      name = XKB_MOD_NAME_ALT;
      break;
    default:
      return 0;
  }
  const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap_.get(), name);
  // Shift at index 0 gives 1, Control at 2 gives 4, Alt at 3 gives 8.
  return index == XKB_MOD_INVALID ? 0 : 1u << index;
}

}  // namespace deskhand::platform::linux_desktop
