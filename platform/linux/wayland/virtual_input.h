// Synthetic input on wlroots compositors: one virtual pointer moved to absolute positions over
// the output layout, and one virtual keyboard with the US keymap, both made once and kept for
// the agent's life (every new device changes the seat's capabilities, and the focused client
// drops the keys that arrive while it takes the new keyboard in). Like X, the compositor has no
// delivery to one process: an event meant for a pid is posted only when that pid's window is
// the one that would receive it (the window under the pointer, or the focused one for keys).
#pragma once

#include <X11/X.h>

#include <cstdint>
#include <optional>
#include <set>

#include "platform/linux/session_windows.h"
#include "platform/linux/wayland/connection.h"
#include "platform/linux/wayland/keymap.h"
#include "platform/platform.h"

struct zwlr_virtual_pointer_v1;
struct zwp_virtual_keyboard_v1;

namespace deskhand::platform::linux_desktop {

class WaylandEvents : public Events {
 public:
  WaylandEvents(WaylandConnection& connection, SessionWindows& windows);
  ~WaylandEvents() override;

  std::optional<NoInput> noInput() override;
  std::optional<NoInput> noPointer() override { return noInput(); }
  EventSource createSource() override { return EventSource(); }
  bool postMouse(const EventSource& src, const MouseEvent& event, std::optional<Pid> pid) override;
  bool postKey(const EventSource& src, const KeyEvent& event, std::optional<Pid> pid) override;
  bool postScroll(const EventSource& src, const ScrollEvent& event,
                  std::optional<Pid> pid) override;
  // Typing pastes through data control, where reading the clipboard asks nobody, so text events
  // are not made.
  bool postText(const EventSource&, std::string_view, std::optional<Pid>) override { return false; }
  // A press and release of Escape.
  bool pressEscape();

 private:
  // On the connection's thread: the devices, made at the first event.
  bool pointerReady();
  bool keyboardReady();
  void sendKey(KeySym keysym, bool down);
  // Holds the modifiers of flags that are not held already around one event.
  template <typename Send>
  void withFlags(std::optional<EventFlags> flags, Send&& send);
  std::uint32_t now() const;

  WaylandConnection& connection_;
  SessionWindows& windows_;
  std::optional<UsKeymap> keymap_;
  zwlr_virtual_pointer_v1* pointer_ = nullptr;
  zwp_virtual_keyboard_v1* keyboard_ = nullptr;
  std::set<KeySym> heldModifiers_;
  std::uint32_t modifiers_ = 0;  // the mask of the modifier keys held down
};

}  // namespace deskhand::platform::linux_desktop
