#include <cmath>
#include <optional>
#include <string>

#include "input/input.h"
#include "text/text.h"

namespace deskhand::input {

namespace {

constexpr std::uint32_t kMoveSettleMs = 40;
constexpr std::uint32_t kPressHoldMs = 30;
constexpr std::uint32_t kBetweenClicksMs = 60;
constexpr std::uint32_t kDragStepMs = 20;
constexpr int kDragSteps = 12;

void moveTo(Platform& os, Point at, std::optional<Pid> pid) {
  mouse(os, MouseType::Moved, at, MouseButton::Left, 1, pid, 0);
}

// The coordinate i steps of kDragSteps from `from` towards `to`. The plain formula keeps the
// round steps a controller expects; between far points its difference overflows to infinity,
// and then the interpolation that stays within the two ends takes over.
double dragCoordinate(double from, double to, int i) {
  const double plain = from + (to - from) * i / kDragSteps;
  if (std::isfinite(plain)) return plain;
  return std::lerp(from, to, static_cast<double>(i) / kDragSteps);
}

void drag(Platform& os, Point from, Point to, std::optional<Pid> pid) {
  moveTo(os, from, pid);
  pause(os, kMoveSettleMs);
  mouse(os, MouseType::LeftDown, from, MouseButton::Left, 1, pid, 0);
  for (int i = 1; i <= kDragSteps; ++i) {
    const Point step{dragCoordinate(from.x, to.x, i), dragCoordinate(from.y, to.y, i)};
    mouse(os, MouseType::LeftDragged, step, MouseButton::Left, 1, pid, 0);
    pause(os, kDragStepMs);
  }
  // The release lands on the end point itself, not on the last computed step.
  mouse(os, MouseType::LeftUp, to, MouseButton::Left, 1, pid, 0);
}

void scroll(Platform& os, Point at, std::int32_t dy, std::int32_t dx, std::optional<Pid> pid) {
  moveTo(os, at, pid);
  // The move does not carry the pointer along when it goes to a process, so the scroll names
  // its point itself.
  os.events.postScroll(src, {.dy = dy, .dx = dx, .at = at}, pid);
}

void pressOrRelease(Platform& os, const MouseRequest& r, bool press) {
  const MouseButton button = r.rightButton ? MouseButton::Right : MouseButton::Left;
  MouseType type;
  if (r.rightButton) {
    type = press ? MouseType::RightDown : MouseType::RightUp;
  } else {
    type = press ? MouseType::LeftDown : MouseType::LeftUp;
  }
  mouse(os, type, r.at, button, r.clicks, r.pid, modFlags(r.mods));
}

}  // namespace

void mouse(Platform& os, MouseType type, Point at, MouseButton button, std::int64_t clicks,
           std::optional<Pid> pid, EventFlags flags) {
  // Empty flags leave the event's own flags alone rather than clearing them.
  const platform::MouseEvent event{.type = type,
                                   .at = at,
                                   .button = button,
                                   .clicks = clicks,
                                   .flags = flags != 0 ? std::optional(flags) : std::nullopt};
  os.events.postMouse(src, event, pid);
}

void click(Platform& os, Point at, bool right, bool dbl, std::optional<Pid> pid) {
  const MouseButton button = right ? MouseButton::Right : MouseButton::Left;
  const MouseType down = right ? MouseType::RightDown : MouseType::LeftDown;
  const MouseType up = right ? MouseType::RightUp : MouseType::LeftUp;
  moveTo(os, at, pid);
  pause(os, kMoveSettleMs);
  mouse(os, down, at, button, 1, pid, 0);
  pause(os, kPressHoldMs);
  mouse(os, up, at, button, 1, pid, 0);
  if (!dbl) return;
  pause(os, kBetweenClicksMs);
  mouse(os, down, at, button, 2, pid, 0);
  pause(os, kPressHoldMs);
  mouse(os, up, at, button, 2, pid, 0);
}

EventFlags modFlags(std::string_view mods) {
  const std::string lowered = text::lower(mods);
  EventFlags flags = 0;
  std::string_view rest = lowered;
  while (!rest.empty()) {
    const std::size_t plus = rest.find('+');
    const std::string_view piece = rest.substr(0, plus);
    rest = plus == std::string_view::npos ? std::string_view() : rest.substr(plus + 1);
    // Pieces are matched exactly: " shift" is not "shift".
    if (piece == "cmd") flags |= platform::kFlagCommand;
    if (piece == "ctrl") flags |= platform::kFlagControl;
    if (piece == "alt") flags |= platform::kFlagAlternate;
    if (piece == "shift") flags |= platform::kFlagShift;
  }
  return flags;
}

std::optional<std::string> mouseAction(Platform& os, const MouseRequest& r) {
  if (r.kind == "move") {
    moveTo(os, r.at, r.pid);
  } else if (r.kind == "click") {
    click(os, r.at, false, false, r.pid);
  } else if (r.kind == "double") {
    click(os, r.at, false, true, r.pid);
  } else if (r.kind == "right") {
    click(os, r.at, true, false, r.pid);
  } else if (r.kind == "down") {
    pressOrRelease(os, r, true);
  } else if (r.kind == "up") {
    pressOrRelease(os, r, false);
  } else if (r.kind == "dragmove") {
    mouse(os, MouseType::LeftDragged, r.at, MouseButton::Left, 1, r.pid, 0);
  } else if (r.kind == "drag") {
    drag(os, r.at, r.to, r.pid);
  } else if (r.kind == "scroll") {
    scroll(os, r.at, r.dy, r.dx, r.pid);
  } else {
    return "不认识的鼠标动作";
  }
  return std::nullopt;
}

}  // namespace deskhand::input
