#include "platform/linux/wayland/connection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "data-control-client.h"
#include "fake-input-client.h"
#include "virtual-keyboard-client.h"
#include "virtual-pointer-client.h"
#include "xdg-output-client.h"

namespace deskhand::platform::linux_desktop {

namespace {

// The versions the agent speaks; a compositor offering older ones is not used.
constexpr std::uint32_t kSeatVersion = 1;
constexpr std::uint32_t kOutputVersion = 1;
constexpr std::uint32_t kXdgOutputVersion = 2;
// Absolute positions came with version 3, keys with 4.
constexpr std::uint32_t kFakeInputVersion = 4;

void logicalPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
  auto* output = static_cast<WaylandConnection::Output*>(data);
  output->place.x = x;
  output->place.y = y;
}
void logicalSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
  auto* output = static_cast<WaylandConnection::Output*>(data);
  output->place.width = width;
  output->place.height = height;
}
void outputDone(void*, zxdg_output_v1*) {}
void outputName(void*, zxdg_output_v1*, const char*) {}
void outputDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kXdgOutputListener{logicalPosition, logicalSize, outputDone,
                                                 outputName, outputDescription};

void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version) {
  static_cast<WaylandConnection*>(data)->announce(registry, name, interface, version);
}
void globalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener{global, globalRemove};

template <typename T>
T* bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface,
        std::uint32_t offered, std::uint32_t wanted) {
  if (offered < wanted) return nullptr;
  return static_cast<T*>(wl_registry_bind(registry, name, interface, wanted));
}

}  // namespace

std::unique_ptr<WaylandConnection> WaylandConnection::open() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return nullptr;
  return std::unique_ptr<WaylandConnection>(new WaylandConnection(display));
}

WaylandConnection::WaylandConnection(wl_display* display) : display_(display) {
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &kRegistryListener, this);
  wl_display_roundtrip(display_);
  if (outputManager_ != nullptr) {
    for (auto& output : outputs_) {
      output->logical = zxdg_output_manager_v1_get_xdg_output(outputManager_, output->output);
      zxdg_output_v1_add_listener(output->logical, &kXdgOutputListener, output.get());
    }
  }
  wl_display_roundtrip(display_);
  gone_ = wl_display_get_error(display_) != 0;
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  server_ = std::thread([this] { serve(); });
}

WaylandConnection::~WaylandConnection() {
  running_ = false;
  wake();
  if (server_.joinable()) server_.join();
  for (auto& output : outputs_) {
    if (output->logical != nullptr) zxdg_output_v1_destroy(output->logical);
    wl_output_destroy(output->output);
  }
  if (outputManager_ != nullptr) zxdg_output_manager_v1_destroy(outputManager_);
  if (pointerManager_ != nullptr) zwlr_virtual_pointer_manager_v1_destroy(pointerManager_);
  if (keyboardManager_ != nullptr) {
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(keyboardManager_));
  }
  if (dataControl_ != nullptr) zwlr_data_control_manager_v1_destroy(dataControl_);
  if (fakeInput_ != nullptr) org_kde_kwin_fake_input_destroy(fakeInput_);
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  wl_registry_destroy(registry_);
  wl_display_disconnect(display_);
  if (wake_ >= 0) ::close(wake_);
}

void WaylandConnection::announce(wl_registry* registry, std::uint32_t name, const char* interface,
                                 std::uint32_t version) {
  const std::string_view offered(interface);
  if (offered == wl_seat_interface.name && seat_ == nullptr) {
    seat_ = bind<wl_seat>(registry, name, &wl_seat_interface, version, kSeatVersion);
  } else if (offered == wl_output_interface.name) {
    if (auto* output =
            bind<wl_output>(registry, name, &wl_output_interface, version, kOutputVersion)) {
      outputs_.push_back(std::make_unique<Output>(Output{this, output, nullptr, {}}));
    }
  } else if (offered == zxdg_output_manager_v1_interface.name) {
    outputManager_ = bind<zxdg_output_manager_v1>(registry, name, &zxdg_output_manager_v1_interface,
                                                  version, kXdgOutputVersion);
  } else if (offered == zwlr_virtual_pointer_manager_v1_interface.name) {
    pointerManager_ = bind<zwlr_virtual_pointer_manager_v1>(
        registry, name, &zwlr_virtual_pointer_manager_v1_interface, version, 1);
  } else if (offered == zwp_virtual_keyboard_manager_v1_interface.name) {
    keyboardManager_ = bind<zwp_virtual_keyboard_manager_v1>(
        registry, name, &zwp_virtual_keyboard_manager_v1_interface, version, 1);
  } else if (offered == zwlr_data_control_manager_v1_interface.name) {
    dataControl_ = bind<zwlr_data_control_manager_v1>(
        registry, name, &zwlr_data_control_manager_v1_interface, version, 1);
  } else if (offered == org_kde_kwin_fake_input_interface.name) {
    fakeInput_ = bind<org_kde_kwin_fake_input>(registry, name, &org_kde_kwin_fake_input_interface,
                                               version, kFakeInputVersion);
  } else if (offered == "zwlr_screencopy_manager_v1") {
    // Capture permission is only whether the compositor offers it.
    screencopy_ = true;
  } else if (offered == "gtk_shell1") {
    gtkShell_ = true;
  }
}

std::optional<WindowBounds> WaylandConnection::layout() const {
  std::optional<WindowBounds> box;
  for (const auto& output : outputs_) {
    const WindowBounds& place = output->place;
    if (place.width <= 0 || place.height <= 0) continue;
    if (!box) {
      box = place;
      continue;
    }
    const int right = std::max(box->x + box->width, place.x + place.width);
    const int bottom = std::max(box->y + box->height, place.y + place.height);
    box->x = std::min(box->x, place.x);
    box->y = std::min(box->y, place.y);
    box->width = right - box->x;
    box->height = bottom - box->y;
  }
  return box;
}

bool WaylandConnection::roundtrip() {
  if (gone_) return false;
  if (wl_display_roundtrip(display_) < 0) gone_ = true;
  return !gone_;
}

void WaylandConnection::wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
}

void WaylandConnection::run(const std::function<void()>& work) {
  Task task{&work};
  std::unique_lock lock(mutex_);
  tasks_.push_back(&task);
  wake();
  done_.wait(lock, [&] { return task.finished; });
}

void WaylandConnection::runQueued() {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = ::read(wake_, &count, sizeof count);
  for (;;) {
    Task* task = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty()) return;
      task = tasks_.front();
      tasks_.pop_front();
    }
    (*task->work)();
    if (!gone_) wl_display_flush(display_);
    std::lock_guard lock(mutex_);
    task->finished = true;
    done_.notify_all();
  }
}

void WaylandConnection::serve() {
  while (running_) {
    if (gone_) {
      pollfd p{wake_, POLLIN, 0};
      ::poll(&p, 1, -1);
      runQueued();
      continue;
    }
    while (wl_display_prepare_read(display_) != 0) wl_display_dispatch_pending(display_);
    wl_display_flush(display_);
    pollfd fds[2] = {{wl_display_get_fd(display_), POLLIN, 0}, {wake_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, -1);
    if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
      if (wl_display_read_events(display_) < 0) gone_ = true;
    } else {
      wl_display_cancel_read(display_);
    }
    if ((fds[0].revents & (POLLERR | POLLHUP)) != 0) gone_ = true;
    if (!gone_ && wl_display_dispatch_pending(display_) < 0) gone_ = true;
    if ((fds[1].revents & POLLIN) != 0) runQueued();
  }
}

}  // namespace deskhand::platform::linux_desktop
