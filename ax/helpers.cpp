#include <algorithm>
#include <cmath>
#include <limits>

#include "ax/ax.h"

namespace deskhand::ax {

namespace {
constexpr float kMessagingTimeoutSeconds = 1.5f;
}

Element axApp(Platform& os, Pid pid) {
  Element app = os.ax.application(pid);
  os.ax.setMessagingTimeout(app, kMessagingTimeoutSeconds);
  return app;
}

Element axSystemWide(Platform& os) {
  Element systemWide = os.ax.systemWide();
  os.ax.setMessagingTimeout(systemWide, kMessagingTimeoutSeconds);
  return systemWide;
}

Value attr(Platform& os, const Element& element, std::string_view name) {
  return os.ax.copyAttribute(element, name);
}

std::string str(Platform& os, const Element& element, std::string_view name) {
  return asString(attr(os, element, name));
}

void enableWebAX(Platform& os, Pid pid) {
  const Element app = axApp(os, pid);
  os.ax.setAttribute(app, "AXManualAccessibility", true);
  os.ax.setAttribute(app, "AXEnhancedUserInterface", true);
}

float singlePrecision(double v) {
  // A plain conversion of a double past the float range is undefined. Up to half a step past
  // the largest float, that float is still the nearest; from there on, infinity.
  constexpr double kMax = std::numeric_limits<float>::max();
  constexpr double kOverflow = kMax + 0x1p103;
  if (v >= kOverflow) return std::numeric_limits<float>::infinity();
  if (v <= -kOverflow) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(std::clamp(v, -kMax, kMax));
}

std::string asString(const Value& v) {
  const std::string* s = v.string();
  return s != nullptr ? *s : std::string();
}

bool asBool(const Value& v, bool fallback) {
  const bool* b = v.boolean();
  return b != nullptr ? *b : fallback;
}

namespace {
// A coordinate that is no number (NaN, infinite) says nothing about the screen, and a reply
// cannot carry it as a number.
double finiteOrZero(double v) { return std::isfinite(v) ? v : 0; }
}  // namespace

platform::Point asPoint(const Value& v) {
  const platform::Point* p = v.point();
  return p != nullptr ? platform::Point{finiteOrZero(p->x), finiteOrZero(p->y)} : platform::Point{};
}

platform::Size asSize(const Value& v) {
  const platform::Size* s = v.size();
  return s != nullptr ? platform::Size{finiteOrZero(s->w), finiteOrZero(s->h)} : platform::Size{};
}

Element asElement(const Value& v) {
  const Element* e = v.element();
  return e != nullptr ? *e : Element();
}

std::vector<Element> asElements(const Value& v) {
  std::vector<Element> out;
  const Value::Array* array = v.array();
  if (array == nullptr) return out;
  out.reserve(array->size());
  for (const Value& item : *array) {
    if (const Element* e = item.element()) {
      out.push_back(*e);
    } else {
      // Used as an element without a type check, like the OS's own callers do: reads of it fail.
      out.emplace_back();
    }
  }
  return out;
}

}  // namespace deskhand::ax
