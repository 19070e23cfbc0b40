#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "apps/apps.h"
#include "text/text.h"

namespace deskhand::apps {

namespace {

// NSApplicationActivateAllWindows: bring every window of the application forward.
constexpr unsigned kActivateAllWindows = 1;

// Only applications are opened: whatever could name a file, a folder or an address is refused.
bool looksLikePathOrAddress(std::string_view s) {
  return s.find('/') != std::string_view::npos || s.find(':') != std::string_view::npos ||
         s.find("..") != std::string_view::npos || s.find('\\') != std::string_view::npos;
}

std::optional<platform::RunningApp> runningMatch(Platform& os, const std::string& id,
                                                 const std::string& name) {
  const std::string lname = text::lower(name);
  for (platform::RunningApp& app : os.workspace.running()) {
    const std::string appName = app.name.value_or("");
    if ((!id.empty() && app.bundleId && text::canonicallyEqual(*app.bundleId, id)) ||
        (!name.empty() && text::canonicallyEqual(appName, name)) ||
        (!lname.empty() && text::canonicallyEqual(text::lower(appName), lname))) {
      return std::move(app);
    }
  }
  return std::nullopt;
}

// The bundle path of an application that is not running, by identifier, then by name.
std::optional<std::string> installedBundle(Platform& os, const std::string& id,
                                           const std::string& name) {
  if (!id.empty()) {
    if (auto url = os.workspace.urlForBundleIdentifier(id)) return url;
  }
  if (name.empty()) return std::nullopt;
  if (auto url = os.workspace.urlForBundleIdentifier(name)) return url;
  // A NUL would end the path early at the OS and name some other file than NAME.app.
  if (name.find('\0') != std::string::npos) return std::nullopt;
  const std::string bundleName = name + ".app";
  for (const char* folder : {"/Applications/", "/System/Applications/"}) {
    std::string path = folder + bundleName;
    if (os.workspace.fileExists(path)) return path;
  }
  const std::string inHome = os.workspace.homeFolder() + "/Applications/" + bundleName;
  if (os.workspace.fileExists(inHome)) return inHome;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> openApp(Platform& os, const std::string& id, const std::string& name,
                                   bool background) {
  for (const std::string* given : {&id, &name}) {
    if (looksLikePathOrAddress(*given)) {
      return "只能打开应用（写应用名），不打开路径、网址：" + *given;
    }
  }

  std::optional<std::string> url;
  if (const auto app = runningMatch(os, id, name)) {
    // Already running: in the background it is left where it is.
    if (background) return std::nullopt;
    if (!app->bundleUrl) {
      if (!os.workspace.activate(app->pid, kActivateAllWindows)) {
        return "没能把应用切到前台：" + (name.empty() ? id : name);
      }
      return std::nullopt;
    }
    url = app->bundleUrl;
  } else {
    url = installedBundle(os, id, name);
  }
  if (!url) return "找不到应用：" + name;

  // The reply does not wait for the launch; a failure can only be told on standard error.
  const bool made =
      os.workspace.openApplication(*url, !background, [name](std::optional<std::string> error) {
        if (!error) return;
        const std::string line = "open " + name + ": " + *error + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
      });
  if (!made) return "现在打不开应用：" + name;
  return std::nullopt;
}

}  // namespace deskhand::apps
