#include <algorithm>
#include <cmath>

#include "apps/apps.h"
#include "text/text.h"
#include "waiting/waiting.h"
#include "windows/windows.h"

namespace deskhand::waiting {

namespace {

// Toolkits that send no change events are still looked at this often; it is also how often the
// caller hears how long the wait has lasted.
constexpr std::uint32_t kPollMs = 1000;
// The records a wait for an element gives, as many as "find" gives by default.
constexpr std::int64_t kFoundLimit = 20;
// A look at the application always reads at least this long, so that a wait of 0 ms still
// looks once, as "find" would.
constexpr double kShortestLookSeconds = 0.2;

bool contains(std::string_view text, std::string_view part) {
  return text::norm(text).find(text::norm(part)) != std::string::npos;
}

struct Look {
  bool holds = false;
  std::vector<reading::Record> els;
  std::string title;
};

// One look at the application; its search ends by the deadline (seconds of the platform clock),
// or after the shortest look when that has passed.
Look look(Platform& os, Pid pid, const Condition& condition, double deadline) {
  Look out;
  out.title = windows::windowTitle(os, pid);
  if (!condition.title.empty() && !contains(out.title, condition.title)) return out;
  if (condition.text.empty()) {
    out.holds = true;
    return out;
  }
  const double budget = std::clamp(deadline - os.clock.nowSeconds(), kShortestLookSeconds,
                                   reading::kFindBudgetSeconds);
  reading::Found found =
      reading::findWithin(os, pid, condition.text, condition.gone ? 1 : kFoundLimit, budget);
  // A search cut short, or an application that did not list its windows, proves nothing gone.
  if (condition.gone) {
    out.holds = found.complete && found.records.empty();
  } else {
    out.holds = !found.records.empty();
    out.els = std::move(found.records);
  }
  return out;
}

// What was awaited, as the error says it.
std::string awaited(const Condition& condition) {
  std::vector<std::string> parts;
  if (!condition.text.empty())
    parts.push_back("「" + condition.text + (condition.gone ? "」消失" : "」出现"));
  if (!condition.title.empty()) parts.push_back("窗口标题含有「" + condition.title + "」");
  std::string joined;
  for (const std::string& part : parts) joined += (joined.empty() ? "" : "、") + part;
  return joined;
}

}  // namespace

std::optional<std::string> whyNothingToWait(const Condition& condition) {
  if (text::norm(condition.text).empty() && text::norm(condition.title).empty())
    return "没说等什么（text 和 title 都是空的）";
  return std::nullopt;
}

WaitReply waitFor(Platform& os, Pid pid, const Condition& given, std::int64_t ms,
                  const Progress& progress) {
  Condition condition = given;
  // A text that normalises to nothing matches nothing; it is no condition at all.
  if (text::norm(condition.text).empty()) condition.text.clear();
  if (text::norm(condition.title).empty()) condition.title.clear();
  ms = std::clamp<std::int64_t>(ms, 0, kMaxWaitMs);

  const platform::ChangeWatch watch(os.changes, pid);
  const double start = os.clock.nowSeconds();
  const auto waited = [&] {
    return static_cast<std::int64_t>(std::llround((os.clock.nowSeconds() - start) * 1000));
  };
  const double deadline = start + static_cast<double>(ms) / 1000;
  Look seen = look(os, pid, condition, deadline);
  bool first = true;
  bool stopped = false;
  while (!seen.holds) {
    const std::int64_t sofar = waited();
    if (sofar >= ms) break;
    if (progress && !progress(sofar)) {
      stopped = true;
      break;
    }
    os.changes.waitForChange(
        static_cast<std::uint32_t>(std::min<std::int64_t>(kPollMs, ms - sofar)));
    seen = look(os, pid, condition, deadline);
    first = false;
  }

  const std::int64_t total = waited();
  if (!seen.holds) {
    const std::string what = awaited(condition);
    const std::string error =
        stopped ? "没等完就停了（等了 " + std::to_string(total) + " 毫秒），还没等到" + what
                : "等了 " + std::to_string(total) + " 毫秒，没等到" + what;
    return {{{"ok", false}, {"error", error}}, std::nullopt};
  }
  WaitReply reply{{{"ok", true}, {"ms", first ? 0 : total}}, std::nullopt};
  if (!condition.text.empty() && !condition.gone) reply.els = std::move(seen.els);
  reply.object["app"] = apps::appInfo(os, pid);
  reply.object["title"] = seen.title;
  return reply;
}

}  // namespace deskhand::waiting
