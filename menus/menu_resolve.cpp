#include <cstddef>
#include <string>
#include <vector>

#include "ax/ax.h"
#include "menus/joined.h"
#include "menus/menus.h"
#include "text/text.h"

namespace deskhand::menus {

namespace {

// Some applications build a menu-bar item's submenu only while it is open.
constexpr std::uint32_t kMenuOpenMs = 250;
// Enough titles for the controller to see what a level offers without flooding the reply.
constexpr std::size_t kListedTitles = 30;

bool isEmptyMenu(const std::optional<std::vector<Element>>& items) {
  return !items || items->empty();
}

}  // namespace

std::string menuTitle(Platform& os, const Element& item) { return ax::str(os, item, "AXTitle"); }

std::optional<std::vector<Element>> subMenu(Platform& os, const Element& item) {
  const std::vector<Element> children = ax::asElements(ax::attr(os, item, "AXChildren"));
  for (const Element& child : children) {
    if (ax::str(os, child, "AXRole") == "AXMenu") {
      return ax::asElements(ax::attr(os, child, "AXChildren"));
    }
  }
  return std::nullopt;
}

std::pair<Element, std::string> pickItem(Platform& os, const std::vector<Element>& items,
                                         const std::string& wanted) {
  // Titles are read afresh in every pass: a menu may change while it is being read.
  for (const Element& item : items) {
    if (text::canonicallyEqual(menuTitle(os, item), wanted)) return {item, ""};
  }

  const std::string loose = text::norm(wanted);
  std::vector<Element> matches;
  for (const Element& item : items) {
    const std::string title = menuTitle(os, item);
    if (!title.empty() && text::canonicallyEqual(text::norm(title), loose)) {
      matches.push_back(item);
    }
  }
  if (matches.size() == 1) return {matches.front(), ""};

  if (matches.size() > 1) {
    std::vector<std::string> titles;
    for (const Element& item : matches) titles.push_back(menuTitle(os, item));
    return {Element(), "「" + wanted + "」有 " + std::to_string(matches.size()) + " 个一样的：" +
                           joined(titles, "、") + "，写出完整的标题"};
  }

  std::vector<std::string> offered;
  for (const Element& item : items) {
    std::string title = menuTitle(os, item);
    if (!title.empty()) offered.push_back(std::move(title));
  }
  if (offered.size() > kListedTitles) offered.resize(kListedTitles);
  return {Element(),
          "菜单里没找到「" + wanted + "」（要写完整的标题），这一层有：" + joined(offered, "、")};
}

MenuResolution resolveMenu(Platform& os, Pid pid, const std::vector<std::string>& path) {
  MenuResolution r;
  if (path.empty()) {
    r.error = "没说点哪个菜单（path 是空的）";
    return r;
  }
  const Element app = ax::axApp(os, pid);
  const platform::Value menuBar = ax::attr(os, app, "AXMenuBar");
  if (menuBar.absent()) {
    r.error = "这个应用没有菜单栏（或辅助功能读不到）";
    return r;
  }
  std::vector<Element> items = ax::asElements(ax::attr(os, ax::asElement(menuBar), "AXChildren"));

  for (std::size_t k = 0; k < path.size(); ++k) {
    auto [item, error] = pickItem(os, items, path[k]);
    // The error text decides: an item that is no element at all may still match, as an
    // unreadable (empty) title.
    if (!error.empty()) {
      r.error = std::move(error);
      return r;
    }
    r.chain.push_back(item);
    r.titles.push_back(menuTitle(os, item));
    if (k + 1 == path.size()) break;

    std::optional<std::vector<Element>> sub = subMenu(os, item);
    if (isEmptyMenu(sub) && ax::str(os, item, "AXRole") == "AXMenuBarItem") {
      os.ax.performAction(item, "AXPress");
      pause(os, kMenuOpenMs);
      sub = subMenu(os, item);
    }
    if (isEmptyMenu(sub)) {
      r.error = "「" + menuTitle(os, item) +
                "」下面没有子菜单，不能再往下点（它本身是一个命令，AI 不按中间这一层）";
      return r;
    }
    items = std::move(*sub);
  }
  return r;
}

}  // namespace deskhand::menus
