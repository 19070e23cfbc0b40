/*
 * Serves and reads the CLIPBOARD selection over an X connection of its own. The constructor starts
 * a thread that runs serve, which takes the events off the connection and passes them to handle:
 * requests are answered from owned_, owner changes are counted, and replies to our own conversions
 * are filed in answers_. A caller of items sends its requests through convert and sleeps on
 * answered_ until that thread files the reply. mutex_ guards owned_, answers_ and changes_, and is
 * released before Xlib is called.
 */
#include "platform/linux/x11_clipboard.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <set>

namespace deskhand::platform::linux_desktop {

namespace {

// This bounds one conversion, not a whole items() call: an owner that lists ten targets and then
// stops answering costs 5 seconds.
constexpr auto kConversionTimeout = std::chrono::milliseconds(500);
// The longest the server sleeps before it looks at Xlib's queue and running_ again, even if no
// wake byte arrives.
constexpr int kIdlePollMs = 50;
constexpr const char* kPlainText = "UTF8_STRING";
// Targets under which plain text is served when an item holds UTF8_STRING.
constexpr std::array<const char*, 5> kTextTargets{"UTF8_STRING", "STRING", "TEXT",
                                                  "text/plain;charset=utf-8", "text/plain"};
// Targets that describe the selection rather than hold its contents.
const std::set<std::string, std::less<>> kMetaTargets{
    "TARGETS", "MULTIPLE",         "TIMESTAMP",      "SAVE_TARGETS",
    "DELETE",  "INSERT_SELECTION", "INSERT_PROPERTY"};

}  // namespace

std::unique_ptr<X11Clipboard> X11Clipboard::open() {
  XInitThreads();  // this connection is shared with the thread that serves the selection
  ::Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  // The window is never mapped; it exists to own the selection and to receive replies.
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(display, window, PropertyChangeMask);
  return std::unique_ptr<X11Clipboard>(new X11Clipboard(display, window));
}

X11Clipboard::X11Clipboard(::Display* display, Window window)
    : display_(display),
      window_(window),
      clipboard_(XInternAtom(display, "CLIPBOARD", False)),
      transfer_(XInternAtom(display, "DESKHAND_CLIPBOARD", False)) {
  int errorBase = 0;
  if (XFixesQueryExtension(display_, &xfixesEvent_, &errorBase)) {
    // Every change of owner counts as a change of the pasteboard's contents.
    XFixesSelectSelectionInput(display_, window_, clipboard_, XFixesSetSelectionOwnerNotifyMask);
  } else {
    // With -1 handle ignores owner changes, so changeCount stays at 0.
    xfixesEvent_ = -1;
  }
  XFlush(display_);
  // Without a pipe wakeServer does nothing, and the server relies on its poll timeout.
  if (::pipe(wake_) != 0) wake_[0] = wake_[1] = -1;
  // The thread starts last because it reads the members set above.
  server_ = std::thread([this] { serve(); });
}

X11Clipboard::~X11Clipboard() {
  // The thread uses the pipe and the display until it is joined, so both are closed only after
  // that.
  running_ = false;
  wakeServer();
  server_.join();
  for (int fd : wake_) {
    if (fd >= 0) ::close(fd);
  }
  XDestroyWindow(display_, window_);
  XCloseDisplay(display_);
}

void X11Clipboard::wakeServer() {
  // Events that a round trip of this thread read off the connection wait in Xlib's queue,
  // where the server's poll cannot see them.
  if (wake_[1] >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &byte, 1);
  }
}

Atom X11Clipboard::atom(const char* name) { return XInternAtom(display_, name, False); }

std::string X11Clipboard::atomName(Atom atom) {
  char* name = XGetAtomName(display_, atom);
  std::string text = name != nullptr ? name : "";
  XFree(name);
  return text;
}

