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

std::string readFirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

ProcessClues processClues(Pid pid, const WmClass& wmClass) {
  const fs::path proc = fs::path("/proc") / std::to_string(pid);
  std::error_code error;
  ProcessClues clues{wmClass.instance, wmClass.className, "", ""};
  clues.executable = fs::read_symlink(proc / "exe", error).filename().string();
  std::ifstream cmdline(proc / "cmdline");
  std::string argv0;
  std::getline(cmdline, argv0, '\0');
  clues.argv0 = fs::path(argv0).filename().string();
  return clues;
}

bool processExists(Pid pid) {
  return pid > 0 && fs::exists(fs::path("/proc") / std::to_string(pid));
}

}  // namespace

LinuxWorkspace::LinuxWorkspace(X11Display* display, AtspiSession& session)
    : display_(display), session_(session) {}

void LinuxWorkspace::beginRequest() {
  if (entries_ && entries_->stale()) entries_.reset();
}

const DesktopEntries& LinuxWorkspace::entries() {
  if (!entries_) entries_.emplace();
  return *entries_;
}

std::vector<Window> LinuxWorkspace::windowsOf(Pid pid) {
  std::vector<Window> windows;
  if (display_ == nullptr) return windows;
  for (Window window : display_->clientsFrontToBack()) {
    if (display_->windowPid(window) == pid) windows.push_back(window);
  }
  return windows;
}

RunningApp LinuxWorkspace::describe(Pid pid, const std::vector<Window>& windows) {
  RunningApp app;
  app.pid = pid;
  WmClass wmClass;
  bool hasNormalWindow = false;
  for (Window window : windows) {
    if (wmClass.className.empty()) wmClass = display_->windowClass(window);
    const Atom type = display_->windowType(window);
    hasNormalWindow = hasNormalWindow || type == None ||
                      type == display_->atom("_NET_WM_WINDOW_TYPE_NORMAL") ||
                      type == display_->atom("_NET_WM_WINDOW_TYPE_DIALOG");
  }
  // Applications with an ordinary window are the ones a user switches between.
  app.policy = hasNormalWindow ? ActivationPolicy::Regular : ActivationPolicy::Accessory;
  const ProcessClues clues = processClues(pid, wmClass);
  if (const DesktopEntry* entry = entries().match(clues)) {
    app.bundleId = entry->id;
    app.name = entry->name;
    app.bundleUrl = DesktopEntries::bundlePath(*entry, homeFolder());
  } else if (!wmClass.className.empty()) {
    app.name = wmClass.className;
  } else {
    std::string comm = readFirstLine(fs::path("/proc") / std::to_string(pid) / "comm");
    if (!comm.empty()) app.name = std::move(comm);
  }
  return app;
}

std::optional<RunningApp> LinuxWorkspace::frontmost() {
  if (display_ == nullptr) return std::nullopt;
  std::optional<Window> active = display_->activeWindow();
  std::optional<Pid> pid = active ? display_->windowPid(*active) : std::nullopt;
  if (!pid || !processExists(*pid)) return std::nullopt;
  return describe(*pid, windowsOf(*pid));
}

std::vector<RunningApp> LinuxWorkspace::running() {
  std::vector<Pid> pids;
  auto add = [&](Pid pid) {
    if (processExists(pid) && std::find(pids.begin(), pids.end(), pid) == pids.end()) {
      pids.push_back(pid);
    }
  };
  if (display_ != nullptr) {
    for (Window window : display_->clientsInMapOrder()) {
      if (std::optional<Pid> pid = display_->windowPid(window)) add(*pid);
    }
  }
  for (Pid pid : session_.applicationPids()) add(pid);
  std::vector<RunningApp> apps;
  for (Pid pid : pids) apps.push_back(describe(pid, windowsOf(pid)));
  return apps;
}

std::optional<RunningApp> LinuxWorkspace::byPid(Pid pid) {
  if (!processExists(pid)) return std::nullopt;
  std::vector<Window> windows = windowsOf(pid);
  if (windows.empty()) {
    std::vector<Pid> registered = session_.applicationPids();
    if (std::find(registered.begin(), registered.end(), pid) == registered.end()) {
      return std::nullopt;
    }
  }
  return describe(pid, windows);
}

std::optional<std::string> LinuxWorkspace::urlForBundleIdentifier(std::string_view identifier) {
  const DesktopEntry* entry = entries().byId(identifier);
  if (entry == nullptr) return std::nullopt;
  return DesktopEntries::bundlePath(*entry, homeFolder());
}

std::optional<std::vector<std::string>> LinuxWorkspace::listFolder(std::string_view path) {
  if (auto names = entries().listVirtualFolder(path, homeFolder())) return names;
  std::error_code error;
  fs::directory_iterator it(fs::path(path), error);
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
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
  const passwd* user = getpwuid(getuid());
  return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "/";
}

bool LinuxWorkspace::fileExists(std::string_view path) {
  if (entries().byBundlePath(path, homeFolder()) != nullptr) return true;
  std::error_code error;
  return fs::exists(fs::path(path), error);
}

bool LinuxWorkspace::openApplication(std::string_view bundleUrl, bool activates,
                                     OpenCompletion completion) {
  const DesktopEntry* entry = entries().byBundlePath(bundleUrl, homeFolder());
  std::optional<std::string> entryPath;
  if (entry != nullptr) entryPath = entry->path;
  // A freshly started application raises itself; there is nothing more to do for activates.
  static_cast<void>(activates);
  // The reply does not wait for the launch: it runs beside the main thread, as the OS's own
  // launches do, and reports through the completion.
  return launches_.post([completion = std::move(completion), entryPath = std::move(entryPath),
                         bundleUrl = std::string(bundleUrl)] {
    std::optional<std::string> failure;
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

bool LinuxWorkspace::activate(Pid pid, unsigned) {
  std::vector<Window> windows = windowsOf(pid);
  if (!windows.empty()) display_->requestActivation(windows.front());
  // The window manager acts on the request later, if at all: nothing here tells that it did not.
  return true;
}

}  // namespace deskhand::platform::linux_desktop
