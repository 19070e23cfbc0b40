// The pasteboard on Linux: the X11 CLIPBOARD selection. What the agent puts there is served to
// other applications by a thread of its own connection; what others own is read by asking
// the owner for each of its targets. An item's types are X target names ("UTF8_STRING",
// "text/html", ...); plain text is served under every plain-text target.
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/platform.h"

namespace deskhand::platform::linux_desktop {

class X11Clipboard : public Pasteboard {
 public:
  // Null when no display can be opened.
  static std::unique_ptr<X11Clipboard> open();
  ~X11Clipboard() override;
  X11Clipboard(const X11Clipboard&) = delete;
  X11Clipboard& operator=(const X11Clipboard&) = delete;

  std::vector<PasteboardItem> items() override;
  std::int64_t changeCount() override;
  void clear() override;
  void setString(std::string_view text, bool transient) override;
  void write(const std::vector<PasteboardItem>& items) override;

 private:
  X11Clipboard(::Display* display, Window window);
  void serve();
  void handle(XEvent& event);
  void answer(const XSelectionRequestEvent& request);
  // The owner's bytes for one target; absent when it gives none in time.
  std::optional<std::string> convert(Atom target);
  void own(std::vector<PasteboardItem> items);
  void wakeServer();
  Atom atom(const char* name);
  std::string atomName(Atom atom);

  ::Display* display_;
  Window window_;
  Atom clipboard_;
  Atom transfer_;  // the property of our window that owners write their answers to
  int xfixesEvent_ = -1;
  int wake_[2] = {-1, -1};
  std::atomic<bool> running_{true};
  std::thread server_;

  std::mutex mutex_;
  std::condition_variable answered_;
  std::optional<std::vector<PasteboardItem>> owned_;    // what we serve, while we own it
  std::map<Atom, std::optional<std::string>> answers_;  // conversions that came back
  std::int64_t changes_ = 0;
};

}  // namespace deskhand::platform::linux_desktop
