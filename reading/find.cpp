#include "apps/apps.h"
#include "ax/ax.h"
#include "ax/labels.h"
#include "ax/walk.h"
#include "reading/reading.h"
#include "reading/record.h"
#include "text/text.h"
#include "windows/windows.h"

namespace deskhand::reading {

using namespace ax;

namespace {

// Bounds over all windows together, so a huge page cannot stall the agent.
constexpr std::size_t kMaxNodes = 8000;

struct Entry {
  Element element;
  int depth;
  bool front;
};

// Roles whose value is text the user typed or reads, and so is searched.
bool searchesValue(std::string_view role) {
  return role == "AXStaticText" || role == "AXTextField" || role == "AXTextArea" ||
         role == "AXComboBox";
}

// The focused window first, then the other open, non-minimised windows in the application's
// order, each once. listed tells whether the application gave its list of windows.
std::vector<Element> searchRoots(Platform& os, const Element& app, std::size_t& frontCount,
                                 bool& listed) {
  Batch batch;
  const std::size_t focusedAt = batch.add("AXFocusedWindow");
  const std::size_t windowsAt = batch.add("AXWindows");
  const std::vector<Value> values = batch.read(os, app);
  listed = !values[windowsAt].absent();
  std::vector<Element> roots;
  if (!values[focusedAt].absent()) roots.push_back(asElement(values[focusedAt]));
  frontCount = roots.size();
  for (Element& window : asElements(values[windowsAt])) {
    bool known = false;
    for (const Element& root : roots) {
      if (os.ax.equal(root, window)) {
        known = true;
        break;
      }
    }
    if (known) continue;
    if (asBool(attr(os, window, "AXMinimized"), false)) continue;
    roots.push_back(std::move(window));
  }
  return roots;
}

}  // namespace

Found findWithin(Platform& os, Pid pid, std::string_view text, std::int64_t limit,
                 double budgetSeconds) {
  Found found;
  const std::string query = text::norm(text);
  if (query.empty()) return found;
  const Element app = axApp(os, pid);
  enableWebAX(os, pid);
  std::size_t frontCount = 0;
  bool listed = false;
  std::vector<Element> roots = searchRoots(os, app, frontCount, listed);
  if (roots.empty()) {
    found.complete = listed;
    return found;
  }

  WalkQueue<Entry> queue(kMaxNodes);
  for (std::size_t i = 0; i < roots.size(); ++i) queue.push(std::move(roots[i]), 0, i < frontCount);
  std::vector<Record>& records = found.records;
  std::size_t taken = 0;
  const double start = os.clock.nowSeconds();
  const auto count = [&records] { return static_cast<std::int64_t>(records.size()); };
  std::string haystack;
  while (taken < kMaxNodes && count() < limit &&
         !(os.clock.nowSeconds() - start >= budgetSeconds)) {
    const Entry entry = queue.take();
    Batch first;
    const std::size_t roleAt = first.add("AXRole");
    const std::size_t subroleAt = first.add("AXSubrole");
    const std::size_t titleAt = first.add("AXTitle");
    std::vector<Value> values = first.read(os, entry.element);
    const std::string_view role = stringIn(values[roleAt]);
    const bool secure = isSecure(role, stringIn(values[subroleAt]));
    std::string label = labelChain(os, entry.element, asString(values[titleAt]), false);
    const bool expand = expands(entry.depth, role);

    Batch second;
    const std::size_t valueAt = secure ? 0 : second.add("AXValue");
    const std::size_t placeholderAt = second.add("AXPlaceholderValue");
    const std::size_t childrenAt = expand ? second.add("AXChildren") : 0;
    const std::vector<Value> more = second.read(os, entry.element);
    std::string value = secure ? std::string() : asString(more[valueAt]);
    const std::string_view placeholder = stringIn(more[placeholderAt]);

    haystack.assign(label);
    haystack += ' ';
    if (searchesValue(role)) haystack += value;
    haystack += ' ';
    haystack += placeholder;
    if (text::norm(haystack).find(query) != std::string::npos) {
      Batch geometry;
      const std::size_t positionAt = geometry.add("AXPosition");
      const std::size_t sizeAt = geometry.add("AXSize");
      const std::vector<Value> place = geometry.read(os, entry.element);
      const platform::Size size = asSize(place[sizeAt]);
      if (bigEnough(size)) {
        // A record that has no label shows its value as label.
        if (label.empty()) std::swap(label, value);
        records.push_back({.role = std::string(role),
                           .secure = secure,
                           .label = std::move(label),
                           .value = std::move(value),
                           .placeholder = std::string(placeholder),
                           .at = asPoint(place[positionAt]),
                           .size = size,
                           .enabled = asBool(attr(os, entry.element, "AXEnabled"), true),
                           .front = entry.front});
        cutTexts(records.back());
      }
    }
    if (expand) queue.pushChildren(more[childrenAt], entry.depth + 1, entry.front);
    ++taken;
    if (queue.empty()) {
      found.complete = listed;
      break;
    }
  }
  return found;
}

std::vector<Record> findElements(Platform& os, Pid pid, std::string_view text, std::int64_t limit) {
  return findWithin(os, pid, text, limit, kFindBudgetSeconds).records;
}

RecordsReply findReply(Platform& os, Pid pid, std::string_view text, std::int64_t limit) {
  windows::settlePage(os, pid);
  RecordsReply reply{{{"ok", true}}, findElements(os, pid, text, limit)};
  reply.object["app"] = apps::appInfo(os, pid);
  reply.object["title"] = windows::windowTitle(os, pid);
  return reply;
}

}  // namespace deskhand::reading
