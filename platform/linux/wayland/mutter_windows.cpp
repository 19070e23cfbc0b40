#include "platform/linux/wayland/mutter_windows.h"

#include "platform/linux/atspi/reads.h"

namespace deskhand::platform::linux_desktop {

namespace {

// The window the application's toolkit marks active; null when none is.
GObjectPtr<AtspiAccessible> activeWindowOf(AtspiSession& session, Pid pid) {
  std::shared_ptr<AtspiAccessible> app = session.application(pid);
  if (!app || !session.responsive(app.get())) return nullptr;
  CallTimer timer(session, app.get());
  for (auto& window : windowsOf(session, app.get())) {
    if (StateSet(window.get()).has(ATSPI_STATE_ACTIVE)) return std::move(window);
  }
  return nullptr;
}

}  // namespace

std::optional<Pid> MutterWindows::activePid() {
  for (Pid pid : session_.applicationPids()) {
    if (activeWindowOf(session_, pid)) return pid;
  }
  return std::nullopt;
}

std::optional<std::pair<Pid, ClientWindow>> MutterWindows::windowAt(double, double) {
  for (Pid pid : session_.applicationPids()) {
    GObjectPtr<AtspiAccessible> window = activeWindowOf(session_, pid);
    if (!window) continue;
    ClientWindow client;
    client.name = takeString(atspi_accessible_get_name(window.get(), nullptr));
    client.active = true;
    return std::pair{pid, client};
  }
  return std::nullopt;
}

}  // namespace deskhand::platform::linux_desktop
