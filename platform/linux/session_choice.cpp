/*
 * Works out which display session is at hand and builds the backend parts that fit it. openSession
 * gathers clues from the environment, the Wayland connection and the session bus, chooseSession
 * turns them into one kind, and the opener for that kind fills in SessionParts. Parts an opener
 * leaves empty then get defaults that do nothing. Connections are opened before the parts that
 * hold pointers to them, and the callbacks point at objects SessionParts owns, so they may be
 * called only while those objects live.
 */
#include "platform/linux/session_choice.h"

#include <cstdlib>
#include <string_view>

#include "platform/linux/wayland/clipboard.h"
#include "platform/linux/wayland/fake_input.h"
#include "platform/linux/wayland/kwin_script.h"
#include "platform/linux/wayland/mutter_clipboard.h"
#include "platform/linux/wayland/mutter_input.h"
#include "platform/linux/wayland/mutter_windows.h"
#include "platform/linux/wayland/sway_ipc.h"
#include "platform/linux/wayland/virtual_input.h"
#include "platform/linux/x11/capture.h"
#include "platform/linux/x11/clipboard.h"
#include "platform/linux/x11/windows.h"
#include "platform/linux/x11/xtest_events.h"

namespace deskhand::platform::linux_desktop {

namespace {

bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Without a clipboard to paste through, the pasteboard reads as empty and keeps nothing.
class EmptyPasteboard : public Pasteboard {
 public:
  bool available() override { return false; }
  // Nothing is being withheld, so access is allowed; that there is no clipboard is told by
  // available().
  PasteAccess access() override { return PasteAccess::Allowed; }
  std::vector<PasteboardItem> items() override { return {}; }
  // The count never moves, so a caller comparing two readings sees no change, even after a write.
  std::int64_t changeCount() override { return 0; }
  void clear() override {}
  void setString(std::string_view, bool) override {}
  void write(const std::vector<PasteboardItem>&) override {}
};

// A session that takes no synthetic input, and why.
class NoEvents : public Events {
 public:
  explicit NoEvents(NoInput why) : why_(why) {}
  // One reason answers for keys and pointer alike, and each post below returns false whatever it
  // is given.
  std::optional<NoInput> noInput() override { return why_; }
  std::optional<NoInput> noPointer() override { return why_; }
  EventSource createSource() override { return EventSource(); }
  bool postMouse(const EventSource&, const MouseEvent&, std::optional<Pid>) override {
    return false;
  }
  bool postKey(const EventSource&, const KeyEvent&, std::optional<Pid>) override { return false; }
  bool postScroll(const EventSource&, const ScrollEvent&, std::optional<Pid>) override {
    return false;
  }
  bool postText(const EventSource&, std::string_view, std::optional<Pid>) override { return false; }

 private:
  NoInput why_;
};

// On Wayland, capture is what the compositor offers to every client, or nothing.
class WaylandScreen : public Screen {
 public:
  // The connection is borrowed and may be null, as when a Wayland session's compositor did not
  // answer.
  explicit WaylandScreen(WaylandConnection* connection) : connection_(connection) {}
  bool captureAllowed() override {
    // Asked afresh on each call, because the connection can go away while the agent runs; null is
    // tested first.
    return connection_ != nullptr && !connection_->gone() && connection_->offersScreencopy();
  }
  bool requestCapture() override { return captureAllowed(); }
  // Screencopy is not used yet: a capture fails, and says so, rather than show X's windows only.
  Rect mainDisplay() override { return {}; }
  std::optional<Capture> capture(const Rect&) override { return std::nullopt; }

