// The services of the simulated desktop, each a thin view of the shared State.
#pragma once

#include "platform/queue_main_loop.h"
#include "platform/sim/state.h"

namespace deskhand::sim {

class SimAccessibility final : public platform::Accessibility {
 public:
  explicit SimAccessibility(State& state) : s_(state) {}
  platform::Element application(Pid pid) override;
  platform::Element systemWide() override;
  void setMessagingTimeout(const platform::Element& element, float seconds) override;
  platform::Value copyAttribute(const platform::Element& element, std::string_view name) override;
  std::vector<platform::Value> copyAttributes(const platform::Element& element,
                                              std::span<const std::string_view> names) override;
  int setAttribute(const platform::Element& element, std::string_view name, bool value) override;
  int performAction(const platform::Element& element, std::string_view action) override;
  std::optional<std::vector<std::string>> actionNames(const platform::Element& element) override;
  platform::Element elementAtPosition(const platform::Element& root, float x, float y) override;
  std::optional<Pid> pidOf(const platform::Element& element) override;
  bool equal(const platform::Element& a, const platform::Element& b) override;
  bool trusted() override;
  bool trustedWithPrompt() override;

 private:
  platform::Value read(const platform::Element& element, std::string_view name);
  platform::Value convert(const Json& value, const RefTable& refs) const;
  State& s_;
};

class SimEvents final : public platform::Events {
 public:
  explicit SimEvents(State& state) : s_(state) {}
  std::optional<platform::NoInput> noInput() override;
  std::optional<platform::NoInput> noPointer() override { return noInput(); }
  platform::EventSource createSource() override;
  bool postMouse(const platform::EventSource& src, const platform::MouseEvent& event,
                 std::optional<Pid> pid) override;
  bool postKey(const platform::EventSource& src, const platform::KeyEvent& event,
               std::optional<Pid> pid) override;
  bool postScroll(const platform::EventSource& src, const platform::ScrollEvent& event,
                  std::optional<Pid> pid) override;
  // Fails, as key events do, when "key" events cannot be made.
  bool postText(const platform::EventSource& src, std::string_view text,
                std::optional<Pid> pid) override;

 private:
  State& s_;
};

class SimWorkspace final : public platform::Workspace {
 public:
  explicit SimWorkspace(State& state) : s_(state) {}
  std::optional<platform::RunningApp> frontmost() override;
  std::vector<platform::RunningApp> running() override;
  std::optional<platform::RunningApp> byPid(Pid pid) override;
  std::optional<std::string> urlForBundleIdentifier(std::string_view identifier) override;
  std::optional<std::vector<std::string>> listFolder(std::string_view path) override;
  std::optional<platform::BundleInfo> bundle(std::string_view path) override;
  std::string homeFolder() override;
  bool fileExists(std::string_view path) override;
  bool openApplication(std::string_view bundleUrl, bool activates,
                       OpenCompletion completion) override;
  bool activate(Pid pid, unsigned options) override;

 private:
  State& s_;
};

class SimPasteboard final : public platform::Pasteboard {
 public:
  explicit SimPasteboard(State& state) : s_(state) {}
  bool available() override;
  platform::PasteAccess access() override;
  // Reading while the access would prompt journals the prompt and reads as if the user allowed
  // it; reading while it is denied gives every type without its data.
  std::vector<platform::PasteboardItem> items() override;
  std::int64_t changeCount() override;
  void clear() override;
  void setString(std::string_view text, bool transient) override;
  void write(const std::vector<platform::PasteboardItem>& items) override;

 private:
  void changed(std::string_view what, bool transient = false);
  State& s_;
};

class SimWindows final : public platform::Windows {
 public:
  explicit SimWindows(State& state) : s_(state) {}
  std::optional<nlohmann::json> onScreenList() override;

 private:
  State& s_;
};

class SimScreen final : public platform::Screen {
 public:
  explicit SimScreen(State& state) : s_(state) {}
  bool captureAllowed() override;
  bool requestCapture() override;
  platform::Rect mainDisplay() override;
  std::optional<platform::Capture> capture(const platform::Rect& points) override;

 private:
  State& s_;
};

class SimOwner final : public platform::Owner {
 public:
  explicit SimOwner(State& state) : s_(state) {}
  platform::OwnerAvailability canEvaluate() override;
  void evaluate(std::string_view reason,
                std::function<void(platform::OwnerOutcome)> reply) override;

 private:
  State& s_;
};

class SimClock final : public platform::Clock {
 public:
  explicit SimClock(State& state) : s_(state) {}
  double nowSeconds() override;
  void sleepMs(std::uint32_t ms) override;

 private:
  State& s_;
};

// The timeline is everything other programs do, so its changes are the change events: a wait
// sleeps on the virtual clock until the next one is due, or for the whole time.
class SimChanges final : public platform::Changes {
 public:
  explicit SimChanges(State& state) : s_(state) {}
  void watch(Pid pid) override;
  bool waitForChange(std::uint32_t ms) override;
  void unwatch() override;

 private:
  State& s_;
  bool watching_ = false;
};

// The process must not end with a completion still owed to the agent or a journal line unwritten.
class SimMainLoop final : public platform::QueueMainLoop {
 public:
  explicit SimMainLoop(State& state) : s_(state) {}

 protected:
  void finish() override;

 private:
  State& s_;
};

}  // namespace deskhand::sim
