// Pictures: "shot", a screenshot of a window or of the main display, scaled to a size that
// clients take, with the window's actionable elements outlined and numbered on request.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/platform.h"

namespace deskhand::pictures {

using Json = nlohmann::json;

enum class Format { jpeg, png };

struct ShotRequest {
  std::optional<Pid> pid;  // absent: the frontmost application
  bool screen = false;     // the whole main display instead of the front window
  bool marks = false;      // outline and number the window's actionable elements
  std::int64_t limit = 150;
  Format format = Format::jpeg;
  int maxSide = 1568;  // the picture's longest side in pixels, at most
};

// The reply of "shot": the picture and how its pixels map to screen points, or an error when
// capture is not allowed, there is no window to capture, or the capture fails. Never prompts.
Json shot(Platform& os, const ShotRequest& request);

}  // namespace deskhand::pictures
