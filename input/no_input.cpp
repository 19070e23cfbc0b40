/*
 * Turns the platform's refusals of synthetic input into the error text a command answers with.
 * whyNoPointer and whyNoTyping both ask whyNoInput first, so a desktop that refuses everything
 * gives that broader reason, and only then check what they need themselves. Nothing is cached:
 * each call asks the platform again.
 */
#include <string>
#include <string_view>

#include "input/input.h"

namespace deskhand::input {

namespace {

// `what` names the input refused: "输入", or "鼠标输入" where keys still go through.
std::string noInputText(platform::NoInput why, std::string_view what) {
  // Stays empty for Unknown, and the sentence still reads whole without it.
  std::string reason;
  switch (why) {
    case platform::NoInput::NoDisplay:
      reason = "（没有图形显示）";
      break;
    case platform::NoInput::DisplayGone:
      reason = "（图形显示已经断开）";
      break;
    case platform::NoInput::UnsupportedWayland:
      reason = "（不支持的 Wayland 会话）";
      break;
    case platform::NoInput::NotGranted:
      reason =
          "（KWin 没有准许 Deskhand 模拟输入：缺少 Exec 是本程序、列出 "
          "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input 的桌面项）";
      break;
    case platform::NoInput::NoWindowPlaces:
      reason = "（GNOME 不告诉窗口在屏幕上的位置，点不准元素）";
      break;
    case platform::NoInput::Unknown:
      break;
  }
  // NoDisplay with "输入" gives "这个桌面不接受输入（没有图形显示），什么都没做".
  return "这个桌面不接受" + std::string(what) + reason + "，什么都没做";
}

}  // namespace

std::optional<std::string> whyNoInput(Platform& os) {
  const std::optional<platform::NoInput> why = os.events.noInput();
  if (!why) return std::nullopt;
  return noInputText(*why, "输入");
}

std::optional<std::string> whyNoPointer(Platform& os) {
  if (auto refused = whyNoInput(os)) return refused;
  const std::optional<platform::NoInput> why = os.events.noPointer();
  if (!why) return std::nullopt;
  return noInputText(*why, "鼠标输入");
}

std::optional<std::string> whyNoTyping(Platform& os) {
  if (auto refused = whyNoInput(os)) return refused;
  // Command-V without a clipboard of ours would paste whatever another program left there.
  if (!os.pasteboard.available()) return "这个桌面没有能用来粘贴的剪贴板，打不了字，什么都没做";
  return std::nullopt;
}

}  // namespace deskhand::input
