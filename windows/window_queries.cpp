#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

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
// A page still loading is waited for this long at most, looked at again on each change of the
// browser and at least this often.
constexpr std::uint32_t kLongestSettleMs = 1000;
constexpr std::uint32_t kSettlePollMs = 250;
// An application that joins accessibility late, or wakes only when the agent switches web
// accessibility on (Chromium and Electron build their whole tree then), shows empty windows for
// a moment; its first read waits this long at most for their content.
constexpr std::uint32_t kLongestWakeMs = 2000;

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

// The first web area under the window, breadth-first within the search's bounds, for which
// done returns true; absent when none does.
template <typename Done>
std::optional<Element> webArea(Platform& os, const Element& window, Done done) {
  struct Entry {
    Element element;
    int depth;
  };
  std::vector<Entry> queue = {{window, 0}};
  for (std::size_t taken = 0; taken < queue.size() && taken < kMaxWebAreaSearchNodes; ++taken) {
    const Element element = queue[taken].element;
    const int depth = queue[taken].depth;
    if (ax::str(os, element, "AXRole") == "AXWebArea" && done(element)) return element;
    if (depth <= kDeepestExpandedWebAreaDepth) {
      for (Element& child : ax::asElements(ax::attr(os, element, "AXChildren"))) {
        queue.push_back({std::move(child), depth + 1});
      }
    }
  }
  return std::nullopt;
}

std::string webAreaURL(Platform& os, const Element& window) {
  std::string address;
  webArea(os, window, [&](const Element& area) {
    const platform::Value url = ax::attr(os, area, "AXURL");
    if (const platform::Url* u = url.url()) address = u->text;
    if (const std::string* s = url.string()) address = *s;
    return url.url() != nullptr || url.string() != nullptr;
  });
  return address;
}

// The page of pid's focused window is still loading: its document says it is busy, or has no
// size yet. False for a page that cannot be found.
bool pageLoading(Platform& os, Pid pid) {
  const auto window = focusedWindow(os, pid);
  if (!window) return false;
  const auto area = webArea(os, *window, [](const Element&) { return true; });
  if (!area) return false;
  if (ax::asBool(ax::attr(os, *area, "AXElementBusy"), false)) return true;
  const platform::Value size = ax::attr(os, *area, "AXSize");
  return size.size() != nullptr && !(size.size()->w > 0 && size.size()->h > 0);
}

// The window shows nothing yet: it has no children, or, in a browser, its page has none.
bool showsNothing(Platform& os, const Element& window, bool browser) {
  if (ax::asElements(ax::attr(os, window, "AXChildren")).empty()) return true;
  if (!browser) return false;
  const auto area = webArea(os, window, [](const Element&) { return true; });
  return area && ax::asElements(ax::attr(os, *area, "AXChildren")).empty();
}

// Waits on pid's changes until done holds, ms at most, looking again at least every poll.
template <typename Done>
void waitUntil(Platform& os, Pid pid, std::uint32_t ms, Done done) {
  const platform::ChangeWatch watch(os.changes, pid);
  const double deadline = os.clock.nowSeconds() + ms / 1000.0;
  do {
    const double left = (deadline - os.clock.nowSeconds()) * 1000;
    if (left <= 0) return;
    os.changes.waitForChange(
        static_cast<std::uint32_t>(std::ceil(std::min<double>(left, kSettlePollMs))));
  } while (!done());
}

// Applications whose windows have been looked at once: an application that stays empty costs
// the wait only once.
std::set<Pid>& applicationsSeen() {
  static std::set<Pid> seen;
  return seen;
}

// On the first read of an application with a window, waits for an empty one to fill, after
// switching on the accessibility that fills it.
void awaitFirstContent(Platform& os, Pid pid, bool browser) {
  if (applicationsSeen().contains(pid)) return;
  const auto window = focusedWindow(os, pid);
  if (!window) return;
  applicationsSeen().insert(pid);
  if (!showsNothing(os, *window, browser)) return;
  ax::enableWebAX(os, pid);
  waitUntil(os, pid, kLongestWakeMs, [&] {
    const auto now = focusedWindow(os, pid);
    return now && !showsNothing(os, *now, browser);
  });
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

void settlePage(Platform& os, Pid pid) {
  const auto app = os.workspace.byPid(pid);
  if (!app) return;
  const bool browser = isBrowser(*app);
  if (app->fillsLate) awaitFirstContent(os, pid, browser);
  if (!browser || !pageLoading(os, pid)) return;
  waitUntil(os, pid, kLongestSettleMs, [&] { return !pageLoading(os, pid); });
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
  settlePage(os, pid);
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
