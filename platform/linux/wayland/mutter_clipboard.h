// The pasteboard in GNOME's Mutter: the clipboard through the remote-desktop session, which
// asks nobody. Reads ask Mutter for each MIME type the current owner offers; what the agent
// puts there is served from the session's thread when Mutter asks for it.
// Mutter cannot be told to empty the clipboard (an owner that leaves makes its clipboard manager
// offer its copy of the last text again), so "empty" is an offer of one private type that no
// application pastes, with no bytes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linux/wayland/mutter_session.h"
#include "platform/platform.h"

namespace deskhand::platform::linux_desktop {

class MutterClipboard : public Pasteboard {
 public:
  // Null when Mutter does not enable the session's clipboard.
  static std::unique_ptr<MutterClipboard> open(MutterSession& session);

  bool available() override { return !session_.gone(); }
  PasteAccess access() override { return PasteAccess::Allowed; }
  std::vector<PasteboardItem> items() override;
  // Counts the changes made by other clients only.
  std::int64_t changeCount() override { return changes_; }
  void clear() override;
  void setString(std::string_view text, bool transient) override;
  // The clipboard holds one item: the first one with data.
  void write(const std::vector<PasteboardItem>& items) override;

 private:
  using Contents = std::shared_ptr<const PasteboardItem>;
  explicit MutterClipboard(MutterSession& session) : session_(session) {}
  // Offers the contents as the session's; false when Mutter refused.
  bool select(Contents contents);
  std::optional<std::string> read(const std::string& type);
  // On the session's thread.
  void signalled(const char* name, GVariant* parameters);
  void ownerChanged(GVariant* options);
  void transfer(const char* type, std::uint32_t serial);

  MutterSession& session_;
  std::mutex mutex_;
  std::vector<std::string> offered_;  // the other owner's types
  bool ours_ = false;                 // the session owns the clipboard
  Contents contents_;                 // what the session serves while it owns it
  std::uint64_t ownChanges_ = 0;      // Mutter's word that the session took the clipboard
  std::condition_variable changed_;
  std::atomic<std::int64_t> changes_{0};
};

}  // namespace deskhand::platform::linux_desktop