void X11Clipboard::serve() {
  pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
  while (running_) {
    // The queue is emptied before polling, because poll sees only bytes on the socket and not
    // events Xlib has already read.
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      handle(event);
    }
    // When the pipe is missing only the first entry is polled, and fds[1].revents keeps its
    // initial 0.
    if (::poll(fds, wake_[0] >= 0 ? 2 : 1, kIdlePollMs) > 0 && (fds[1].revents & POLLIN)) {
      char drain[64];
      [[maybe_unused]] const ssize_t n = ::read(wake_[0], drain, sizeof drain);
    }
  }
}

void X11Clipboard::handle(XEvent& event) {
  if (event.type == SelectionRequest) {
    answer(event.xselectionrequest);
  } else if (event.type == SelectionClear) {
    // The selection has left our window, so items() asks the new owner from now on.
    std::lock_guard lock(mutex_);
    owned_.reset();
  } else if (event.type == SelectionNotify) {
    const XSelectionEvent& notify = event.xselection;
    std::optional<std::string> bytes;
    // None means the owner refused. The absent bytes are still filed below, so convert returns at
    // once instead of waiting out its timeout.
    if (notify.property != None) {
      Atom type = None;
      int format = 0;
      unsigned long count = 0;
      unsigned long remaining = 0;
      unsigned char* data = nullptr;
      // The length counts 32-bit units, so 1 << 24 asks for up to 64 MiB. True deletes the
      // property once it is read to its end. The type INCR announces a transfer in pieces and is
      // taken as no answer.
      if (XGetWindowProperty(display_, window_, notify.property, 0, 1 << 24, True, AnyPropertyType,
                             &type, &format, &count, &remaining, &data) == Success &&
          data != nullptr && type != atom("INCR")) {
        // Xlib hands 32-bit items as longs.
        const std::size_t itemSize = format == 32 ? sizeof(long) : format / 8;
        // Where long has 8 bytes, three atoms arrive as count 3 in format 32 and are kept as 24
        // bytes, which items() divides by sizeof(Atom) to get 3 again.
        bytes = std::string(reinterpret_cast<const char*>(data), count * itemSize);
      }
      if (data != nullptr) XFree(data);
    }
    std::lock_guard lock(mutex_);
    answers_[notify.target] = std::move(bytes);
    answered_.notify_all();
  } else if (xfixesEvent_ >= 0 && event.type == xfixesEvent_ + XFixesSelectionNotify) {
    std::lock_guard lock(mutex_);
    ++changes_;
  }
}

// Sends a reply in every case, since the requestor is waiting for one; a property left at None
// tells it that the target is refused.
void X11Clipboard::answer(const XSelectionRequestEvent& request) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  reply.property = None;
  // Older clients may name no property; by convention the target's atom then serves as the
  // property.
  const Atom property = request.property != None ? request.property : request.target;
  std::optional<PasteboardItem> item;
  {
    std::lock_guard lock(mutex_);
    // The item is copied so that the lock is free again during the Xlib calls below.
    if (owned_ && !owned_->empty()) item = owned_->front();
  }
  if (item) {
    // The types of the first item are served; X has one item per selection.
    std::vector<Atom> targets{atom("TARGETS")};
    const std::string wanted = atomName(request.target);
    const PasteboardEntry* match = nullptr;
    const PasteboardEntry* text = nullptr;
    for (const PasteboardEntry& entry : *item) {
      // An entry without data is not advertised, as a request for it could not be met.
      if (!entry.data) continue;
      if (entry.type == kPlainText) {
        text = &entry;
        for (const char* t : kTextTargets) targets.push_back(atom(t));
      } else {
        targets.push_back(atom(entry.type.c_str()));
      }
      if (entry.type == wanted) match = &entry;
    }
    // An exact type wins over this fallback: a request for "text/plain" gets that entry if the
    // item has one, and otherwise the UTF8_STRING bytes.
    if (match == nullptr && text != nullptr &&
        std::find(kTextTargets.begin(), kTextTargets.end(), wanted) != kTextTargets.end()) {
      match = text;
    }
    if (request.target == atom("TARGETS")) {
      // Format 32 makes Xlib read an array of longs, which is the layout of Atom.
      XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(targets.data()),
                      static_cast<int>(targets.size()));
      reply.property = property;
    } else if (match != nullptr) {
      // Fallback text is labelled UTF8_STRING even when STRING or TEXT was asked for, so the
      // requestor learns the encoding of the bytes.
      const Atom type = match == text ? atom(kPlainText) : request.target;
      XChangeProperty(display_, request.requestor, property, type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(match->data->data()),
                      static_cast<int>(match->data->size()));
      reply.property = property;
    }
  }
  XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  XFlush(display_);
}

