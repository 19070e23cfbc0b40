// Synthetic input on KWin through its fake input: pointer positions on the screen, buttons,
// axes, and key codes that KWin reads in the user's own keyboard layout, so each named key goes
// as the code of the key that types it in that layout (the layout the seat's keyboard is told),
// and the US key where that layout has none. KWin offers fake input only to programs whose
// desktop entry lists it in X-KDE-Wayland-Interfaces; without it nothing is sent and noInput
// says so. As on X, there is no delivery to one process: an event meant for a pid is posted only
// when that pid's window is the one that would receive it.
#pragma once

#include <X11/X.h>

#include <cstdint>
#include <optional>
#include <set>

#include "platform/linux/session_windows.h"
#include "platform/linux/wayland/connection.h"
#include "platform/linux/wayland/keymap.h"
#include "platform/platform.h"

struct wl_keyboard;

namespace deskhand::platform::linux_desktop {

class KwinEvents : public Events {
 public:
  KwinEvents(WaylandConnection& connection, SessionWindows& windows);
  ~KwinEvents() override;

  std::optional<NoInput> noInput() override;
  std::optional<NoInput> noPointer() override { return noInput(); }
  EventSource createSource() override { return EventSource(); }
  bool postMouse(const EventSource& src, const MouseEvent& event, std::optional<Pid> pid) override;
  bool postKey(const EventSource& src, const KeyEvent& event, std::optional<Pid> pid) override;
  bool postScroll(const EventSource& src, const ScrollEvent& event,
                  std::optional<Pid> pid) override;
  // Typing pastes through data control, where reading the clipboard asks nobody.
  bool postText(const EventSource&, std::string_view, std::optional<Pid>) override { return false; }
  // A press and release of Escape.
  bool pressEscape();

  // For the seat keyboard's listener, on the connection's thread.
  void keymapSent(int fd, std::uint32_t size);
  void layoutInUse(std::uint32_t layout);

 private:
  // On the connection's thread.
  std::optional<std::uint32_t> codeOf(KeySym keysym) const;
  void sendKey(KeySym keysym, bool down);
  template <typename Send>
  void withFlags(std::optional<EventFlags> flags, Send&& send);
  bool pidReceives(std::optional<Pid> pid, const Point& at);

  WaylandConnection& connection_;
  SessionWindows& windows_;
  wl_keyboard* keyboard_ = nullptr;
  std::optional<SeatKeymap> seatKeymap_;
  std::uint32_t layout_ = 0;  // the XKB group in use
  std::optional<UsKeymap> us_;
  std::set<KeySym> heldModifiers_;
};

}  // namespace deskhand::platform::linux_desktop
