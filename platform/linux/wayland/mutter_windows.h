// The windows of a GNOME session, as far as anyone can tell: Mutter tells other programs
// nothing of its windows, neither their places nor which has the focus. The focus is the window
// its toolkit marks active (GTK and Qt do, on a seat with a keyboard), and every window's place
// is taken as its own origin: the points the agent reports and takes are relative to the window
// they are in, the window in front for "at".
#pragma once

#include "platform/linux/atspi/session.h"
#include "platform/linux/session_windows.h"

namespace deskhand::platform::linux_desktop {

class MutterWindows : public SessionWindows {
 public:
  explicit MutterWindows(AtspiSession& session) : session_(session) {}
  std::optional<nlohmann::json> onScreenList() override { return std::nullopt; }
  bool extentsRelativeToWindow() const override { return true; }
  std::optional<Pid> activePid() override;
  std::vector<Pid> pidsWithWindows() override { return {}; }
  // None: no window's place is known, so none moves the extents read inside it.
  std::vector<ClientWindow> windowsOf(Pid) override { return {}; }
  // The active window, wherever the point is: the point is taken relative to it.
  std::optional<std::pair<Pid, ClientWindow>> windowAt(double x, double y) override;
  // Each application counts as one a user switches between, so that listing them stays of use.
  WindowClues cluesOf(Pid) override { return WindowClues{"", "", false, true}; }
  // Mutter lets no other program raise a window.
  bool activate(Pid) override { return false; }

 private:
  AtspiSession& session_;
};

}  // namespace deskhand::platform::linux_desktop
