#include <string>

#include "input/input.h"

namespace deskhand::input {

namespace {

std::string noInputText(platform::NoInput why) {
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
    case platform::NoInput::Unknown:
      break;
  }
  return "这个桌面不接受输入" + reason + "，什么都没做";
}

}  // namespace

std::optional<std::string> whyNoInput(Platform& os) {
  const std::optional<platform::NoInput> why = os.events.noInput();
  if (!why) return std::nullopt;
  return noInputText(*why);
}

std::optional<std::string> whyNoTyping(Platform& os) {
  if (auto refused = whyNoInput(os)) return refused;
  // Command-V without a clipboard of ours would paste whatever another program left there.
  if (!os.pasteboard.available()) return "这个桌面没有能用来粘贴的剪贴板，打不了字，什么都没做";
  return std::nullopt;
}

}  // namespace deskhand::input
