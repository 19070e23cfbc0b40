// Reading other applications through accessibility: the helpers every reader uses.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace deskhand::ax {

using Json = nlohmann::json;
using platform::Element;
using platform::Value;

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

}  // namespace deskhand::ax
