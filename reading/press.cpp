#include <algorithm>

#include "ax/ax.h"
#include "input/input.h"
#include "reading/reading.h"

namespace deskhand::reading {

using namespace ax;

namespace {

// The element itself, its parent and its grandparent.
constexpr int kPressCandidates = 3;

bool offersPress(Platform& os, const Element& element) {
  const auto names = os.ax.actionNames(element);
  return names && std::find(names->begin(), names->end(), "AXPress") != names->end();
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

}  // namespace

Json pressAt(Platform& os, Pid pid, double x, double y, bool dbl) {
  enableWebAX(os, pid);
  // A plain application element: the process-wide messaging timeout bounds it.
  const Element app = os.ax.application(pid);
  const Element hit = os.ax.elementAtPosition(app, singlePrecision(x), singlePrecision(y));
  if (hit) {
    // Described before acting: a press may change or remove what was at the point.
    Json record = describe(os, hit);
    if (pressWalk(os, hit, dbl)) {
      record["how"] = "press";
      return record;
    }
    if (os.ax.setAttribute(hit, "AXFocused", true) == platform::kAXSuccess) {
      record["how"] = "focus";
      return record;
    }
  }
  input::click(os, {x, y}, false, dbl, pid);
  return {{"how", "event"}};
}

}  // namespace deskhand::reading
