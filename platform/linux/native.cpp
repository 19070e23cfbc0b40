// The native backend on Linux: AT-SPI2 for accessibility on every session; the windows, input,
// clipboard and capture of the session told at start (see session_choice.h); XDG desktop entries
// for applications.
#include "platform/native.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/linux/atspi/accessibility.h"
#include "platform/linux/atspi/changes.h"
#include "platform/linux/atspi/session.h"
#include "platform/linux/glib_main_loop.h"
#include "platform/linux/linux_workspace.h"
#include "platform/linux/session_choice.h"

namespace deskhand::platform {

namespace linux_desktop {
namespace {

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
      : parts_(openSession(session_)),
        // Only the test that compares the two ways of reading children turns reading ahead off.
        session_(std::getenv("DESKHAND_ATSPI_ONE_BY_ONE") == nullptr),
        accessibility_(session_, *parts_.windows, parts_.pressEscape),
        workspace_(*parts_.windows, session_),
        mainLoop_([this] { forget(); }, parts_.atExit),
        changes_(session_, [this] { forget(); }) {}

  Platform platform() override {
    return Platform{accessibility_, *parts_.events, workspace_, *parts_.pasteboard, *parts_.windows,
                    *parts_.screen, owner_,         clock_,     mainLoop_,          changes_};
  }

 private:
  // Drops what was learnt of the desktop: before each request, and after each wait for a
  // change within one.
  void forget() {
    parts_.beginRequest();
    session_.beginRequest();
    accessibility_.beginRequest();
    workspace_.beginRequest();
  }

  // The session's parts come first: with the accessibility session made before the X
  // connection, the X clipboard neither read nor took the selection. GNOME's windows keep a
  // reference to the accessibility session and read through it only once it is made.
  SessionParts parts_;
  AtspiSession session_;
  AtspiAccessibility accessibility_;
  LinuxWorkspace workspace_;
  UnavailableOwner owner_;
  SteadyClock clock_;
  GlibQueueMainLoop mainLoop_;
  AtspiChanges changes_;
};

}  // namespace
}  // namespace linux_desktop

std::unique_ptr<NativeBackend> makeNativeBackend() {
  return std::make_unique<linux_desktop::LinuxBackend>();
}

}  // namespace deskhand::platform
