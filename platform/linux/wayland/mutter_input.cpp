#include "platform/linux/wayland/mutter_input.h"

#include <X11/keysym.h>

#include <algorithm>
#include <vector>

#include "platform/linux/mac_key_codes.h"

namespace deskhand::platform::linux_desktop {

namespace {

bool isModifier(KeySym keysym) {
  return std::any_of(kFlagKeys.begin(), kFlagKeys.end(),
                     [&](const auto& entry) { return entry.second == keysym; });
}

}  // namespace

std::optional<NoInput> MutterEvents::noInput() {
  if (session_.gone()) return NoInput::DisplayGone;
  return std::nullopt;
}

std::optional<NoInput> MutterEvents::noPointer() {
  if (auto why = noInput()) return why;
  return NoInput::NoWindowPlaces;
}

bool MutterEvents::postKey(const EventSource&, const KeyEvent& event, std::optional<Pid>) {
  std::optional<KeySym> keysym = keysymForMacCode(event.code);
  if (!keysym || noInput()) return false;
  if (isModifier(*keysym)) {
    if (event.down) {
      heldModifiers_.insert(*keysym);
    } else {
      heldModifiers_.erase(*keysym);
    }
  }
  bool posted = false;
  withFlagKeys(
      event.flags, heldModifiers_,
      [this](KeySym modifier, bool down) { session_.keysym(modifier, down); },
      [&] { posted = session_.keysym(*keysym, event.down); });
  return posted;
}

bool MutterEvents::pressEscape() {
  if (noInput()) return false;
  return session_.keysym(XK_Escape, true) && session_.keysym(XK_Escape, false);
}

}  // namespace deskhand::platform::linux_desktop
