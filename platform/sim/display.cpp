/*
 * Reports the simulated windows and display, and paints screenshots from a list of coloured
 * rectangles. Each method works under s_.look(). capture sizes its buffer in pixels from a
 * rectangle in points, then uses pixelSpan on each axis to clip the paint to it.
 */
#include <algorithm>
#include <cmath>

#include "platform/sim/services.h"

namespace deskhand::sim {

namespace {

// The first and one past the last pixel whose centre lies in [from, from + length) points.
std::pair<int, int> pixelSpan(double from, double length, double origin, double scale, int pixels) {
  const auto first = [&](double point) {
    // Pixel i has its centre at i + 0.5, hence the 0.5. With scale 2 and origin 0, from 1 and
    // length 1.5 give ceil(1.5) = 2 and ceil(4.5) = 5, so pixels 2 to 4. Clamping makes a span
    // wholly outside the image empty.
    const double i = std::ceil((point - origin) * scale - 0.5);
    return static_cast<int>(std::clamp(i, 0.0, static_cast<double>(pixels)));
  };
  return {first(from), first(from + length)};
}

}  // namespace

std::optional<nlohmann::json> SimWindows::onScreenList() {
  auto lock = s_.look();
  return s_.desktop.windows;
}

bool SimScreen::captureAllowed() {
  auto lock = s_.look();
  return s_.permissions.screen;
}

bool SimScreen::requestCapture() {
  auto lock = s_.look();
  s_.record("prompt", {{"what", "screen"}});
  return s_.permissions.screen;
}

platform::Rect SimScreen::mainDisplay() {
  auto lock = s_.look();
  return {0, 0, s_.desktop.screen.w, s_.desktop.screen.h};
}

std::optional<platform::Capture> SimScreen::capture(const platform::Rect& points) {
  auto lock = s_.look();
  // A refused capture returns before the journal entry, so it leaves no record there.
  if (!s_.permissions.screen) return std::nullopt;
  s_.record("capture", {{"rect", {points.x, points.y, points.w, points.h}}});
  const Display& display = s_.desktop.screen;
  platform::Capture shot;
  shot.scale = display.scale;
  shot.width = static_cast<int>(std::lround(std::max(points.w, 0.0) * display.scale));
  shot.height = static_cast<int>(std::lround(std::max(points.h, 0.0) * display.scale));
  shot.pixels.assign(static_cast<std::size_t>(shot.width) * shot.height, display.fill);
  // Painted in order, each rectangle over what came before: every pixel takes the colour of the
  // last rectangle that holds its centre.
  for (const Paint& paint : s_.desktop.paint) {
    const auto [left, right] =
        pixelSpan(paint.rect.x, paint.rect.w, points.x, display.scale, shot.width);
    const auto [top, bottom] =
        pixelSpan(paint.rect.y, paint.rect.h, points.y, display.scale, shot.height);
    // Without this a negative width could hand std::fill a reversed range; an inverted row span
    // simply never enters the loop.
    if (left >= right) continue;
    for (int row = top; row < bottom; ++row) {
      const auto start = shot.pixels.begin() + static_cast<std::ptrdiff_t>(row) * shot.width;
      std::fill(start + left, start + right, paint.fill);
    }
  }
  return shot;
}

}  // namespace deskhand::sim
