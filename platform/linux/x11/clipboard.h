// The pasteboard on Linux: the X11 CLIPBOARD selection. What the agent puts there is served to
// other applications by a thread of its own connection; what others own is read by asking
// the owner for each of its targets. An item's types are X target names ("UTF8_STRING",
// "text/html", ...); plain text is served under every plain-text target. Large contents travel
// in pieces (ICCCM INCR) both ways. What the agent writes back (the user's contents after a
// paste) is handed at once to what outlives the agent: the clipboard manager where one runs,
// else a keeper process. The keeper serves with this same class.
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/clipboard_keeper.h"
#include "platform/platform.h"

namespace deskhand::platform::linux_desktop {

class X11Clipboard : public Pasteboard {
 public:
  // Null when no display can be opened.
  static std::unique_ptr<X11Clipboard> open();
  ~X11Clipboard() override;
  X11Clipboard(const X11Clipboard&) = delete;
  X11Clipboard& operator=(const X11Clipboard&) = delete;

  bool available() override { return !gone_; }
  // X asks nobody: any client may read the selection.
  PasteAccess access() override { return PasteAccess::Allowed; }
  std::vector<PasteboardItem> items() override;
  // Counts the changes made by other clients only: the agent's own clear and set are not
  // changes of the user's clipboard.
  std::int64_t changeCount() override;
  void clear() override;
  void setString(std::string_view text, bool transient) override;
  // Also entrusts the contents to the clipboard manager or a keeper, so that they outlive the
  // agent.
  void write(const std::vector<PasteboardItem>& items) override;

  // X selections die with their owner: while the agent owns the clipboard, asks the clipboard
  // manager (if one runs) to take a copy of it, and serves the manager until it has. True when
  // the manager said it kept the contents (now or at an earlier call for the same contents).
  bool handOverToManager();

  // In the keeper: takes the clipboard with the item, but only from the window from (the
  // agent's), so that whatever another client copied since stays; the check and the taking are
  // one step, under a server grab. True when taken.
  bool takeOver(Window from, const PasteboardItem& item);
  // In the keeper: returns once another client has taken the clipboard or the display is gone.
  void waitWhileOwned();

 private:
  using Contents = std::shared_ptr<const std::vector<PasteboardItem>>;
  // A large answer sent in pieces, each after the requestor deleted the previous one.
  struct Outgoing {
    Window requestor = None;
    Atom property = None;
    Atom type = None;
    Contents contents;  // keeps data alive
    const std::string* data = nullptr;
    std::size_t offset = 0;
    std::chrono::steady_clock::time_point lastActive;
  };
  // A large answer arriving in pieces.
  struct Incoming {
    Atom target = None;
    std::string bytes;
  };

  X11Clipboard(::Display* display, Window window);
  void serve();
  void handle(XEvent& event);
  void answer(const XSelectionRequestEvent& request);
  void receive(const XSelectionEvent& notify);
  void receivePiece(const XPropertyEvent& event);
  void sendPiece(const XPropertyEvent& event);
  void lose(const XSelectionClearEvent& event);
  void count(const XEvent& event);
  void dropStalled();
  // The whole property of our window, deleted as it is read; absent when there is none.
  std::optional<std::string> takeProperty(Atom property, Atom* type);
  // The owner's bytes for one target of a selection; absent when it gives none in time.
  std::optional<std::string> convert(Atom selection, Atom target, Atom property,
                                     std::chrono::milliseconds idle);
  // Waits until the serving thread has handled every event the server sent before this call.
  void settle();
  // The X server's current time, learnt from an event: ICCCM forbids CurrentTime for
  // ownership, and only real times order ownership changes against SelectionClear.
  Time serverTime();
  void own(Contents contents);
  // Hands what the agent owns to whatever outlives the agent; takes it back when that failed
  // and nobody owns the clipboard.
  void entrust();
  void wakeServer();
  Atom atom(const char* name);
  std::string atomName(Atom atom);

  ::Display* display_;
  Window window_;
  Atom clipboard_;
  Atom transfer_;  // the property of our window that owners write their answers to
  Atom stamp_;     // the property of our window changed to learn the server's time
  Atom incr_;
  Atom targets_;
  Atom timestamp_;
  int xfixesEvent_ = -1;
  int wake_[2] = {-1, -1};
  std::atomic<bool> running_{true};
  std::atomic<bool> gone_{false};  // the connection broke: Xlib must not be called again
  std::thread server_;

  std::mutex mutex_;
  std::condition_variable answered_;
  Contents owned_;       // what we serve, while we own it
  Contents handedOver_;  // what the clipboard manager said it kept
  KeeperLauncher keepers_;
  Time ownedSince_ = 0;    // the time of our last ownership change (taking or clearing)
  std::set<Time> clears_;  // times of our own clears whose owner-change notice is still due
  std::map<Atom, std::optional<std::string>> answers_;  // conversions that came back
  std::optional<Incoming> incoming_;
  std::vector<Outgoing> outgoing_;
  std::optional<Time> stampedAt_;
  std::uint64_t progress_ = 0;  // pieces moved either way; a transfer that moves is not stalled
  std::uint64_t passesStarted_ = 0;
  std::uint64_t passesFinished_ = 0;
  std::int64_t changes_ = 0;
};

}  // namespace deskhand::platform::linux_desktop
