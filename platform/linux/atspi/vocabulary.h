// The translation of AT-SPI roles and states into the accessibility vocabulary the modules
// speak ("AXButton", "AXTitle", ...). The table itself is in vocabulary.cpp.
#pragma once

#include <atspi/atspi.h>

#include <string_view>

namespace deskhand::platform::linux_desktop {

struct AxRole {
  std::string_view role;
  std::string_view subrole;  // "" when the role has none
};

// What an object of this role is called, given the facts the translation depends on.
struct RoleContext {
  AtspiRole role = ATSPI_ROLE_INVALID;
  AtspiRole parentRole = ATSPI_ROLE_INVALID;  // read only for menus and separators
  bool multiLine = false;                     // text: the MULTI_LINE state
  bool editable = false;                      // combo box: has a text child or EDITABLE
};
AxRole translateRole(const RoleContext& context);

// Whether an object of this role opens a menu of its own, so that it shows as an item whose
// only child is an "AXMenu" (a menu directly under a menu bar or inside another menu).
bool opensMenu(AtspiRole role, AtspiRole parentRole);
// Whether the translation of the role depends on the parent's role.
bool roleNeedsParent(AtspiRole role);

// The attributes the Linux backend can read, by their accessibility names.
enum class Attribute {
  Unknown,
  Role,
  Subrole,
  Title,
  Description,
  Value,
  TitleUIElement,
  PlaceholderValue,
  Position,
  Size,
  Enabled,
  Focused,
  Selected,
  Minimized,
  Children,
  Parent,
  Windows,
  FocusedWindow,
  FocusedUIElement,
  FocusedApplication,
  MenuBar,
  Document,
  Url,
  ElementBusy,
};
Attribute attributeNamed(std::string_view name);

}  // namespace deskhand::platform::linux_desktop
