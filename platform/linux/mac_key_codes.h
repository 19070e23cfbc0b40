// The macOS virtual key codes the agent speaks, as X keysyms.
#pragma once

#include <X11/X.h>

#include <cstdint>
#include <optional>

namespace deskhand::platform::linux_desktop {

// The keysym of the physical key with this macOS code (unshifted); absent for codes with no
// Linux counterpart. Command is the primary shortcut modifier, which on Linux desktops is
// Control; Option is Alt.
std::optional<KeySym> keysymForMacCode(std::uint16_t code);

}  // namespace deskhand::platform::linux_desktop
