#include "ax/ax.h"
#include "reading/reading.h"
#include "windows/windows.h"

namespace deskhand::reading {

using namespace ax;

std::optional<Json> elementAt(Platform& os, double x, double y, std::optional<Pid> pid) {
  // Without a pid the point is most likely in the frontmost application.
  const auto front = os.workspace.frontmost();
  if (const std::optional<Pid> reading = pid     ? pid
                                         : front ? std::optional(front->pid)
                                                 : std::nullopt)
    windows::settlePage(os, *reading);
  Element root;
  if (pid) {
    root = axApp(os, *pid);
    enableWebAX(os, *pid);
  } else {
    root = axSystemWide(os);
  }
  const Element hit = os.ax.elementAtPosition(root, singlePrecision(x), singlePrecision(y));
  if (!hit) return std::nullopt;
  // Only later lookups in that application see its web content: the answer is already made.
  if (!pid) enableWebAX(os, os.ax.pidOf(hit).value_or(0));
  return describe(os, hit);
}

std::optional<Json> focused(Platform& os, std::optional<Pid> pid) {
  const Element root = pid ? axApp(os, *pid) : axSystemWide(os);
  const Value element = attr(os, root, "AXFocusedUIElement");
  if (element.absent()) return std::nullopt;
  return describe(os, asElement(element));
}

}  // namespace deskhand::reading
