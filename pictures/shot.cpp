#include <algorithm>
#include <cmath>
#include <vector>

#include "apps/apps.h"
#include "pictures/compose.h"
#include "pictures/pictures.h"
#include "reading/reading.h"
#include "windows/windows.h"

namespace deskhand::pictures {

namespace {

constexpr const char* kNotAllowed =
    "没有截屏的权限（macOS：系统设置 › 隐私与安全性 › 屏幕录制，给启动 Deskhand 的那个应用打开）";
constexpr const char* kNothingToCapture = "没有可以截的窗口（没有最前面的窗口）";
constexpr const char* kCaptureFailed = "截屏失败，什么都没截到";

Json failure(const char* error) { return {{"ok", false}, {"error", error}}; }

// The window's rectangle grown to whole points and cut to the display; empty when they do not
// meet.
platform::Rect wholePointsWithin(const Json& window, const platform::Rect& display) {
  const double left = std::max(std::floor(window.value("x", 0.0)), display.x);
  const double top = std::max(std::floor(window.value("y", 0.0)), display.y);
  const double right =
      std::min(std::ceil(window.value("x", 0.0) + window.value("w", 0.0)), display.x + display.w);
  const double bottom =
      std::min(std::ceil(window.value("y", 0.0) + window.value("h", 0.0)), display.y + display.h);
  return {left, top, std::max(right - left, 0.0), std::max(bottom - top, 0.0)};
}

std::optional<Pid> workingPid(Platform& os, std::optional<Pid> pid) {
  if (!pid) {
    const auto front = os.workspace.frontmost();
    if (front) pid = front->pid;
  }
  if (pid == 0) return std::nullopt;
  return pid;
}

}  // namespace

Json shot(Platform& os, const ShotRequest& request) {
  if (!os.screen.captureAllowed()) return failure(kNotAllowed);
  const std::optional<Pid> pid = workingPid(os, request.pid);
  const platform::Rect display = os.screen.mainDisplay();
  // No display known: nothing on it can be captured.
  if (display.w <= 0 || display.h <= 0) return failure(kCaptureFailed);
  Json reply = {{"ok", true}};
  platform::Rect area = display;
  if (!request.screen) {
    const auto window = pid ? windows::frontWindow(os, *pid) : std::nullopt;
    if (!window) return failure(kNothingToCapture);
    area = wholePointsWithin(*window, display);
    if (area.w <= 0 || area.h <= 0) return failure(kNothingToCapture);
    reply["app"] = apps::appInfo(os, *pid);
    reply["title"] = (*window)["title"];
  }

  // The elements are read first: the picture then shows the window as it is once the walk has
  // ended, which is what the next action meets.
  std::vector<reading::Record> records;
  if (request.marks && pid) records = reading::elements(os, *pid, request.limit);
  std::vector<Mark> marks;
  marks.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const reading::Record& r = records[i];
    marks.push_back({{r.at.x, r.at.y, r.size.w, r.size.h}, static_cast<int>(i + 1)});
  }

  const auto captured = os.screen.capture(area);
  if (!captured) return failure(kCaptureFailed);
  const auto picture = compose(*captured, {area.x, area.y}, marks, request.format, request.maxSide);
  if (!picture) return failure(kCaptureFailed);

  reply["img"] = base64(picture->bytes);
  reply["mime"] = request.format == Format::png ? "image/png" : "image/jpeg";
  reply["w"] = picture->width;
  reply["h"] = picture->height;
  reply["x"] = area.x;
  reply["y"] = area.y;
  reply["scale"] = picture->scale;
  if (request.marks) {
    Json els = Json::array();
    for (std::size_t i = 0; i < records.size(); ++i) {
      Json record = records[i];
      record["n"] = i + 1;
      els.push_back(std::move(record));
    }
    reply["els"] = std::move(els);
  }
  return reply;
}

}  // namespace deskhand::pictures
