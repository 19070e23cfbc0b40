// The macOS virtual key codes the agent speaks, as X keysyms.
#pragma once

#include <X11/X.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace deskhand::platform::linux_desktop {

// The keysym of the physical key with this macOS code (unshifted); absent for codes with no
// Linux counterpart. Command is the primary shortcut modifier, which on Linux desktops is
// Control; Option is Alt.
std::optional<KeySym> keysymForMacCode(std::uint16_t code);

// The flags of the agent's vocabulary and the keys that make them; Command is Control here.
inline constexpr std::array<std::pair<EventFlags, KeySym>, 4> kFlagKeys{{
    {kFlagShift, XK_Shift_L},
    {kFlagControl, XK_Control_L},
    {kFlagAlternate, XK_Alt_L},
    {kFlagCommand, XK_Control_L},
}};

// Runs send with the keys of flags held: each key not held already (in held) goes down once
// before it and up after it, in the reverse order. Command and Control share a key, pressed once.
template <typename SendKey, typename Send>
void withFlagKeys(std::optional<EventFlags> flags, const std::set<KeySym>& held, SendKey&& sendKey,
                  Send&& send) {
  std::vector<KeySym> pressed;
  for (const auto& [flag, keysym] : kFlagKeys) {
    if (!flags || (*flags & flag) == 0 || held.contains(keysym)) continue;
    if (std::find(pressed.begin(), pressed.end(), keysym) != pressed.end()) continue;
    sendKey(keysym, true);
    pressed.push_back(keysym);
  }
  send();
  for (auto it = pressed.rbegin(); it != pressed.rend(); ++it) sendKey(*it, false);
}

}  // namespace deskhand::platform::linux_desktop
