// One connection to the Wayland compositor, served by a thread of its own: every listener runs
// there, and the other threads hand it work through run(), so that the clipboard is served
// while the main thread waits in a paste. It learns which globals the compositor offers and
// binds those the agent uses: the seat, the wlroots virtual pointer and keyboard, KWin's fake
// input, data control, and the outputs' places on the layout.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/session_windows.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_output;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct zwlr_virtual_pointer_manager_v1;
struct zwp_virtual_keyboard_manager_v1;
struct zwlr_data_control_manager_v1;
struct org_kde_kwin_fake_input;

namespace deskhand::platform::linux_desktop {

class WaylandConnection {
 public:
  // Null when no compositor answers at WAYLAND_DISPLAY.
  static std::unique_ptr<WaylandConnection> open();
  ~WaylandConnection();
  WaylandConnection(const WaylandConnection&) = delete;
  WaylandConnection& operator=(const WaylandConnection&) = delete;

  // Runs work on the connection's thread and waits for it; work may make requests and round
  // trips. When the connection has broken, work still runs, and finds gone() true.
  void run(const std::function<void()>& work);
  // On the connection's thread: sends what is queued and waits until the compositor has handled
  // it and every event it sent before has been dispatched. False once the connection broke.
  bool roundtrip();
  bool gone() const { return gone_; }

  wl_display* display() const { return display_; }
  // The globals; null when the compositor does not offer them.
  wl_seat* seat() const { return seat_; }
  zwlr_virtual_pointer_manager_v1* pointerManager() const { return pointerManager_; }
  zwp_virtual_keyboard_manager_v1* keyboardManager() const { return keyboardManager_; }
  zwlr_data_control_manager_v1* dataControl() const { return dataControl_; }
  // KWin offers it only to the programs its desktop entries allow.
  org_kde_kwin_fake_input* fakeInput() const { return fakeInput_; }
  bool offersScreencopy() const { return screencopy_; }
  // gtk_shell1, which only GNOME's Mutter offers: the compositor is Mutter.
  bool offersGtkShell() const { return gtkShell_; }
  // The bounding box of the outputs on the layout, as xdg-output tells it; absent when unknown.
  std::optional<WindowBounds> layout() const;

  // For the registry's and the outputs' listeners.
  struct Output {
    WaylandConnection* connection = nullptr;
    wl_output* output = nullptr;
    zxdg_output_v1* logical = nullptr;
    WindowBounds place;
  };
  void announce(wl_registry* registry, std::uint32_t name, const char* interface,
                std::uint32_t version);

 private:
  explicit WaylandConnection(wl_display* display);
  void serve();
  void runQueued();
  void wake();

  wl_display* display_;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  zxdg_output_manager_v1* outputManager_ = nullptr;
  zwlr_virtual_pointer_manager_v1* pointerManager_ = nullptr;
  zwp_virtual_keyboard_manager_v1* keyboardManager_ = nullptr;
  zwlr_data_control_manager_v1* dataControl_ = nullptr;
  org_kde_kwin_fake_input* fakeInput_ = nullptr;
  bool screencopy_ = false;
  bool gtkShell_ = false;
  std::vector<std::unique_ptr<Output>> outputs_;

  int wake_ = -1;
  std::atomic<bool> running_{true};
  std::atomic<bool> gone_{false};
  std::mutex mutex_;
  std::condition_variable done_;
  struct Task {
    const std::function<void()>* work;
    bool finished = false;
  };
  std::deque<Task*> tasks_;
  std::thread server_;
};

}  // namespace deskhand::platform::linux_desktop
