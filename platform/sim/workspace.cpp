/*
 * Answers questions about applications and files from the loaded desktop instead of the real
 * machine. Running applications come from the State's list, which the timeline may replace, while
 * files come from the loaded folders. Opening and activating leave that list and the frontmost pid
 * as they are: they journal the request and report the outcome the desktop prescribes.
 */
#include <algorithm>

#include "platform/sim/services.h"

namespace deskhand::sim {

namespace {

platform::RunningApp runningApp(const App& app) {
  platform::RunningApp running{app.pid, app.id, app.name, app.policy, app.bundleUrl};
  running.fillsLate = app.fillsLate;
  return running;
}

// Adds a slash only where the folder's path lacks one: "/Apps" and "A.app" give "/Apps/A.app", and
// the root "/" gives "/A.app".
std::string entryPath(const Folder& folder, const FileEntry& entry) {
  return folder.path.ends_with('/') ? folder.path + entry.name : folder.path + "/" + entry.name;
}

// The entry at a path, or null.
const FileEntry* entryAt(const Desktop& desktop, std::string_view path) {
  for (const Folder& folder : desktop.files)
    for (const FileEntry& entry : folder.entries)
      if (entryPath(folder, entry) == path) return &entry;
  return nullptr;
}

// A missing key and a value that is not a string both give nothing, as does info that is not an
// object, since find then returns end().
std::optional<std::string> stringIn(const Json& info, std::string_view key) {
  const auto it = info.find(key);
  if (it == info.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::optional<platform::RunningApp> SimWorkspace::frontmost() {
  auto lock = s_.look();
  if (!s_.frontmost) return std::nullopt;
  // The frontmost pid need not belong to a running application; such a pid reads as nothing in
  // front.
  const App* app = s_.app(*s_.frontmost);
  if (app == nullptr) return std::nullopt;
  return runningApp(*app);
}

std::vector<platform::RunningApp> SimWorkspace::running() {
  auto lock = s_.look();
  std::vector<platform::RunningApp> apps;
  for (const App& app : s_.apps) apps.push_back(runningApp(app));
  return apps;
}

std::optional<platform::RunningApp> SimWorkspace::byPid(Pid pid) {
  auto lock = s_.look();
  const App* app = s_.app(pid);
  if (app == nullptr) return std::nullopt;
  return runningApp(*app);
}

std::optional<std::string> SimWorkspace::urlForBundleIdentifier(std::string_view identifier) {
  auto lock = s_.look();
  for (const Folder& folder : s_.desktop.files)
    for (const FileEntry& entry : folder.entries)
      if (entry.info && stringIn(*entry.info, "CFBundleIdentifier") == identifier)
        return entryPath(folder, entry);
  return std::nullopt;
}

std::optional<std::vector<std::string>> SimWorkspace::listFolder(std::string_view path) {
  auto lock = s_.look();
  for (const Folder& folder : s_.desktop.files) {
    // Paths are compared exactly, so a trailing slash matters. A known folder without entries
    // gives an empty list, an unknown one gives no list.
    if (folder.path != path) continue;
    std::vector<std::string> names;
    for (const FileEntry& entry : folder.entries) names.push_back(entry.name);
    return names;
  }
  return std::nullopt;
}

std::optional<platform::BundleInfo> SimWorkspace::bundle(std::string_view path) {
  auto lock = s_.look();
  const FileEntry* entry = entryAt(s_.desktop, path);
  if (entry == nullptr || !entry->info) return std::nullopt;
  return platform::BundleInfo{stringIn(*entry->info, "CFBundleIdentifier"),
                              stringIn(*entry->info, "CFBundleDisplayName"),
                              stringIn(*entry->info, "CFBundleName")};
}

std::string SimWorkspace::homeFolder() {
  auto lock = s_.look();
  return s_.desktop.home;
}

bool SimWorkspace::fileExists(std::string_view path) {
  auto lock = s_.look();
  // A listed folder exists in its own right, even when no other folder has an entry for it.
  for (const Folder& folder : s_.desktop.files)
    if (folder.path == path) return true;
  return entryAt(s_.desktop, path) != nullptr;
}

bool SimWorkspace::openApplication(std::string_view bundleUrl, bool activates,
                                   OpenCompletion completion) {
  auto lock = s_.look();
  std::optional<std::string> error;
  const auto app = std::find_if(s_.apps.begin(), s_.apps.end(),
                                [&](const App& a) { return a.bundleUrl == bundleUrl; });
  if (app != s_.apps.end()) {
    // A running application's own result decides, even if it is no error; the file entry is
    // consulted only when no running application has this URL.
    error = app->openError;
  } else if (const FileEntry* entry = entryAt(s_.desktop, bundleUrl)) {
    error = entry->openError;
  }
  // Running on the other thread lets the completion call the services itself: it waits there for
  // the lock held here instead of deadlocking.
  const bool made = s_.runElsewhere([completion = std::move(completion), error = std::move(error)] {
    if (completion) completion(error);
  });
  // A request that could not be handed over leaves no entry. With the lock still held, this one
  // precedes whatever the completion journals through the services.
  if (made) s_.record("open", {{"url", bundleUrl}, {"activates", activates}});
  return made;
}

bool SimWorkspace::activate(Pid pid, unsigned options) {
  auto lock = s_.look();
  // Journaled before the lookup, so an attempt on an unknown pid shows too.
  s_.record("activate", {{"pid", pid}, {"options", options}});
  const App* app = s_.app(pid);
  return app != nullptr && !app->staysBehind;
}

}  // namespace deskhand::sim
