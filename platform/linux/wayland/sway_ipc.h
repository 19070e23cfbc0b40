// The windows of a sway session, from its IPC (i3's message format over the Unix socket named by
// SWAYSOCK): the tree of containers gives each window's pid, app_id, title, where sway places it
// ("rect") and where the application draws inside that ("window_rect"); commands raise them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/session_windows.h"

namespace deskhand::platform::linux_desktop {

// One application window in sway's tree.
struct SwayView {
  std::int64_t id = 0;
  Pid pid = 0;
  std::string appId;  // the Wayland app_id, or the X class of an XWayland window
  std::string name;
  WindowBounds rect;        // the container on the output layout, borders included
  WindowBounds windowRect;  // the application's window, relative to rect
  int titleBarHeight = 0;   // the title bar sway draws just above rect (deco_rect's height)
  bool focused = false;
  bool visible = false;
  bool floating = false;
  // Where the application's window-relative coordinates start, in layout points.
  WindowBounds area() const {
    return {rect.x + windowRect.x, rect.y + windowRect.y, windowRect.width, windowRect.height};
  }
  // The window as it shows on screen, with the border and title bar sway draws around it: what
  // X's window managers frame, and what a window's bounds are elsewhere.
  WindowBounds frame() const {
    return {rect.x, rect.y - titleBarHeight, rect.width, rect.height + titleBarHeight};
  }
};

// The application windows of a get_tree reply, front to back: the focused one, then floating
// ones, then the others in the order of the tree; empty when the reply is not a tree.
std::vector<SwayView> swayViews(std::string_view treeJson);
// The bounding box of the active outputs of a get_outputs reply: the output layout; absent when
// there is none.
std::optional<WindowBounds> swayLayout(std::string_view outputsJson);
// The command that focuses the pid's window ("[pid=N] focus").
std::string swayFocusCommand(Pid pid);

// One request over the socket: the reply's payload; absent when the socket does not answer.
class SwayIpc {
 public:
  explicit SwayIpc(std::string socketPath) : socketPath_(std::move(socketPath)) {}
  static constexpr std::uint32_t kRunCommand = 0;
  static constexpr std::uint32_t kGetOutputs = 3;
  static constexpr std::uint32_t kGetTree = 4;
  std::optional<std::string> request(std::uint32_t type, std::string_view payload = {}) const;

 private:
  std::string socketPath_;
};

class SwayWindows : public SessionWindows {
 public:
  explicit SwayWindows(std::string socketPath) : ipc_(std::move(socketPath)) {}
  std::optional<nlohmann::json> onScreenList() override;
  bool extentsRelativeToWindow() const override { return true; }
  std::optional<Pid> activePid() override;
  std::vector<Pid> pidsWithWindows() override;
  std::vector<ClientWindow> windowsOf(Pid pid) override;
  std::optional<std::pair<Pid, ClientWindow>> windowAt(double x, double y) override;
  WindowClues cluesOf(Pid pid) override;
  bool activate(Pid pid) override;
  // The output layout, over which the virtual pointer's absolute positions range.
  std::optional<WindowBounds> layout() const;

 private:
  std::vector<SwayView> views() const;

  SwayIpc ipc_;
};

}  // namespace deskhand::platform::linux_desktop
