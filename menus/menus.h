// Menus, windows and dialogs: window, page and dialog queries; menu path resolution; the menu
// commands.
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

// Lower-case bundle-identifier fragments of browsers; filled once at start-up by
// buildBrowserIds, read-only after.
extern std::vector<std::string> BROWSER_IDS;
void buildBrowserIds();

// Title of pid's focused window; "" when it has none.
std::string windowTitle(Platform& os, Pid pid);
// Address of the page in a browser's focused window; "" otherwise.
std::string frontURL(Platform& os, Pid pid);
// The window record of pid's front normal window; absent when none qualifies.
std::optional<Json> frontWindow(Platform& os, Pid pid);
// "" for no dialog, else the dialog's title, "对话框" or "表单（sheet）".
std::string dialogOf(Platform& os, Pid pid);

// The replies of "front" and "win".
Json front(Platform& os);
Json win(Platform& os, std::optional<Pid> pid, std::optional<std::string> bundleId);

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
