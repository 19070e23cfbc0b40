#include "platform/linux/atspi/vocabulary.h"

#include <gtest/gtest.h>

namespace deskhand::platform::linux_desktop {
namespace {

TEST(Vocabulary, MenusOfEveryToolkitReadAsMenuBarItemsAndMenus) {
  struct Case {
    AtspiRole role;
    AtspiRole parent;
    const char* expected;
  };
  for (const Case& c : {
           // GTK: the title and its menu are one object of role menu.
           Case{ATSPI_ROLE_MENU, ATSPI_ROLE_MENU_BAR, "AXMenuBarItem"},
           Case{ATSPI_ROLE_MENU, ATSPI_ROLE_MENU, "AXMenuItem"},
           Case{ATSPI_ROLE_MENU, ATSPI_ROLE_FRAME, "AXMenu"},
           // Qt: the title is a menu item whose child is a popup menu.
           Case{ATSPI_ROLE_MENU_ITEM, ATSPI_ROLE_MENU_BAR, "AXMenuBarItem"},
           Case{ATSPI_ROLE_POPUP_MENU, ATSPI_ROLE_MENU_ITEM, "AXMenu"},
           Case{ATSPI_ROLE_MENU_ITEM, ATSPI_ROLE_POPUP_MENU, "AXMenuItem"},
           Case{ATSPI_ROLE_MENU_ITEM, ATSPI_ROLE_MENU, "AXMenuItem"},
           Case{ATSPI_ROLE_SEPARATOR, ATSPI_ROLE_MENU, "AXMenuItem"},
       }) {
    RoleContext context;
    context.role = c.role;
    context.parentRole = c.parent;
    EXPECT_EQ(translateRole(context).role, c.expected)
        << atspi_role_get_name(c.role) << " in " << atspi_role_get_name(c.parent);
  }
  EXPECT_TRUE(roleNeedsParent(ATSPI_ROLE_MENU_ITEM));
}

}  // namespace
}  // namespace deskhand::platform::linux_desktop
