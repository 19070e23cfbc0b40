// The pasteboard on wlroots compositors: the clipboard (the Wayland selection) through data
// control, which lets a client without a window read and set it. Reads ask the current offer
// for each of its MIME types; what the agent puts there is served from the connection's thread.
// A Wayland selection dies with its source: when the agent ends while it still serves the
// clipboard, keepAfterExit hands the contents to a keeper process (clipboard_keeper.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/clipboard_keeper.h"
#include "platform/linux/wayland/connection.h"
#include "platform/platform.h"

struct zwlr_data_control_device_v1;
struct zwlr_data_control_offer_v1;
struct zwlr_data_control_source_v1;

namespace deskhand::platform::linux_desktop {

class WaylandClipboard : public Pasteboard {
 public:
  // Null when the compositor offers no data control.
  static std::unique_ptr<WaylandClipboard> open(WaylandConnection& connection);
  ~WaylandClipboard() override;
  WaylandClipboard(const WaylandClipboard&) = delete;
  WaylandClipboard& operator=(const WaylandClipboard&) = delete;

  bool available() override { return !connection_.gone() && !finished_; }
  // Data control asks nobody: any client may read the clipboard through it.
  PasteAccess access() override { return PasteAccess::Allowed; }
  std::vector<PasteboardItem> items() override;
  // Counts the changes made by other clients only: the agent's own clear and set are not
  // changes of the user's clipboard.
  std::int64_t changeCount() override;
  void clear() override;
  void setString(std::string_view text, bool transient) override;
  void write(const std::vector<PasteboardItem>& items) override;

  // While the agent serves the clipboard: starts a keeper that takes it over, and waits until it
  // has. True when it did; false when the agent serves nothing or no keeper could take it.
  bool keepAfterExit();

  // In the keeper: takes the clipboard with the item, but only while the clipboard offers
  // exactly the item's types (the agent's contents), so that a copy another client made since
  // stays. True when taken.
  bool takeOver(const PasteboardItem& item);
  // In the keeper: returns once another client has taken the clipboard or the compositor is gone.
  void waitWhileOwned();

  // For the protocol's listeners, on the connection's thread.
  void offered(zwlr_data_control_offer_v1* offer);
  void offerType(zwlr_data_control_offer_v1* offer, const char* type);
  void selected(zwlr_data_control_offer_v1* offer);
  void finished() { finished_ = true; }
  void send(zwlr_data_control_source_v1* source, const char* type, int fd);
  void cancelled(zwlr_data_control_source_v1* source);

 private:
  using Contents = std::shared_ptr<const PasteboardItem>;
  enum class OwnChange { Nothing, Set, Clear };

  WaylandClipboard(WaylandConnection& connection, zwlr_data_control_device_v1* device);
  // On the connection's thread: sets the selection to the contents (null: clears it) and waits
  // until the compositor has told every client.
  void select(Contents contents);
  std::vector<std::string> currentTypes() const;

  WaylandConnection& connection_;
  zwlr_data_control_device_v1* device_;
  // Offers the compositor announced, with their types, until the next selection replaces them.
  std::map<zwlr_data_control_offer_v1*, std::vector<std::string>> offers_;
  zwlr_data_control_offer_v1* selection_ = nullptr;
  std::uint64_t selectionSerial_ = 0;              // grows with every selection event
  zwlr_data_control_source_v1* source_ = nullptr;  // ours, while it is the selection
  Contents contents_;                              // what source_ serves
  OwnChange pending_ = OwnChange::Nothing;         // our request whose selection event is due
  std::atomic<std::int64_t> changes_{0};
  std::atomic<bool> finished_{false};
  std::atomic<bool> owned_{false};  // source_ is set; read by waitWhileOwned's thread
  KeeperLauncher keepers_;
};

}  // namespace deskhand::platform::linux_desktop
