// Menus: menu path resolution and the menu commands.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace deskhand::menus {

using Json = nlohmann::json;
using platform::Element;

// Menu resolution: the chain of matched elements, their titles, and an error text ("" for
// success); on failure the chain holds what resolved before the failing step.
struct MenuResolution {
  std::vector<Element> chain;
  std::vector<std::string> titles;
  std::string error;
};

std::string menuTitle(Platform& os, const Element& item);
// The items of an element's submenu; absent when it has no child of role "AXMenu".
std::optional<std::vector<Element>> subMenu(Platform& os, const Element& item);
// One item of a level by its wanted title: the element with "", or an empty handle with the
// error text.
std::pair<Element, std::string> pickItem(Platform& os, const std::vector<Element>& items,
                                         const std::string& wanted);
MenuResolution resolveMenu(Platform& os, Pid pid, const std::vector<std::string>& path);
// Cancels the first element of the chain (the menu-bar item) when there is one.
void closeMenus(Platform& os, const std::vector<Element>& chain);

// The replies of "menu_path" and "menu" for a pid that is not 0.
Json menuPath(Platform& os, Pid pid, const std::vector<std::string>& path);
Json pressMenu(Platform& os, Pid pid, const std::vector<std::string>& path,
               const std::vector<std::string>& expect);

}  // namespace deskhand::menus
