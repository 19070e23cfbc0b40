/*
 * Answers questions about running and installed applications by joining the session's windows, the
 * processes registered with accessibility and the desktop entries. A pid that still exists goes
 * through describe, which matches what /proc and the windows tell of it to an entry; identifiers
 * and bundle paths are looked up in the entries directly. The entries are read on first use and
 * shared by the methods until beginRequest finds them stale. Launches leave the calling thread and
 * report through their completion.
 */
#include "platform/linux/linux_workspace.h"

#include <gio/gdesktopappinfo.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/linux/gobject_ptr.h"

namespace deskhand::platform::linux_desktop {

namespace fs = std::filesystem;

namespace {

// A file that is missing or cannot be read gives "", so a process that ends before its file is
// read needs no special case.
std::string readFirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

ProcessClues processClues(Pid pid, const WindowClues& windows) {
  const fs::path proc = fs::path("/proc") / std::to_string(pid);
  std::error_code error;
  ProcessClues clues{windows.instance, windows.className, "", ""};
  // With the error argument, a link that cannot be read gives an empty path and so an empty clue,
  // where the other overload would throw.
  clues.executable = fs::read_symlink(proc / "exe", error).filename().string();
  std::ifstream cmdline(proc / "cmdline");
  std::string argv0;
  // Arguments in cmdline end with a NUL byte, so this takes the first one whole, spaces included:
  // "/usr/bin/foo", NUL, "--bar" gives "/usr/bin/foo", and its filename is "foo".
  std::getline(cmdline, argv0, '\0');
  clues.argv0 = fs::path(argv0).filename().string();
  return clues;
}

bool processExists(Pid pid) {
  return pid > 0 && fs::exists(fs::path("/proc") / std::to_string(pid));
}

}  // namespace

LinuxWorkspace::LinuxWorkspace(SessionWindows& windows, AtspiSession& session)
    : windows_(windows), session_(session) {}

void LinuxWorkspace::beginRequest() {
  // The entries are dropped only here, and the next entries() reads the folders again. A
  // DesktopEntry pointer must not be kept across this call.
  if (entries_ && entries_->stale()) entries_.reset();
}

const DesktopEntries& LinuxWorkspace::entries() {
  if (!entries_) entries_.emplace();
  return *entries_;
}

RunningApp LinuxWorkspace::describe(Pid pid, const WindowClues& clues) {
  RunningApp app;
  app.pid = pid;
  app.fillsLate = true;
  // Applications with an ordinary window are the ones a user switches between.
  app.policy = clues.hasNormalWindow ? ActivationPolicy::Regular : ActivationPolicy::Accessory;
  const ProcessClues process = processClues(pid, clues);
  // The name comes from the first source that has one: the entry, the window class, then the
  // kernel's name for the process. Only an entry gives an identifier and a bundle path.
  if (const DesktopEntry* entry = entries().match(process)) {
    app.bundleId = entry->id;
    app.webBrowser = isWebBrowserEntry(entry->id);
    app.name = entry->name;
    app.bundleUrl = DesktopEntries::bundlePath(*entry, homeFolder());
  } else if (!clues.className.empty()) {
    app.name = clues.className;
  } else {
    std::string comm = readFirstLine(fs::path("/proc") / std::to_string(pid) / "comm");
    if (!comm.empty()) app.name = std::move(comm);
  }
  return app;
}

std::optional<RunningApp> LinuxWorkspace::frontmost() {
  std::optional<Pid> pid = windows_.activePid();
  // The window may outlast its process, so the pid is checked before /proc is read for it.
  if (!pid || !processExists(*pid)) return std::nullopt;
  return describe(*pid, windows_.cluesOf(*pid));
}

std::vector<RunningApp> LinuxWorkspace::running() {
  std::vector<Pid> pids;
  auto add = [&](Pid pid) {
    // The first mention of a pid keeps its place, so processes with windows come first: windows of
    // 40 and 12 with 12 and 77 registered give 40, 12, 77.
    if (processExists(pid) && std::find(pids.begin(), pids.end(), pid) == pids.end()) {
      pids.push_back(pid);
    }
  };
  for (Pid pid : windows_.pidsWithWindows()) add(pid);
  for (Pid pid : session_.applicationPids()) add(pid);
  std::vector<RunningApp> apps;
  for (Pid pid : pids) apps.push_back(describe(pid, windows_.cluesOf(pid)));
  return apps;
}

std::optional<RunningApp> LinuxWorkspace::byPid(Pid pid) {
  if (!processExists(pid)) return std::nullopt;
  const WindowClues clues = windows_.cluesOf(pid);
  // A process without windows counts as an application only when it is registered with
  // accessibility; any other live pid gives nothing.
  if (!clues.hasWindows) {
    std::vector<Pid> registered = session_.applicationPids();
    if (std::find(registered.begin(), registered.end(), pid) == registered.end()) {
      return std::nullopt;
    }
  }
  return describe(pid, clues);
}

std::optional<std::string> LinuxWorkspace::urlForBundleIdentifier(std::string_view identifier) {
  const DesktopEntry* entry = entries().byId(identifier);
  if (entry == nullptr) return std::nullopt;
  return DesktopEntries::bundlePath(*entry, homeFolder());
}

std::optional<std::vector<std::string>> LinuxWorkspace::listFolder(std::string_view path) {
  // The virtual folders win over a real folder at the same path.
  if (auto names = entries().listVirtualFolder(path, homeFolder())) return names;
  std::error_code error;
  fs::directory_iterator it(fs::path(path), error);
  // A folder that cannot be opened is absent, while an empty one gives an empty list. An error
  // further on ends the listing with the names read so far.
  if (error) return std::nullopt;
  std::vector<std::string> names;
  for (fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    names.push_back(it->path().filename().string());
  }
  return names;
}

std::optional<BundleInfo> LinuxWorkspace::bundle(std::string_view path) {
  const DesktopEntry* entry = entries().byBundlePath(path, homeFolder());
  if (entry == nullptr) return std::nullopt;
  BundleInfo info;
  info.identifier = entry->id;
  if (!entry->name.empty()) {
    info.displayName = entry->name;
    info.name = entry->name;
  }
  return info;
}

std::string LinuxWorkspace::homeFolder() {
  // An empty HOME counts as unset; the password database is asked next, and "/" is the last
  // resort.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
  const passwd* user = getpwuid(getuid());
  return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "/";
}

bool LinuxWorkspace::fileExists(std::string_view path) {
  // A bundle path names an entry and need not be on disk, so the entries are asked before the file
  // system.
  if (entries().byBundlePath(path, homeFolder()) != nullptr) return true;
  std::error_code error;
  return fs::exists(fs::path(path), error);
}

bool LinuxWorkspace::openApplication(std::string_view bundleUrl, bool activates,
                                     OpenCompletion completion) {
  const DesktopEntry* entry = entries().byBundlePath(bundleUrl, homeFolder());
  std::optional<std::string> entryPath;
  // The path is copied because the entry belongs to entries_, which beginRequest may drop before
  // the launch runs on its own thread.
  if (entry != nullptr) entryPath = entry->path;
  // A freshly started application raises itself; there is nothing more to do for activates.
  static_cast<void>(activates);
  // The reply does not wait for the launch: it runs beside the main thread, as the OS's own
  // launches do, and reports through the completion.
  return launches_.post([completion = std::move(completion), entryPath = std::move(entryPath),
                         bundleUrl = std::string(bundleUrl)] {
    std::optional<std::string> failure;
    // A missing entry is reported through the completion, like a failed launch; the returned value
    // tells only what post answered.
    if (!entryPath) {
      failure = "no desktop entry for " + bundleUrl;
    } else {
      GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(entryPath->c_str()));
      GErrorSlot error;
      if (!info) {
        failure = "cannot read " + *entryPath;
      } else if (!g_app_info_launch(G_APP_INFO(info.get()), nullptr, nullptr, error.out())) {
        failure = error.message();
      }
    }
    completion(failure);
  });
}

bool LinuxWorkspace::activate(Pid pid, unsigned) { return windows_.activate(pid); }

}  // namespace deskhand::platform::linux_desktop
