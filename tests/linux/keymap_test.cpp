#include "platform/linux/wayland/keymap.h"

#include <X11/keysym.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <set>
#include <string>

#include "platform/linux/mac_key_codes.h"

// Xlib's macros None and Bool are names that GoogleTest uses.
#undef None
#undef Bool

#include <gtest/gtest.h>

namespace deskhand::platform::linux_desktop {
namespace {

TEST(UsKeymap, GivesEveryNamedKeyItsUsKey) {
  std::optional<UsKeymap> keymap = UsKeymap::build();
  ASSERT_TRUE(keymap);
  struct Case {
    KeySym keysym;
    std::uint32_t evdev;
  };
  for (const Case& c :
       {Case{XK_a, KEY_A}, Case{XK_z, KEY_Z}, Case{XK_1, KEY_1}, Case{XK_Return, KEY_ENTER},
        Case{XK_Escape, KEY_ESC}, Case{XK_Tab, KEY_TAB}, Case{XK_space, KEY_SPACE},
        Case{XK_bracketleft, KEY_LEFTBRACE}, Case{XK_Left, KEY_LEFT},
        Case{XK_Shift_L, KEY_LEFTSHIFT}, Case{XK_Control_L, KEY_LEFTCTRL},
        Case{XK_Alt_L, KEY_LEFTALT}, Case{XK_KP_7, KEY_KP7}, Case{XK_KP_Add, KEY_KPPLUS}}) {
    EXPECT_EQ(keymap->evdevCode(c.keysym), c.evdev) << c.keysym;
  }
  // Every key the agent names has a key on it.
  for (std::uint16_t code = 0; code < 128; ++code) {
    if (std::optional<KeySym> keysym = keysymForMacCode(code)) {
      EXPECT_TRUE(keymap->evdevCode(*keysym)) << "mac code " << code;
    }
  }
  // A shifted symbol is no key's first level: it is typed with Shift.
  EXPECT_FALSE(keymap->evdevCode(XK_exclam));
}

TEST(UsKeymap, ModifiersHaveMasksOfTheirOwn) {
  // NumLock too: it stays locked so that the keypad types digits.
  std::optional<UsKeymap> keymap = UsKeymap::build();
  ASSERT_TRUE(keymap);
  const std::uint32_t shift = keymap->modifierMask(XK_Shift_L);
  const std::uint32_t control = keymap->modifierMask(XK_Control_L);
  const std::uint32_t alt = keymap->modifierMask(XK_Alt_L);
  const std::uint32_t numLock = keymap->numLockMask();
  EXPECT_EQ(std::set<std::uint32_t>({shift, control, alt, numLock}).size(), 4u);
  for (std::uint32_t mask : {shift, control, alt, numLock}) {
    EXPECT_NE(mask, 0u);
    EXPECT_EQ(mask & (mask - 1), 0u) << "one bit";
  }
  EXPECT_EQ(keymap->modifierMask(XK_Shift_R), shift);
  EXPECT_EQ(keymap->modifierMask(XK_a), 0u);
}

TEST(UsKeymap, ItsTextCompilesAloneAsTheCompositorReadsIt) {
  std::optional<UsKeymap> keymap = UsKeymap::build();
  ASSERT_TRUE(keymap);
  const std::string& text = keymap->text();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\0');
  EXPECT_EQ(text.find("include"), std::string::npos);
  // A context that finds no keyboard descriptions at all: the text must need none.
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES);
  ASSERT_NE(context, nullptr);
  xkb_keymap* compiled = xkb_keymap_new_from_string(
      context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  ASSERT_NE(compiled, nullptr);
  xkb_state* state = xkb_state_new(compiled);
  // Shift held: the "1" key types "!", as on a US keyboard.
  xkb_state_update_key(state, KEY_LEFTSHIFT + 8, XKB_KEY_DOWN);
  EXPECT_EQ(xkb_state_key_get_one_sym(state, KEY_1 + 8), static_cast<xkb_keysym_t>(XK_exclam));
  xkb_state_unref(state);
  xkb_keymap_unref(compiled);
  xkb_context_unref(context);
}

// The text of the keymap a compositor would send for these layouts.
std::string layoutText(const char* layouts) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const xkb_rule_names names{"evdev", "pc105", layouts, "", ""};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
  std::string copy = text ? text : "";
  std::free(text);
  if (keymap) xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  return copy;
}

TEST(SeatKeymap, FindsEachKeyWhereTheUsersLayoutTypesIt) {
  // German: Y and Z swap places; Russian, the second layout here, has no Latin letters.
  std::optional<SeatKeymap> keymap = SeatKeymap::fromText(layoutText("de,ru"));
  ASSERT_TRUE(keymap);
  struct Case {
    KeySym keysym;
    std::uint32_t layout;
    std::optional<std::uint32_t> evdev;
  };
  for (const Case& c : {Case{XK_z, 0, KEY_Y}, Case{XK_y, 0, KEY_Z}, Case{XK_a, 0, KEY_A},
                        Case{XK_Return, 0, KEY_ENTER}, Case{XK_Control_L, 0, KEY_LEFTCTRL},
                        Case{XK_Cyrillic_ef, 1, KEY_A}, Case{XK_c, 1, std::nullopt},
                        Case{XK_Return, 1, KEY_ENTER}}) {
    EXPECT_EQ(keymap->evdevCode(c.keysym, c.layout), c.evdev)
        << c.keysym << " in layout " << c.layout;
  }
  EXPECT_FALSE(SeatKeymap::fromText("not a keymap"));
}

}  // namespace
}  // namespace deskhand::platform::linux_desktop
