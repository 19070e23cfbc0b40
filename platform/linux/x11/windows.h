// The session's windows on X: EWMH client windows, the active window, each window's pid, name,
// class and bounds; the on-screen list front to back in the window server's keys.
#pragma once

#include "platform/linux/session_windows.h"
#include "platform/linux/x11/display.h"

namespace deskhand::platform::linux_desktop {

class X11Windows : public SessionWindows {
 public:
  // display may be null (no X display): nothing has windows then.
  explicit X11Windows(X11Display* display) : display_(display) {}
  std::optional<nlohmann::json> onScreenList() override;
  // Toolkits on X answer in screen coordinates, except where their quirks say otherwise.
  bool extentsRelativeToWindow() const override { return false; }
  std::optional<Pid> activePid() override;
  std::vector<Pid> pidsWithWindows() override;
  std::vector<ClientWindow> windowsOf(Pid pid) override;
  std::optional<std::pair<Pid, ClientWindow>> windowAt(double x, double y) override;
  WindowClues cluesOf(Pid pid) override;
  bool activate(Pid pid) override;

 private:
  std::vector<Window> clientsOf(Pid pid);
  ClientWindow describe(Window window, std::optional<Window> active);

  X11Display* display_;
};

}  // namespace deskhand::platform::linux_desktop
