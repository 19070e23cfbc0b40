// What an Element holds on Linux: one AT-SPI object, seen through one facet. A menu that opens
// from a menu bar or a menu is one AT-SPI object but two accessibility elements (the item that
// is pressed and the menu that holds its items), so the facet says which of the two is meant.
#pragma once

#include <atspi/atspi.h>

#include <memory>

#include "platform/platform.h"

namespace deskhand::platform::linux_desktop {

enum class Facet {
  Node,        // the object itself
  Menu,        // the menu of an item that opens one: children are the object's children
  SystemWide,  // the whole desktop; no object
};

// What the children of an element hold. A window shows the user only what is on screen, so a
// walk over it leaves out the rest (closed menus, background tabs, hidden pages); menus are
// resolved without opening them, so the menu bar and what is read from it keep closed menus.
enum class Reach {
  OnScreen,
  ClosedMenus,
};

class AtspiElement : public ElementRef {
 public:
  AtspiElement(std::shared_ptr<AtspiAccessible> node, Facet facet, Pid pid,
               Reach reach = Reach::OnScreen)
      : node_(std::move(node)), facet_(facet), pid_(pid), reach_(reach) {}
  // Null for the system-wide element and for the application of a pid that has none.
  AtspiAccessible* node() const { return node_.get(); }
  Facet facet() const { return facet_; }
  // The pid the element was made for, when it was made from one (0 otherwise).
  Pid pid() const { return pid_; }
  Reach reach() const { return reach_; }

 private:
  std::shared_ptr<AtspiAccessible> node_;
  Facet facet_;
  Pid pid_;
  Reach reach_;
};

// Wraps one owned reference ("transfer full") of an object; an empty Element for null.
Element wrapNode(AtspiAccessible* owned, Facet facet = Facet::Node, Reach reach = Reach::OnScreen);
// The element's Linux reference, or null for an empty or foreign handle.
const AtspiElement* unwrap(const Element& element);

}  // namespace deskhand::platform::linux_desktop
