// Synthetic input through the XTest extension. X has no delivery to one process: an event
// meant for a pid is posted only when that pid's window is the one that would receive it
// (the window under the pointer, or the active window for keys), and skipped otherwise.
#pragma once

#include <set>

#include "platform/linux/x11/display.h"
#include "platform/platform.h"

namespace deskhand::platform::linux_desktop {

class XTestEvents : public Events {
 public:
  // display may be null: every event is then skipped, and withoutDisplay says why.
  XTestEvents(X11Display* display, NoInput withoutDisplay)
      : display_(display), withoutDisplay_(withoutDisplay) {}

  std::optional<NoInput> noInput() override;
  std::optional<NoInput> noPointer() override { return noInput(); }
  EventSource createSource() override { return EventSource(); }
  bool postMouse(const EventSource& src, const MouseEvent& event, std::optional<Pid> pid) override;
  bool postKey(const EventSource& src, const KeyEvent& event, std::optional<Pid> pid) override;
  bool postScroll(const EventSource& src, const ScrollEvent& event,
                  std::optional<Pid> pid) override;
  // Typing pastes on X, where reading the clipboard asks nobody, so text events are never needed.
  bool postText(const EventSource&, std::string_view, std::optional<Pid>) override { return false; }
  // A press and release of Escape at the HID level.
  bool pressEscape();

 private:
  bool available() const;
  bool receivedBy(std::optional<Window> window, std::optional<Pid> pid);
  // Holds the modifiers of flags that are not held already around one event.
  template <typename Send>
  void withFlags(std::optional<EventFlags> flags, Send&& send);
  void sendKey(KeySym keysym, bool down);

  X11Display* display_;
  NoInput withoutDisplay_;
  std::set<KeySym> heldModifiers_;
};

}  // namespace deskhand::platform::linux_desktop
