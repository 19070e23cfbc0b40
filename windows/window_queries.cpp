#include <cmath>
#include <cstdint>
#include <limits>

#include "apps/apps.h"
#include "ax/ax.h"
#include "text/text.h"
#include "windows/windows.h"

namespace deskhand::windows {

namespace {

// A browser page's tree can be huge; its web area sits near the top.
constexpr int kMaxWebAreaSearchNodes = 400;
constexpr int kDeepestExpandedWebAreaDepth = 7;
// Palettes and other small windows are not what the user works in.
constexpr double kMinWindowSide = 50;
constexpr const char* kNoWindow = "这个应用没有开着的窗口";

bool isBrowser(const platform::RunningApp& app) {
  if (app.webBrowser) return true;
  const std::string lowerBundleId = app.bundleId ? text::lower(*app.bundleId) : "";
  for (const std::string& fragment : BROWSER_IDS) {
    if (lowerBundleId.find(fragment) != std::string::npos) return true;
  }
  return false;
}

// The focused window of pid; absent when it cannot be read.
std::optional<Element> focusedWindow(Platform& os, Pid pid) {
  const platform::Value window = ax::attr(os, ax::axApp(os, pid), "AXFocusedWindow");
  if (window.absent()) return std::nullopt;
  return ax::asElement(window);
}

std::string webAreaURL(Platform& os, const Element& window) {
  struct Entry {
    Element element;
    int depth;
  };
  std::vector<Entry> queue = {{window, 0}};
  for (std::size_t taken = 0; taken < queue.size() && taken < kMaxWebAreaSearchNodes; ++taken) {
    const Element element = queue[taken].element;
    const int depth = queue[taken].depth;
    if (ax::str(os, element, "AXRole") == "AXWebArea") {
      const platform::Value url = ax::attr(os, element, "AXURL");
      if (const platform::Url* u = url.url()) return u->text;
      if (const std::string* s = url.string()) return *s;
    }
    if (depth <= kDeepestExpandedWebAreaDepth) {
      for (Element& child : ax::asElements(ax::attr(os, element, "AXChildren"))) {
        queue.push_back({std::move(child), depth + 1});
      }
    }
  }
  return "";
}

// A window-list number with an integral value, as the window server's integers arrive.
std::optional<std::int64_t> integral(const Json* v) {
  if (v == nullptr) return std::nullopt;
  if (v->is_number_unsigned()) {
    const auto u = v->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(u);
  }
  if (v->is_number_integer()) return v->get<std::int64_t>();
  if (v->is_number_float()) {
    const double d = v->get<double>();
    // 2^63 is the first double past the range.
    if (!std::isfinite(d) || std::trunc(d) != d || d >= 9223372036854775808.0 ||
        d < -9223372036854775808.0) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

const Json* field(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// A number of the window bounds; 0 when absent or not a number.
double coordinate(const Json& bounds, const char* key) {
  const Json* v = field(bounds, key);
  return v != nullptr && v->is_number() ? v->get<double>() : 0;
}

}  // namespace

std::string windowTitle(Platform& os, Pid pid) {
  const auto window = focusedWindow(os, pid);
  return window ? ax::str(os, *window, "AXTitle") : std::string();
}

std::string frontURL(Platform& os, Pid pid) {
  const auto app = os.workspace.byPid(pid);
  if (!app || !isBrowser(*app)) return "";
  const auto window = focusedWindow(os, pid);
  if (!window) return "";
  if (std::string document = ax::str(os, *window, "AXDocument"); !document.empty()) {
    return document;
  }
  return webAreaURL(os, *window);
}

std::optional<Json> frontWindow(Platform& os, Pid pid) {
  const auto list = os.windows.onScreenList();
  if (!list || !list->is_array()) return std::nullopt;
  for (const Json& entry : *list) {
    if (!entry.is_object()) return std::nullopt;
  }
  for (const Json& entry : *list) {
    const Json* bounds = field(entry, "kCGWindowBounds");
    const auto windowNumber = integral(field(entry, "kCGWindowNumber"));
    if (integral(field(entry, "kCGWindowOwnerPID")) != pid ||
        integral(field(entry, "kCGWindowLayer")) != 0 || bounds == nullptr ||
        !bounds->is_object() || !windowNumber) {
      continue;
    }
    const double w = coordinate(*bounds, "Width");
    const double h = coordinate(*bounds, "Height");
    if (!(w >= kMinWindowSide && h >= kMinWindowSide)) continue;
    const Json* name = field(entry, "kCGWindowName");
    Json record = {{"id", *windowNumber},
                   {"x", coordinate(*bounds, "X")},
                   {"y", coordinate(*bounds, "Y")},
                   {"w", w},
                   {"h", h}};
    record["title"] =
        name != nullptr && name->is_string() ? name->get<std::string>() : windowTitle(os, pid);
    return record;
  }
  return std::nullopt;
}

std::string dialogOf(Platform& os, Pid pid) {
  const auto window = focusedWindow(os, pid);
  if (!window) return "";
  const std::string subrole = ax::str(os, *window, "AXSubrole");
  if (subrole == "AXDialog" || subrole == "AXSystemDialog" || subrole == "AXFloatingWindow") {
    std::string title = ax::str(os, *window, "AXTitle");
    return title.empty() ? "对话框" : title;
  }
  for (const Element& child : ax::asElements(ax::attr(os, *window, "AXChildren"))) {
    if (ax::str(os, child, "AXRole") == "AXSheet") return "表单（sheet）";
  }
  return "";
}

Json front(Platform& os) {
  const auto app = os.workspace.frontmost();
  if (!app) return {{"ok", true}, {"app", Json::object()}, {"title", ""}};
  const Pid pid = app->pid;
  ax::enableWebAX(os, pid);
  Json reply = {{"ok", true}};
  reply["app"] = apps::appInfo(os, pid);
  reply["title"] = windowTitle(os, pid);
  reply["url"] = frontURL(os, pid);
  return reply;
}

Json win(Platform& os, std::optional<Pid> pid, std::optional<std::string> bundleId) {
  if (!pid && bundleId) {
    for (const platform::RunningApp& app : os.workspace.running()) {
      if (app.bundleId == *bundleId) {
        pid = app.pid;
        break;
      }
    }
  }
  const auto window = pid ? frontWindow(os, *pid) : std::nullopt;
  if (!window) return {{"ok", false}, {"error", kNoWindow}};
  return {{"ok", true}, {"win", *window}};
}

}  // namespace deskhand::windows