 private:
  WaylandConnection* connection_;
};

// The session's input, and the Escape that closes a menu left open.
template <typename SessionEvents>
void useEvents(SessionParts& parts, std::unique_ptr<SessionEvents> events) {
  // The raw pointer is taken before the move, which leaves events null. The object itself stays
  // where it is on the heap, so the pointer also holds when SessionParts is moved.
  parts.pressEscape = [events = events.get()] { return events->pressEscape(); };
  parts.events = std::move(events);
}

// A clipboard that can serve, and what outlives the agent's end with its contents.
template <typename Clipboard>
void useClipboard(SessionParts& parts, std::unique_ptr<Clipboard> clipboard) {
  // Without a clipboard both pasteboard and atExit stay unset, and openSession fills them in.
  if (!clipboard) return;
  parts.atExit = [clipboard = clipboard.get()] { clipboard->keepAfterExit(); };
  parts.pasteboard = std::move(clipboard);
}

void openX11(SessionParts& parts) {
  parts.display = X11Display::open();
  // The display may be null here. The events, windows and screen are made all the same, with the
  // null pointer passed on to them.
  useEvents(parts, std::make_unique<XTestEvents>(parts.display.get(), NoInput::NoDisplay));
  parts.windows = std::make_unique<X11Windows>(parts.display.get());
  // X11Clipboard::open is not given the display, so the display is tested first: without one, no
  // clipboard is tried. The exit step differs from the one useClipboard sets, hence the separate
  // code.
  std::unique_ptr<X11Clipboard> clipboard = parts.display ? X11Clipboard::open() : nullptr;
  if (clipboard) {
    parts.atExit = [clipboard = clipboard.get()] { clipboard->handOverToManager(); };
    parts.pasteboard = std::move(clipboard);
  }
  parts.screen = std::make_unique<X11Screen>(parts.display.get());
}

void openWlroots(SessionParts& parts) {
  // The connection can be dereferenced because chooseSession picks this kind only when a
  // compositor answered.
  WaylandConnection& connection = *parts.wayland;
  if (const char* sway = std::getenv("SWAYSOCK"); sway != nullptr && *sway != '\0') {
    parts.windows = std::make_unique<SwayWindows>(sway);
  } else {
    parts.windows = std::make_unique<UnknownWindows>(true);
  }
  // The windows must be set by now, since the events are given a reference to them.
  useEvents(parts, std::make_unique<WaylandEvents>(connection, *parts.windows));
  useClipboard(parts, WaylandClipboard::open(connection));
  parts.screen = std::make_unique<WaylandScreen>(&connection);
}

void openMutter(SessionParts& parts, AtspiSession& accessibility) {
  parts.windows = std::make_unique<MutterWindows>(accessibility);
  parts.screen = std::make_unique<WaylandScreen>(parts.wayland.get());
  parts.mutter = MutterSession::open();
  if (!parts.mutter) {
    // Without a remote-desktop session there is no way to send input or reach the clipboard, but
    // the windows and screen made above still serve. The early return leaves the pasteboard and
    // callbacks to openSession's defaults.
    parts.events = std::make_unique<NoEvents>(NoInput::UnsupportedWayland);
    return;
  }
  useEvents(parts, std::make_unique<MutterEvents>(*parts.mutter));
  useClipboard(parts, MutterClipboard::open(*parts.mutter));
}

// KWin: its windows through a script when KWin answers on the session bus; its fake input, which
// answers why not where KWin withholds it.
void openKwin(SessionParts& parts, std::unique_ptr<KwinWindows> windows) {
  WaylandConnection& connection = *parts.wayland;
  if (windows) {
    // The callback needs the concrete KwinWindows pointer, so it is captured before the move into
    // parts.windows empties the owner.
    parts.beginRequest = [windows = windows.get()] { windows->beginRequest(); };
    parts.windows = std::move(windows);
  } else {
    parts.windows = std::make_unique<UnknownWindows>(true);
  }
  useEvents(parts, std::make_unique<KwinEvents>(connection, *parts.windows));
  useClipboard(parts, WaylandClipboard::open(connection));
  parts.screen = std::make_unique<WaylandScreen>(&connection);
}

// XDG_CURRENT_DESKTOP is a list separated by colons, and whole names are compared. For
// "ubuntu:KDE" the first name fails, 7 characters are removed, and "KDE" then matches; "KDE2"
// would not.
bool namesKde(const char* desktops) {
  if (desktops == nullptr) return false;
  std::string_view rest(desktops);
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    if (rest.substr(0, colon) == "KDE") return true;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return false;
}

}  // namespace

// The order of the tests settles overlapping clues. A compositor that answers outweighs DISPLAY,
// and wlroots input outweighs any sign of KWin, which in turn outweighs Mutter. If none answers,
// DISPLAY means X11 only when the session type is not "wayland": with both display variables set
// and another type, the result is X11.
SessionKind chooseSession(const SessionClues& clues) {
  if (clues.compositorAnswers) {
    if (clues.wlrootsInput) return SessionKind::Wlroots;
    if (clues.kwinFakeInput || clues.kdeDesktop || clues.kwinOnBus) return SessionKind::Kwin;
    return clues.mutterRemoteDesktop ? SessionKind::Mutter : SessionKind::OtherWayland;
  }
  // A Wayland session whose compositor does not answer: its DISPLAY can only be XWayland's,
  // whose events reach none of the native windows.
  if (clues.waylandSessionType || (clues.waylandDisplay && !clues.x11Display)) {
    return SessionKind::OtherWayland;
  }
  return clues.x11Display ? SessionKind::X11 : SessionKind::NoDisplay;
}

SessionParts openSession(AtspiSession& accessibility) {
  SessionParts parts;
  SessionClues clues;
  clues.waylandDisplay = isSet("WAYLAND_DISPLAY");
  clues.x11Display = isSet("DISPLAY");
  const char* type = std::getenv("XDG_SESSION_TYPE");
  clues.waylandSessionType = type != nullptr && std::string_view(type) == "wayland";
  if (clues.waylandDisplay) parts.wayland = WaylandConnection::open();
  clues.compositorAnswers = parts.wayland != nullptr;
  // Both managers are needed; a compositor offering just one is not treated as wlroots.
  clues.wlrootsInput = parts.wayland && parts.wayland->pointerManager() != nullptr &&
                       parts.wayland->keyboardManager() != nullptr;
  std::unique_ptr<KwinWindows> kwin;
  // With wlroots input the kind is already settled, so KWin is not asked at all.
  if (parts.wayland && !clues.wlrootsInput) {
    clues.kwinFakeInput = parts.wayland->fakeInput() != nullptr;
    clues.kdeDesktop = namesKde(std::getenv("XDG_CURRENT_DESKTOP"));
    // Windows opened here are sure to be used: they set kwinOnBus, and with wlroots input ruled
    // out chooseSession then picks Kwin. They are kept so that openKwin need not open them again.
    kwin = KwinWindows::open();
    clues.kwinOnBus = kwin != nullptr;
  }
  // A Mutter on the session bus drives its own display, which may not be the one at hand.
  clues.mutterRemoteDesktop = parts.wayland && !clues.wlrootsInput &&
                              parts.wayland->offersGtkShell() && MutterSession::offered();
  parts.kind = chooseSession(clues);
  switch (parts.kind) {
    case SessionKind::X11:
      openX11(parts);
      break;
    case SessionKind::Wlroots:
      openWlroots(parts);
      break;
    case SessionKind::Kwin:
      // kwin may be null, when only the fake input or the desktop's name pointed to KWin.
      openKwin(parts, std::move(kwin));
      break;
    case SessionKind::Mutter:
      openMutter(parts, accessibility);
      break;
    case SessionKind::OtherWayland:
      parts.windows = std::make_unique<UnknownWindows>(true);
      parts.events = std::make_unique<NoEvents>(NoInput::UnsupportedWayland);
      // The connection is null when this kind was chosen because no compositor answered;
      // WaylandScreen then reports capture as not allowed.
      parts.screen = std::make_unique<WaylandScreen>(parts.wayland.get());
      break;
    case SessionKind::NoDisplay:
      parts.windows = std::make_unique<UnknownWindows>(false);
      parts.events = std::make_unique<NoEvents>(NoInput::NoDisplay);
      parts.screen = std::make_unique<X11Screen>(nullptr);
      break;
  }
  // These defaults must come after the switch, to fill only what the opener left unset. The
  // backend calls the functions without testing them, and calling an empty std::function throws.
  if (!parts.pasteboard) parts.pasteboard = std::make_unique<EmptyPasteboard>();
  if (!parts.pressEscape) parts.pressEscape = [] { return false; };
  if (!parts.atExit) parts.atExit = [] {};
  if (!parts.beginRequest) parts.beginRequest = [] {};
  return parts;
}

}  // namespace deskhand::platform::linux_desktop