// Must not run on the server thread: only handle fills answers_, so the wait would end in a
// timeout.
std::optional<std::string> X11Clipboard::convert(Atom target) {
  {
    std::lock_guard lock(mutex_);
    // A reply that came after an earlier timeout may still be filed here and would end the new
    // wait with old bytes.
    answers_.erase(target);
  }
  XConvertSelection(display_, clipboard_, target, transfer_, window_, CurrentTime);
  XFlush(display_);
  std::unique_lock lock(mutex_);
  // The wait is for the key, not for bytes, so a refusal ends it too.
  if (!answered_.wait_for(lock, kConversionTimeout, [&] { return answers_.contains(target); })) {
    return std::nullopt;
  }
  std::optional<std::string> bytes = std::move(answers_[target]);
  answers_.erase(target);
  return bytes;
}

std::vector<PasteboardItem> X11Clipboard::items() {
  {
    std::lock_guard lock(mutex_);
    // While we own the selection the stored items are returned directly, without a round trip
    // through X.
    if (owned_) return *owned_;
  }
  const Window owner = XGetSelectionOwner(display_, clipboard_);
  // The round trip above may have moved events into Xlib's queue, where they would wait for the
  // poll timeout.
  wakeServer();
  if (owner == None) return {};
  std::optional<std::string> targets = convert(atom("TARGETS"));
  if (!targets) return {};
  const auto* atoms = reinterpret_cast<const Atom*>(targets->data());
  const std::size_t count = targets->size() / sizeof(Atom);
  PasteboardItem item;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = atomName(atoms[i]);
    if (name.empty() || kMetaTargets.contains(name)) continue;
    if (std::optional<std::string> bytes = convert(atoms[i])) {
      item.push_back({name, std::move(bytes)});
    }
  }
  // What another application owns comes back as one item, which has no entries if no target gave
  // bytes.
  return {item};
}

// Counts owner changes since the connection was opened. The server thread does the counting, so a
// write of our own shows only once its notification has been handled.
std::int64_t X11Clipboard::changeCount() {
  std::lock_guard lock(mutex_);
  return changes_;
}

void X11Clipboard::own(std::vector<PasteboardItem> items) {
  {
    std::lock_guard lock(mutex_);
    // Stored before the selection is claimed, so that a request arriving right after the claim
    // finds the contents.
    owned_ = std::move(items);
  }
  XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
  XFlush(display_);
}

void X11Clipboard::clear() {
  {
    std::lock_guard lock(mutex_);
    owned_.reset();
  }
  // With None as owner the selection is given up whoever holds it, not only when we do.
  XSetSelectionOwner(display_, clipboard_, None, CurrentTime);
  XFlush(display_);
}

void X11Clipboard::setString(std::string_view text, bool /*transient*/) {
  own({PasteboardItem{PasteboardEntry{kPlainText, std::string(text)}}});
}

void X11Clipboard::write(const std::vector<PasteboardItem>& items) {
  std::vector<PasteboardItem> kept;
  for (const PasteboardItem& item : items) {
    PasteboardItem entries;
    for (const PasteboardEntry& entry : item) {
      // Entries without data are dropped, but an item that loses all of them stays in its place in
      // the list.
      if (entry.data) entries.push_back(entry);
    }
    kept.push_back(std::move(entries));
  }
  // An empty list leaves the clipboard as it was; emptying it is left to clear().
  if (!kept.empty()) own(std::move(kept));
}

}  // namespace deskhand::platform::linux_desktop
