// The native backend on Linux: AT-SPI2 for accessibility, X11 (EWMH, XTest) for the workspace,
// windows and input, XDG desktop entries for applications.
#include "platform/native.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/linux/atspi/accessibility.h"
#include "platform/linux/atspi/session.h"
#include "platform/linux/glib_main_loop.h"
#include "platform/linux/linux_workspace.h"
#include "platform/linux/x11/clipboard.h"
#include "platform/linux/x11/display.h"
#include "platform/linux/x11/windows.h"
#include "platform/linux/x11/xtest_events.h"

namespace deskhand::platform {

namespace linux_desktop {
namespace {

// Without a display there is no clipboard: the pasteboard reads as empty and keeps nothing.
class EmptyPasteboard : public Pasteboard {
 public:
  bool available() override { return false; }
  PasteAccess access() override { return PasteAccess::Allowed; }
  std::vector<PasteboardItem> items() override { return {}; }
  std::int64_t changeCount() override { return 0; }
  void clear() override {}
  void setString(std::string_view, bool) override {}
  void write(const std::vector<PasteboardItem>&) override {}
};

// X has no screen-capture permission: whoever holds a connection to the display can read it.
class X11Screen : public Screen {
 public:
  explicit X11Screen(X11Display* display) : display_(display) {}
  bool captureAllowed() override { return display_ != nullptr && display_->alive(); }
  bool requestCapture() override { return captureAllowed(); }

 private:
  X11Display* display_;
};

constexpr const char* kNoOwnerCheck =
    "device-owner verification is not available on this Linux desktop";

class UnavailableOwner : public Owner {
 public:
  OwnerAvailability canEvaluate() override { return {false, kNoOwnerCheck}; }
  void evaluate(std::string_view, std::function<void(OwnerOutcome)> reply) override {
    std::thread([reply = std::move(reply)] {
      reply(OwnerOutcome{false, OwnerError{std::nullopt, kNoOwnerCheck}});
    }).detach();
  }
};

// Input reaches the desktop only through X; in a Wayland session without an X display there is
// no way in yet, which is worth telling apart from having no display at all.
NoInput whyNoDisplay() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return wayland != nullptr && *wayland != '\0' ? NoInput::UnsupportedWayland : NoInput::NoDisplay;
}

class SteadyClock : public Clock {
 public:
  double nowSeconds() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void sleepMs(std::uint32_t ms) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
};

class LinuxBackend : public NativeBackend {
 public:
  LinuxBackend()
      : display_(X11Display::open()),
        // Only the test that compares the two ways of reading children turns reading ahead off.
        session_(std::getenv("DESKHAND_ATSPI_ONE_BY_ONE") == nullptr),
        accessibility_(session_, display_.get(), [this] { return events_.pressEscape(); }),
        events_(display_.get(), whyNoDisplay()),
        workspace_(display_.get(), session_),
        windows_(display_.get()),
        clipboard_(display_ != nullptr ? X11Clipboard::open() : nullptr),
        screen_(display_.get()),
        mainLoop_(
            [this] {
              session_.beginRequest();
              accessibility_.beginRequest();
              workspace_.beginRequest();
            },
            [this] {
              if (clipboard_) clipboard_->handOverToManager();
            }) {}

  Platform platform() override {
    Pasteboard& pasteboard = clipboard_ ? static_cast<Pasteboard&>(*clipboard_) : noClipboard_;
    return Platform{accessibility_, events_, workspace_, pasteboard, windows_,
                    screen_,        owner_,  clock_,     mainLoop_};
  }

 private:
  std::unique_ptr<X11Display> display_;
  AtspiSession session_;
  AtspiAccessibility accessibility_;
  XTestEvents events_;
  LinuxWorkspace workspace_;
  X11Windows windows_;
  std::unique_ptr<X11Clipboard> clipboard_;
  EmptyPasteboard noClipboard_;
  X11Screen screen_;
  UnavailableOwner owner_;
  SteadyClock clock_;
  GlibQueueMainLoop mainLoop_;
};

}  // namespace
}  // namespace linux_desktop

std::unique_ptr<NativeBackend> makeNativeBackend() {
  return std::make_unique<linux_desktop::LinuxBackend>();
}

}  // namespace deskhand::platform
