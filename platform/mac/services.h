// The macOS services behind the seam.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/platform.h"

namespace deskhand::platform::mac {

// Completions the OS still owes the agent (an application being opened); the process does not
// end before they have run, or a few seconds have passed.
class OwedCompletions {
 public:
  void add();
  void settle();
  // A launch that shows a prompt or hangs would otherwise keep an ended agent alive for good.
  void waitForAll();

 private:
  std::mutex mutex_;
  std::condition_variable settled_;
  int owed_ = 0;
};

class MacAccessibility : public Accessibility {
 public:
  Element application(Pid pid) override;
  Element systemWide() override;
  void setMessagingTimeout(const Element& element, float seconds) override;
  Value copyAttribute(const Element& element, std::string_view name) override;
  std::vector<Value> copyAttributes(const Element& element,
                                    std::span<const std::string_view> names) override;
  int setAttribute(const Element& element, std::string_view name, bool value) override;
  int performAction(const Element& element, std::string_view action) override;
  std::optional<std::vector<std::string>> actionNames(const Element& element) override;
  Element elementAtPosition(const Element& root, float x, float y) override;
  std::optional<Pid> pidOf(const Element& element) override;
  bool equal(const Element& a, const Element& b) override;
  bool trusted() override;
  bool trustedWithPrompt() override;
};

class MacEvents : public Events {
 public:
  // A Mac always has its window server to post events to.
  std::optional<NoInput> noInput() override { return std::nullopt; }
  std::optional<NoInput> noPointer() override { return std::nullopt; }
  EventSource createSource() override;
  bool postMouse(const EventSource& src, const MouseEvent& event, std::optional<Pid> pid) override;
  bool postKey(const EventSource& src, const KeyEvent& event, std::optional<Pid> pid) override;
  bool postScroll(const EventSource& src, const ScrollEvent& event,
                  std::optional<Pid> pid) override;
  bool postText(const EventSource& src, std::string_view text, std::optional<Pid> pid) override;
};

class MacWorkspace : public Workspace {
 public:
  explicit MacWorkspace(OwedCompletions& owed);
  std::optional<RunningApp> frontmost() override;
  std::vector<RunningApp> running() override;
  std::optional<RunningApp> byPid(Pid pid) override;
  std::optional<std::string> urlForBundleIdentifier(std::string_view identifier) override;
  std::optional<std::vector<std::string>> listFolder(std::string_view path) override;
  std::optional<BundleInfo> bundle(std::string_view path) override;
  std::string homeFolder() override;
  bool fileExists(std::string_view path) override;
  bool openApplication(std::string_view bundleUrl, bool activates,
                       OpenCompletion completion) override;
  // Checks through Accessibility, which asks the application itself, that it came forward.
  bool activate(Pid pid, unsigned options) override;

 private:
  OwedCompletions& owed_;
};

class MacPasteboard : public Pasteboard {
 public:
  bool available() override { return true; }
  // Where reading is not allowed, also says once on standard error where the user can allow it.
  PasteAccess access() override;
  std::vector<PasteboardItem> items() override;
  std::int64_t changeCount() override;
  void clear() override;
  void setString(std::string_view text, bool transient) override;
  void write(const std::vector<PasteboardItem>& items) override;

 private:
  std::optional<PasteAccess> explained_;  // the access last explained on standard error
};

class MacWindows : public Windows {
 public:
  std::optional<nlohmann::json> onScreenList() override;
};

class MacScreen : public Screen {
 public:
  bool captureAllowed() override;
  bool requestCapture() override;
  Rect mainDisplay() override;
  std::optional<Capture> capture(const Rect& points) override;
};

// One LAContext per verification: made by canEvaluate, used by the evaluate that follows it and
// kept alive by that evaluation's reply; nothing is made in agent mode.
class MacOwner : public Owner {
 public:
  MacOwner();
  ~MacOwner() override;
  OwnerAvailability canEvaluate() override;
  void evaluate(std::string_view reason, std::function<void(OwnerOutcome)> reply) override;

 private:
  struct Context;
  std::unique_ptr<Context> pending_;  // made by canEvaluate, not yet evaluated
};

class MacClock : public Clock {
 public:
  double nowSeconds() override;
  void sleepMs(std::uint32_t ms) override;
};

// The main run loop and the main dispatch queue; each piece of work, and each turn of the loop,
// drains its own autorelease pool.
class MacMainLoop : public MainLoop {
 public:
  explicit MacMainLoop(OwedCompletions& owed) : owed_(owed) {}
  // Also ends the process on a termination, interrupt or hang-up signal: once the work in
  // progress has finished (a paste has put the pasteboard back), as the signal would, after the
  // owed completions; work queued meanwhile is skipped, so no further request is answered.
  void runForever() override;
  void runOnce(double seconds) override;
  void runSync(std::function<void()> work) override;
  void runAsync(std::function<void()> work) override;
  // Waits (boundedly) for the owed completions, flushes the standard streams and ends the process
  // without running static destructors, which the main thread may still be using.
  [[noreturn]] void exit(int status) override;

 private:
  OwedCompletions& owed_;
  std::atomic<bool> stopping_{false};
};

}  // namespace deskhand::platform::mac
