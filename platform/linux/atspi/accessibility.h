// Accessibility on Linux: AT-SPI2 through libatspi, spoken in the accessibility vocabulary of
// the modules (see vocabulary.cpp for the translation table).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/linux/atspi/element.h"
#include "platform/linux/atspi/reads.h"
#include "platform/linux/atspi/session.h"
#include "platform/linux/atspi/vocabulary.h"
#include "platform/linux/session_windows.h"
#include "platform/platform.h"

namespace deskhand::platform::linux_desktop {

class AtspiAccessibility : public Accessibility {
 public:
  // windows places window-relative extents on the screen; pressEscape presses Escape for
  // "AXCancel" and says whether the key went out.
  AtspiAccessibility(AtspiSession& session, SessionWindows& windows,
                     std::function<bool()> pressEscape);

  // Forgets what the previous request read.
  void beginRequest() {
    keptExtents_.reset();
    clientWindows_.clear();
  }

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

 private:
  Value read(const AtspiElement& element, NodeFacts& facts, std::string_view name);
  Value readMenu(const AtspiElement& element, NodeFacts& facts, std::string_view name);
  Value readSystemWide(std::string_view name);
  Value readApplication(AtspiAccessible* app, std::string_view name);
  std::optional<Pid> activePid();
  // The application's focused window, the session's front window of it where the toolkit marks
  // none active.
  GObjectPtr<AtspiAccessible> frontWindowOf(AtspiAccessible* app);
  Element focusedElementOf(AtspiAccessible* app);
  Element hitTestApplication(AtspiAccessible* app, int x, int y,
                             const std::optional<std::string>& windowName);
  // The deepest object at the screen point, starting at the object.
  Element hitTestFrom(AtspiAccessible* node, int x, int y);
  // The name as the user reads it; a window without one takes its session window's title.
  std::string title(NodeFacts& facts);
  // The session window that shows the accessibility window; remembered for the request.
  std::optional<ClientWindow> clientWindowOf(AtspiAccessible* window);
  // What turns the object's coordinates into screen coordinates; none when they are already.
  std::optional<ScreenOffset> screenOffsetOf(AtspiAccessible* node);
  std::optional<AtspiRect> screenExtents(AtspiAccessible* node);
  // Position and size come from one extents call: the read of one keeps the extents for the
  // read of the other on the same object, which readers make right after it.
  std::optional<AtspiRect> extents(AtspiAccessible* node, Attribute wanted);
  // Chromium and Electron build the tree of their windows and pages only once a client uses
  // their accessibility beyond the cached basics, whatever the desktop's status says: a call
  // they do not answer from a cache wakes them.
  void wakeWebContent(const Element& app);
  int press(AtspiAccessible* node);
  int cancelMenu(AtspiAccessible* node);

  AtspiSession& session_;
  SessionWindows& windows_;
  std::function<bool()> pressEscape_;
  struct KeptExtents {
    std::shared_ptr<AtspiAccessible> node;
    Attribute forRead;  // the attribute that may take them
    std::optional<AtspiRect> rect;
  };
  std::optional<KeptExtents> keptExtents_;
  std::unordered_map<std::string, std::optional<ClientWindow>> clientWindows_;
};

}  // namespace deskhand::platform::linux_desktop
