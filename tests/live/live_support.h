// What the live tests share: the agent as a child process, real applications started and
// stopped by pid, and searches in replies.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace deskhand::live {

using Json = nlohmann::json;

// True when a display (X or Wayland) and a session bus are there to read applications from.
bool desktopPresent();
// True in a Wayland session, where the clipboard and the windows are the compositor's; X
// clients of XWayland beside it are not what the live tests start.
bool waylandSession();
// True in a GNOME session (Mutter), where keys and the clipboard reach the applications and the
// pointer is refused, since no window's place is known.
bool gnomeSession();
// The error every pointer command answers in a GNOME session.
inline constexpr const char* kGnomePointerRefused =
    "这个桌面不接受鼠标输入（GNOME 不告诉窗口在屏幕上的位置，点不准元素），什么都没做";

class Agent {
 public:
  Agent();
  // An agent with extra environment variables ("NAME=value").
  explicit Agent(const std::vector<std::string>& environment);
  // The reply to one request; null when no line arrives within the timeout.
  Json ask(Json request, std::chrono::milliseconds timeout = std::chrono::seconds(20));

 private:
  testing::ChildProcess process_;
  int nextId_ = 1;
};

// A real application, started with its output discarded; killed (and reaped) when it goes.
class RunningApplication {
 public:
  explicit RunningApplication(const std::vector<std::string>& argv);
  ~RunningApplication();
  RunningApplication(const RunningApplication&) = delete;
  RunningApplication& operator=(const RunningApplication&) = delete;
  pid_t pid() const { return pid_; }
  void signal(int number) const;

 private:
  pid_t pid_ = -1;
};

// Waits until the application is frontmost and its focused window lists at least one
// element; false when that does not happen within patience.
bool waitUntilReadable(Agent& agent, pid_t pid,
                       std::chrono::seconds patience = std::chrono::seconds(15));

// The first record of els with this role whose label equals label; null when none.
Json recordWith(const Json& els, const std::string& role, const std::string& label);
// The same among the enabled records only.
Json enabledRecordWith(const Json& els, const std::string& role, const std::string& label);
// The centre of a record with "x", "y", "w", "h".
Json centre(const Json& record);
// True when the JSON array holds this string.
bool holds(const Json& array, const std::string& text);

// What tests/live/ax_probe.py prints for these arguments; null when it prints no JSON.
Json probe(const std::vector<std::string>& args);
// Reads until done holds for the value read or a read begun 5 s or more after the call has
// ended, since applications show an action's effect a moment after it; the last value read.
Json settle(const std::function<Json()>& read, const std::function<bool(const Json&)>& done);

}  // namespace deskhand::live
