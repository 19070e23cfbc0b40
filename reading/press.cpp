#include <algorithm>

#include "ax/ax.h"
#include "input/input.h"
#include "reading/reading.h"
#include "windows/windows.h"

namespace deskhand::reading {

using namespace ax;

namespace {

// The element itself, its parent and its grandparent.
constexpr int kPressCandidates = 3;

bool offersPress(Platform& os, const Element& element) {
  const auto names = os.ax.actionNames(element);
  return names && std::find(names->begin(), names->end(), "AXPress") != names->end();
}

// Fields take typing, and a press gives them the keyboard focus, as a click would; toolkits'
// actions on them (or on the label around one) confirm or open rather than focus.
bool takesTyping(Platform& os, const Element& element) {
  const std::string role = str(os, element, "AXRole");
  return role == "AXTextField" || role == "AXTextArea" || role == "AXComboBox";
}

// Presses the element or the nearest of its two ancestors that takes "AXPress"; false when
// none did.
bool pressWalk(Platform& os, const Element& hit, bool dbl) {
  Element candidate = hit;
  for (int i = 0; i < kPressCandidates; ++i) {
    if (offersPress(os, candidate) &&
        os.ax.performAction(candidate, "AXPress") == platform::kAXSuccess) {
      if (dbl) os.ax.performAction(candidate, "AXPress");
      return true;
    }
    const Value parent = attr(os, candidate, "AXParent");
    if (parent.absent()) return false;
    candidate = asElement(parent);
  }
  return false;
}

Json pressed(Json record, const char* how) {
  record["how"] = how;
  return {{"ok", true}, {"el", std::move(record)}};
}

}  // namespace

Json pressAt(Platform& os, Pid pid, double x, double y, bool dbl) {
  windows::settlePage(os, pid);
  enableWebAX(os, pid);
  // A plain application element: the process-wide messaging timeout bounds it.
  const Element app = os.ax.application(pid);
  const Element hit = os.ax.elementAtPosition(app, singlePrecision(x), singlePrecision(y));
  Json record;
  if (hit) {
    // Described before acting: a press may change or remove what was at the point.
    record = describe(os, hit);
    if (!takesTyping(os, hit) && pressWalk(os, hit, dbl)) {
      return pressed(std::move(record), "press");
    }
  }
  // The focus only stands in for the click a press could not do; where no click can follow,
  // and nothing typed could reach the focused element, focusing would pass for a press that
  // never happened.
  if (auto refused = input::whyNoInput(os)) return {{"ok", false}, {"error", std::move(*refused)}};
  if (hit && os.ax.setAttribute(hit, "AXFocused", true) == platform::kAXSuccess) {
    return pressed(std::move(record), "focus");
  }
  if (auto refused = input::whyNoPointer(os))
    return {{"ok", false}, {"error", std::move(*refused)}};
  input::click(os, {x, y}, false, dbl, pid);
  return pressed(Json::object(), "event");
}

}  // namespace deskhand::reading
