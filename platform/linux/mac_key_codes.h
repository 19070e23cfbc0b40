// The macOS virtual key codes the agent speaks, as X keysyms.
#pragma once

#include <X11/X.h>
#include <X11/keysym.h>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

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

}  // namespace deskhand::platform::linux_desktop
