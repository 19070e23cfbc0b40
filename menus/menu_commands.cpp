#include <cstddef>
#include <string>
#include <vector>

#include "ax/ax.h"
#include "menus/joined.h"
#include "menus/menus.h"
#include "text/text.h"

namespace deskhand::menus {

namespace {

Json failure(const std::string& error) { return {{"ok", false}, {"error", error}}; }

// The controller's titles must still be the menu's own, spelling included: it was shown them.
bool sameTitles(const std::vector<std::string>& titles, const std::vector<std::string>& expect) {
  if (titles.size() != expect.size()) return false;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    if (!text::canonicallyEqual(titles[i], expect[i])) return false;
  }
  return true;
}

}  // namespace

void closeMenus(Platform& os, const std::vector<Element>& chain) {
  if (!chain.empty()) os.ax.performAction(chain.front(), "AXCancel");
}

Json menuPath(Platform& os, Pid pid, const std::vector<std::string>& path) {
  const MenuResolution r = resolveMenu(os, pid, path);
  closeMenus(os, r.chain);
  if (!r.error.empty()) return failure(r.error);
  const bool enabled = ax::asBool(ax::attr(os, r.chain.back(), "AXEnabled"), true);
  return {{"ok", true}, {"titles", r.titles}, {"enabled", enabled}};
}

Json pressMenu(Platform& os, Pid pid, const std::vector<std::string>& path,
               const std::vector<std::string>& expect) {
  const MenuResolution r = resolveMenu(os, pid, path);
  if (!r.error.empty()) {
    closeMenus(os, r.chain);
    return failure(r.error);
  }
  if (expect.empty() || !sameTitles(r.titles, expect)) {
    closeMenus(os, r.chain);
    return failure("菜单变了（认的时候是「" + joined(expect, " › ") + "」，现在是「" +
                   joined(r.titles, " › ") + "」），没按");
  }
  const Element& item = r.chain.back();
  // Only a readable "no" stops the press: an item that does not say is tried.
  const platform::Value enabled = ax::attr(os, item, "AXEnabled");
  if (enabled.boolean() != nullptr && !*enabled.boolean()) {
    closeMenus(os, r.chain);
    return failure("「" + menuTitle(os, item) + "」现在是灰的，点不了");
  }
  if (os.ax.performAction(item, "AXPress") != platform::kAXSuccess) {
    closeMenus(os, r.chain);
    return failure("「" + menuTitle(os, item) + "」按不下去");
  }
  return {{"ok", true}, {"label", menuTitle(os, item)}, {"titles", r.titles}};
}

}  // namespace deskhand::menus
