// Reading other applications through accessibility: the helpers every reader uses, the
// element record, enumeration, text search, point and focus lookup, and press at a point.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/platform.h"

namespace deskhand::ax {

using Json = nlohmann::json;
using platform::Element;
using platform::Value;

// Roles that "elements" lists; filled once at start-up by buildActionable, read-only after.
extern std::unordered_set<std::string> ACTIONABLE;
void buildActionable();

// The application element of pid with the 1.5 s messaging timeout.
Element axApp(Platform& os, Pid pid);
// The system-wide element with the 1.5 s messaging timeout.
Element axSystemWide(Platform& os);
// The attribute's value, or absent.
Value attr(Platform& os, const Element& element, std::string_view name);
// The attribute as a string: "" when unreadable, null or not a string.
std::string str(Platform& os, const Element& element, std::string_view name);
// Sets "AXManualAccessibility" then "AXEnhancedUserInterface" on a fresh application element.
void enableWebAX(Platform& os, Pid pid);

// A screen coordinate as the hit test takes it: the nearest float, infinite past its range.
float singlePrecision(double v);

// Conversions of read values: a value of another type gives the stated default.
std::string asString(const Value& v);             // ""
bool asBool(const Value& v, bool fallback);       // fallback
platform::Point asPoint(const Value& v);          // (0, 0)
platform::Size asSize(const Value& v);            // (0, 0)
Element asElement(const Value& v);                // empty handle
std::vector<Element> asElements(const Value& v);  // none

// The described record of an element (never fails).
Json describe(Platform& os, const Element& element);

// Listed records of the actionable elements of pid's focused window (an array).
Json elements(Platform& os, Pid pid, std::int64_t limit);
// Found records of the elements of pid's open windows whose text contains text (an array).
Json findElements(Platform& os, Pid pid, std::string_view text, std::int64_t limit);
// The described record of what is at (x, y), hit-tested system-wide without a pid; absent
// when nothing is hit.
std::optional<Json> elementAt(Platform& os, double x, double y, std::optional<Pid> pid);
// The described record of the focused element; absent when there is none.
std::optional<Json> focused(Platform& os, std::optional<Pid> pid);
// Presses, focuses or clicks what is at (x, y) in pid; the record with "how".
Json pressAt(Platform& os, Pid pid, double x, double y, bool dbl);

// The replies of "elements" and "find" for a pid that is not 0.
Json elementsReply(Platform& os, Pid pid, std::int64_t limit);
Json findReply(Platform& os, Pid pid, std::string_view text, std::int64_t limit);

}  // namespace deskhand::ax
