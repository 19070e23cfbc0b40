// The pasteboard in GNOME's Mutter: the clipboard through the remote-desktop session, which
// asks nobody. Reads ask Mutter for each MIME type the current owner offers; what the agent
// puts there is served from the session's thread when Mutter asks for it.
// Mutter cannot be told to empty the clipboard (an owner that leaves makes its clipboard manager
// offer its copy of the last text again), so "empty" is an offer of one private type that no
// application pastes, with no bytes. Its clipboard manager keeps one text or image type of an
// owner that leaves, so what the agent puts back is handed at once to a keeper process
// (clipboard_keeper.h) that serves every type and outlives the agent; keepAfterExit does it at
// the end where no keeper took it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linux/clipboard_keeper.h"
#include "platform/linux/wayland/mutter_session.h"
#include "platform/platform.h"

namespace deskhand::platform::linux_desktop {

class MutterClipboard : public Pasteboard {
 public:
  // Null when Mutter does not enable the session's clipboard.
  static std::unique_ptr<MutterClipboard> open(MutterSession& session);
  ~MutterClipboard() override { session_.onSignal(nullptr); }
  MutterClipboard(const MutterClipboard&) = delete;
  MutterClipboard& operator=(const MutterClipboard&) = delete;

  bool available() override { return !session_.gone(); }
  PasteAccess access() override { return PasteAccess::Allowed; }
  std::vector<PasteboardItem> items() override;
  // Counts the changes made by other clients only.
  std::int64_t changeCount() override { return changes_; }
  void clear() override;
  void setString(std::string_view text, bool transient) override;
  // The clipboard holds one item: the first one with data. A keeper takes it over.
  void write(const std::vector<PasteboardItem>& items) override;

  // While the agent serves the clipboard: starts a keeper that takes it over, and waits until it
  // has. True when it did; false when the agent serves nothing or no keeper could take it.
  bool keepAfterExit();
  // In the keeper: takes the clipboard with the item, but only while another session offers
  // exactly the item's types (the agent's contents), so that a copy made since stays. True when
  // taken.
  bool takeOver(const PasteboardItem& item);
  // In the keeper: returns once another client has taken the clipboard or Mutter is gone.
  void waitWhileOwned();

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
  bool heardOwner_ = false;           // a first word of the owner came since enabling
  std::condition_variable changed_;
  std::atomic<std::int64_t> changes_{0};
  KeeperLauncher keepers_;
};

}  // namespace deskhand::platform::linux_desktop
