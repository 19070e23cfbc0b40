// Reads of AT-SPI objects in the accessibility vocabulary. Each returns its "nothing" (an empty
// value, handle or list) when the object does not answer; the walks that make many calls stop
// as soon as the application is found unresponsive.
#pragma once

#include <atspi/atspi.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/atspi/element.h"
#include "platform/linux/atspi/session.h"
#include "platform/linux/atspi/vocabulary.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/platform.h"

namespace deskhand::platform::linux_desktop {

class StateSet {
 public:
  explicit StateSet(AtspiAccessible* node);
  // Read ahead with those of other objects where libatspi holds none (see ReadsAhead).
  StateSet(AtspiSession& session, AtspiAccessible* node);
  bool has(AtspiStateType state) const;

 private:
  GObjectPtr<AtspiStateSet> set_;
};

// What the reads of one batch learn once about their object. libatspi caches nothing of
// transient objects (the rows and cells of tree views), so without it every read of their
// states would be a call to the application, and each attribute read asks for them.
class NodeFacts {
 public:
  NodeFacts(AtspiSession& session, AtspiAccessible* node) : session_(session), node_(node) {}
  AtspiSession& session() const { return session_; }
  AtspiAccessible* node() const { return node_; }
  AtspiRole role() { return session_.role(node_); }
  const ToolkitQuirks& quirks() { return session_.quirks(node_); }
  bool has(AtspiStateType state);
  // On screen, and usable, by the states the object's toolkit keeps (toolkit_quirks.h).
  bool onScreen();
  bool usable();

 private:
  AtspiSession& session_;
  AtspiAccessible* node_;
  std::optional<StateSet> states_;
};

bool isWindowRole(AtspiRole role);
// Roles whose name is their own text, which toolkits never mark up with mnemonics.
bool isTextual(AtspiRole role);
// The window (frame, dialog) the object is in, the object itself when it is one; null when
// there is none.
GObjectPtr<AtspiAccessible> windowAbove(AtspiSession& session, AtspiAccessible* node);
AtspiRole roleOf(AtspiAccessible* node);
AtspiRole parentRoleOf(AtspiSession& session, AtspiAccessible* node);
AxRole translatedRole(NodeFacts& facts);
// Name or description without the trailing padding the user does not see.
std::string visibleName(AtspiSession& session, AtspiAccessible* node);
std::string visibleDescription(AtspiSession& session, AtspiAccessible* node);
// The text contents, the numeric value, or the checked state as 1 / 0; absent for password
// text, whose contents are never read.
Value valueOf(NodeFacts& facts);
std::optional<std::string> objectAttribute(AtspiSession& session, AtspiAccessible* node,
                                           const char* name);
// Screen extents; absent when unreadable or reported as the "nowhere" of closed menu items.
std::optional<AtspiRect> extentsOf(AtspiSession& session, AtspiAccessible* node);
// The element's accessibility children: an item that opens a menu has that menu as its only
// child, and the menu has the object's own children. Within the element's reach only: what is
// off screen is left out unless the element was read from the menu bar.
std::vector<Element> childrenOf(AtspiSession& session, const AtspiElement& element);
Element parentOf(AtspiSession& session, const AtspiElement& element);
Element labelledBy(AtspiSession& session, AtspiAccessible* node);
std::optional<std::string> documentUrl(NodeFacts& facts);
// Whether the menu (an object of role menu or popup menu) is open: its items are then shown.
bool menuOpen(AtspiSession& session, AtspiAccessible* menu);

// The application's top-level windows (frames and dialogs) that are shown or minimised.
std::vector<GObjectPtr<AtspiAccessible>> windowsOf(AtspiSession& session, AtspiAccessible* app);
// The window that has the focus, else the one titled as the session's front window of the
// application (asked only then: a session whose seat has no keyboard marks no window active),
// else the first shown one; null when there is none.
GObjectPtr<AtspiAccessible> focusedWindowOf(
    AtspiSession& session, AtspiAccessible* app,
    const std::function<std::optional<std::string>()>& sessionFrontTitle);
// The focused object inside the window (the FOCUSED state), searching only what is shown.
GObjectPtr<AtspiAccessible> focusedInside(AtspiSession& session, AtspiAccessible* window);
// The application's menu bar, looked for in its front window (as focusedWindowOf chooses it)
// first, then in each of its windows; null when none is found.
GObjectPtr<AtspiAccessible> menuBarOf(AtspiSession& session, AtspiAccessible* app,
                                      GObjectPtr<AtspiAccessible> front);
// The deepest object under the screen point, starting at the window.
GObjectPtr<AtspiAccessible> deepestAt(AtspiSession& session, AtspiAccessible* window, int x, int y);

}  // namespace deskhand::platform::linux_desktop
