// The reading commands: element description, enumeration, text search, point and focus
// lookup, and press at a point.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/platform.h"
#include "reading/record.h"

namespace deskhand::reading {

using Json = nlohmann::json;
using platform::Element;

// Roles that "elements" lists; filled once at start-up by buildActionable, read-only after.
extern std::unordered_set<std::string> ACTIONABLE;
void buildActionable();

// The described record of an element (never fails).
Json describe(Platform& os, const Element& element);

// Listed records of the actionable elements of pid's focused window, in walking order.
std::vector<Record> elements(Platform& os, Pid pid, std::int64_t limit);
// Found records of the elements of pid's open windows whose text contains text, in walking
// order.
std::vector<Record> findElements(Platform& os, Pid pid, std::string_view text, std::int64_t limit);

// How long one search may walk, so that a huge page cannot stall the agent.
inline constexpr double kFindBudgetSeconds = 3.0;

// What a search found, and whether it looked at everything: the application gave its list of
// windows and the walk went through all of them, without reaching a bound.
struct Found {
  std::vector<Record> records;
  bool complete = false;
};
// findElements within a time budget of its own.
Found findWithin(Platform& os, Pid pid, std::string_view text, std::int64_t limit,
                 double budgetSeconds);
// The described record of what is at (x, y), hit-tested system-wide without a pid; absent
// when nothing is hit.
std::optional<Json> elementAt(Platform& os, double x, double y, std::optional<Pid> pid);
// The described record of the focused element; absent when there is none.
std::optional<Json> focused(Platform& os, std::optional<Pid> pid);
// Presses, focuses or clicks what is at (x, y) in pid; the reply, its "el" the record with
// "how". Where the desktop takes no input, only a press can be done: the reply is otherwise the
// error, and nothing is focused or clicked.
Json pressAt(Platform& os, Pid pid, double x, double y, bool dbl);

// A reply whose "els" are records: its other keys, and the records, kept apart until the reply
// is written.
struct RecordsReply {
  Json object;
  std::vector<Record> els;
};

// The replies of "elements" and "find" for a pid that is not 0.
RecordsReply elementsReply(Platform& os, Pid pid, std::int64_t limit);
RecordsReply findReply(Platform& os, Pid pid, std::string_view text, std::int64_t limit);

}  // namespace deskhand::reading
