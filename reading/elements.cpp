#include "apps/apps.h"
#include "ax/ax.h"
#include "ax/labels.h"
#include "ax/walk.h"
#include "reading/reading.h"
#include "reading/record.h"
#include "windows/windows.h"

namespace deskhand::reading {

using namespace ax;

namespace {

// A huge tree (a web page, a long table) must not stall the agent.
constexpr std::size_t kMaxNodes = 4000;
constexpr double kTimeBudgetSeconds = 3.0;
// Static texts deep in a tree are page content rather than labels of controls.
constexpr int kDeepestListedStaticText = 12;
constexpr std::string_view kStaticText = "AXStaticText";
constexpr std::string_view kRow = "AXRow";

struct Entry {
  Element element;
  int depth;
};

bool isCandidate(const std::string& role, int depth) {
  return ACTIONABLE.count(role) != 0 || (role == kStaticText && depth <= kDeepestListedStaticText);
}

// Appends the listed record of a candidate of at least 2 x 2 points, unless it is not listed.
void listCandidate(Platform& os, const Element& element, const std::string& role,
                   platform::Point at, platform::Size size, std::vector<Record>& records) {
  Batch first;
  const std::size_t subroleAt = first.add("AXSubrole");
  const std::size_t titleAt = first.add("AXTitle");
  std::vector<Value> values = first.read(os, element);
  const bool secure = isSecure(role, stringIn(values[subroleAt]));
  std::string label = labelChain(os, element, asString(values[titleAt]), false);

  const bool staticText = role == kStaticText;
  // Whether placeholder and state will be read is known now, except for a static text without
  // label, which may still take its value as label.
  const bool surelyListed = !label.empty() || (!staticText && role != kRow);
  Batch second;
  const std::size_t valueAt = secure ? 0 : second.add("AXValue");
  const std::size_t placeholderAt = surelyListed ? second.add("AXPlaceholderValue") : 0;
  const std::size_t enabledAt = surelyListed ? second.add("AXEnabled") : 0;
  values = second.read(os, element);
  std::string value = secure ? std::string() : asString(values[valueAt]);
  Value placeholder;
  Value enabled;
  if (surelyListed) {
    placeholder = std::move(values[placeholderAt]);
    enabled = std::move(values[enabledAt]);
  }

  if (staticText) {
    if (label.empty()) label = std::move(value);
    value.clear();
  }
  if (label.empty() && (staticText || role == kRow)) return;
  if (!surelyListed) {
    Batch last;
    const std::size_t latePlaceholderAt = last.add("AXPlaceholderValue");
    const std::size_t lateEnabledAt = last.add("AXEnabled");
    values = last.read(os, element);
    placeholder = std::move(values[latePlaceholderAt]);
    enabled = std::move(values[lateEnabledAt]);
  }
  records.push_back({.role = role,
                     .secure = secure,
                     .label = std::move(label),
                     .value = std::move(value),
                     .placeholder = stringIn(placeholder),
                     .at = at,
                     .size = size,
                     .enabled = asBool(enabled, true),
                     .front = std::nullopt});
  cutTexts(records.back());
}

}  // namespace

std::vector<Record> elements(Platform& os, Pid pid, std::int64_t limit) {
  const Element app = axApp(os, pid);
  enableWebAX(os, pid);
  const Value window = attr(os, app, "AXFocusedWindow");
  if (window.absent()) return {};

  WalkQueue<Entry> queue(kMaxNodes);
  queue.push(asElement(window), 0);
  std::vector<Record> records;
  std::size_t taken = 0;
  const double deadline = os.clock.nowSeconds() + kTimeBudgetSeconds;
  const auto count = [&records] { return static_cast<std::int64_t>(records.size()); };
  while (taken < kMaxNodes && count() < limit && os.clock.nowSeconds() < deadline) {
    const Entry entry = queue.take();
    const Value roleValue = attr(os, entry.element, "AXRole");
    const std::string& role = stringIn(roleValue);
    const bool expand = expands(entry.depth, role);
    const int childDepth = entry.depth + 1;

    if (!isCandidate(role, entry.depth)) {
      if (expand) queue.pushChildren(attr(os, entry.element, "AXChildren"), childDepth);
    } else {
      Batch geometry;
      const std::size_t positionAt = geometry.add("AXPosition");
      const std::size_t sizeAt = geometry.add("AXSize");
      const std::size_t childrenAt = expand ? geometry.add("AXChildren") : 0;
      std::vector<Value> values = geometry.read(os, entry.element);
      const platform::Size size = asSize(values[sizeAt]);
      if (bigEnough(size)) {
        listCandidate(os, entry.element, role, asPoint(values[positionAt]), size, records);
      }
      if (expand) queue.pushChildren(values[childrenAt], childDepth);
    }
    ++taken;
    if (queue.empty()) break;
  }
  return records;
}

RecordsReply elementsReply(Platform& os, Pid pid, std::int64_t limit) {
  windows::settlePage(os, pid);
  RecordsReply reply{{{"ok", true}}, elements(os, pid, limit)};
  reply.object["app"] = apps::appInfo(os, pid);
  reply.object["title"] = windows::windowTitle(os, pid);
  reply.object["dialog"] = windows::dialogOf(os, pid);
  return reply;
}

}  // namespace deskhand::reading
