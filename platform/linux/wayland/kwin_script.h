// The windows of a KWin session, told by KWin itself: KWin shows no window list to its Wayland
// clients, but runs scripts it is handed over D-Bus (org.kde.KWin, /Scripting). For each question
// the agent writes a short script into a folder of its own, has KWin load and run it, and the
// script reads every window's pid, caption, class, places and stacking (and, to activate one,
// activates it first) and calls a method on the agent's own D-Bus connection with the answer;
// the script is unloaded at once. Only an answer from KWin's own connection that carries the
// token its script was given is believed. One answer serves a whole request (each costs a few
// milliseconds, and a request may ask about windows many times), until beginRequest.
#pragma once

#include <dbus/dbus.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/session_windows.h"

namespace deskhand::platform::linux_desktop {

// One window in a script's answer.
struct KwinView {
  std::uint64_t id = 0;  // from KWin's id of the window, below 2^31
  Pid pid = 0;
  std::string name;
  std::string appId;    // the desktop file name the window gives, else its class
  WindowBounds buffer;  // the surface: where the toolkit's window-relative extents start
  WindowBounds frame;   // what the user sees as the window: no client-side shadow, KWin's frame
  bool active = false;
  bool normal = false;  // an ordinary window or a dialog
  bool shown = false;   // not minimised, on the current virtual desktop
};

// The script that answers with every window, after activating the pid's front window when
// activate is given; it calls Report(token, answer) at replyTo.
std::string kwinScript(std::string_view replyTo, std::string_view token,
                       std::optional<Pid> activate);
// The windows of a script's answer, front to back; empty when the answer is not one.
std::vector<KwinView> kwinViews(std::string_view answer);

class KwinWindows : public SessionWindows {
 public:
  // Null when nothing answers as KWin on the session bus.
  static std::unique_ptr<KwinWindows> open();
  ~KwinWindows() override;
  KwinWindows(const KwinWindows&) = delete;
  KwinWindows& operator=(const KwinWindows&) = delete;

  std::optional<nlohmann::json> onScreenList() override;
  bool extentsRelativeToWindow() const override { return true; }
  std::optional<Pid> activePid() override;
  std::vector<Pid> pidsWithWindows() override;
  std::vector<ClientWindow> windowsOf(Pid pid) override;
  std::optional<std::pair<Pid, ClientWindow>> windowAt(double x, double y) override;
  WindowClues cluesOf(Pid pid) override;
  bool activate(Pid pid) override;
  // Forgets the last answer: the next question asks KWin again.
  void beginRequest() { known_.reset(); }

 private:
  KwinWindows(DBusConnection* bus, std::string folder);
  // The answer of one script; absent when KWin did not run it or did not answer in time.
  std::optional<std::string> ask(std::optional<Pid> activate);
  // The windows, from the answer of this request, or asked for now; empty without an answer.
  const std::vector<KwinView>& views();

  DBusConnection* bus_;
  std::string folder_;  // where the scripts are written, only the agent's
  std::uint64_t runs_ = 0;
  struct Answer {
    bool given = false;  // KWin answered
    std::vector<KwinView> views;
  };
  std::optional<Answer> known_;
};

}  // namespace deskhand::platform::linux_desktop
