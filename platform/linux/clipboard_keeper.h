// The keeper of the clipboard the agent put back: X selections and Wayland selections die with
// their owner, so a small process of its own (deskhand-clipboard-keeper, installed beside the
// agent's executable) serves them instead of the agent, and they survive the agent. On X it is
// started afresh for every restore by "type", so that they survive the agent however it ends,
// SIGKILL and crashes included, and takes the clipboard only from the agent's window; on Wayland
// it is started when the agent ends while it serves the clipboard, and takes it only while the
// clipboard still offers the agent's contents. It ends as soon as another client takes the
// clipboard. It reads the contents on its standard input, in the form of keeperContents, and
// answers on its standard output with one line, kKept or kNotKept.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace deskhand::platform::linux_desktop {

inline constexpr const char* kKeeperName = "deskhand-clipboard-keeper";
inline constexpr std::string_view kKept = "kept\n";
inline constexpr std::string_view kNotKept = "not kept\n";
// The keeper's argument on Wayland with data control, and in GNOME's Mutter; on X it is the
// agent's window, in decimal.
inline constexpr const char* kKeeperForWayland = "wayland";
inline constexpr const char* kKeeperForMutter = "mutter";

// Per entry with data: its type, a line feed, its byte count in decimal, a line feed, its bytes.
std::string keeperContents(const PasteboardItem& item);
// The item keeperContents wrote; absent when the bytes are not in that form.
std::optional<PasteboardItem> parseKeeperContents(std::string_view bytes);

// Starts keepers from the agent and knows the last one started.
class KeeperLauncher {
 public:
  // Starts a keeper to take the clipboard over from the agent (from: its X window in decimal,
  // kKeeperForWayland or kKeeperForMutter) with the item, and waits until it answers. True when it
  // took it. A keeper that cannot be started or does not answer in time is ended and false
  // returned; the agent then keeps serving the clipboard.
  bool entrust(const std::string& from, const PasteboardItem& item);

 private:
  // The keeper started before; it gave the clipboard up when the agent took it for a paste and
  // is ending by itself, but a stuck one would still be a second keeper.
  pid_t previous_ = -1;
};

}  // namespace deskhand::platform::linux_desktop
