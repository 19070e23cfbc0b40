// The workspace on Linux: applications are the processes with top-level windows (as the
// session shows them) or an accessibility application, named and identified by their XDG desktop
// entries; the installed ones are the desktop entries, shown as bundles (see desktop_entries.h).
#pragma once

#include <optional>

#include "platform/completion_thread.h"
#include "platform/linux/atspi/session.h"
#include "platform/linux/desktop_entries.h"
#include "platform/linux/session_windows.h"
#include "platform/platform.h"

namespace deskhand::platform::linux_desktop {

class LinuxWorkspace : public Workspace {
 public:
  LinuxWorkspace(SessionWindows& windows, AtspiSession& session);
  // Forgets the desktop entries read before when their folders have changed since.
  void beginRequest();

  std::optional<RunningApp> frontmost() override;
  std::vector<RunningApp> running() override;
  std::optional<RunningApp> byPid(Pid pid) override;
  std::optional<std::string> urlForBundleIdentifier(std::string_view identifier) override;
  std::optional<std::vector<std::string>> listFolder(std::string_view path) override;
  std::optional<BundleInfo> bundle(std::string_view path) override;
  std::string homeFolder() override;
  bool fileExists(std::string_view path) override;
  bool openApplication(std::string_view bundleUrl, bool activates,
                       OpenCompletion completion) override;
  bool activate(Pid pid, unsigned options) override;

 private:
  const DesktopEntries& entries();
  RunningApp describe(Pid pid, const WindowClues& clues);

  SessionWindows& windows_;
  AtspiSession& session_;
  std::optional<DesktopEntries> entries_;
  // Launches run here, one after another, each followed by its completion.
  CompletionThread launches_;
};

}  // namespace deskhand::platform::linux_desktop
