// Synthetic input in GNOME's Mutter: keys through its remote-desktop session, by keysym, with
// the US meaning of the agent's key names. Mutter has no delivery to one process and tells no
// other client which window has the focus: keys go to the focused window whatever the pid.
// Pointer events are refused: Mutter tells nobody where its windows are, so no point the agent
// reports (relative to its window) is a point on the screen.
#pragma once

#include <X11/X.h>

#include <optional>
#include <set>

#include "platform/linux/wayland/mutter_session.h"
#include "platform/platform.h"

namespace deskhand::platform::linux_desktop {

class MutterEvents : public Events {
 public:
  explicit MutterEvents(MutterSession& session) : session_(session) {}

  std::optional<NoInput> noInput() override;
  std::optional<NoInput> noPointer() override;
  EventSource createSource() override { return EventSource(); }
  bool postMouse(const EventSource&, const MouseEvent&, std::optional<Pid>) override {
    return false;
  }
  bool postKey(const EventSource& src, const KeyEvent& event, std::optional<Pid> pid) override;
  bool postScroll(const EventSource&, const ScrollEvent&, std::optional<Pid>) override {
    return false;
  }
  // Typing pastes through the session's clipboard, which asks nobody, so text events are not
  // made.
  bool postText(const EventSource&, std::string_view, std::optional<Pid>) override { return false; }
  // A press and release of Escape.
  bool pressEscape();

 private:
  MutterSession& session_;
  std::set<KeySym> heldModifiers_;
};

}  // namespace deskhand::platform::linux_desktop
