#include "platform/linux/x11/clipboard.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "platform/linux/x11/display.h"

namespace deskhand::platform::linux_desktop {

namespace {

using std::chrono::milliseconds;

// How long a conversion may go without any piece arriving before it counts as failed: a target
// given up is a target lost when the clipboard is put back, so a busy owner gets some time.
constexpr milliseconds kConversionIdle{1000};
// The clipboard manager asks for every target before it answers, each perhaps in pieces.
constexpr milliseconds kHandOverIdle{2000};
// An outgoing transfer whose requestor stopped taking pieces is given up after this.
constexpr milliseconds kTransferIdle{5000};
constexpr int kIdlePollMs = 50;
// Answers above this size go in pieces of this size, as GTK sends them: not every server takes
// big requests, and not every requestor copes with one huge property.
constexpr std::size_t kPieceSize = 256 * 1024;
// The longest property read in one call, in 32-bit units (Xlib's own unit).
constexpr long kWholeProperty = 1L << 28;
constexpr const char* kPlainText = "UTF8_STRING";
// Targets under which plain text is served when an item holds UTF8_STRING.
constexpr std::array<const char*, 5> kTextTargets{"UTF8_STRING", "STRING", "TEXT",
                                                  "text/plain;charset=utf-8", "text/plain"};
// Targets that describe the selection rather than hold its contents.
const std::set<std::string, std::less<>> kMetaTargets{
    "TARGETS", "MULTIPLE",         "TIMESTAMP",      "SAVE_TARGETS",
    "DELETE",  "INSERT_SELECTION", "INSERT_PROPERTY"};

// X times are 32-bit milliseconds that wrap; a is earlier than b when b is less than half the
// range ahead.
bool earlier(Time a, Time b) { return a != b && static_cast<std::uint32_t>(b - a) < 0x80000000u; }

}  // namespace

std::unique_ptr<X11Clipboard> X11Clipboard::open() {
  XInitThreads();  // this connection is shared with the thread that serves the selection
  ::Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(display, window, PropertyChangeMask);
  return std::unique_ptr<X11Clipboard>(new X11Clipboard(display, window));
}

X11Clipboard::X11Clipboard(::Display* display, Window window)
    : display_(display),
      window_(window),
      clipboard_(atom("CLIPBOARD")),
      transfer_(atom("DESKHAND_CLIPBOARD")),
      stamp_(atom("DESKHAND_TIMESTAMP")),
      incr_(atom("INCR")),
      targets_(atom("TARGETS")),
      timestamp_(atom("TIMESTAMP")) {
  surviveDisplayLoss(display_, &gone_);
  int errorBase = 0;
  if (XFixesQueryExtension(display_, &xfixesEvent_, &errorBase)) {
    XFixesSelectSelectionInput(display_, window_, clipboard_, XFixesSetSelectionOwnerNotifyMask);
  } else {
    xfixesEvent_ = -1;
  }
  XFlush(display_);
  // Keepers the agent starts must not hold the pipe.
  if (::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
  server_ = std::thread([this] { serve(); });
}

X11Clipboard::~X11Clipboard() {
  running_ = false;
  wakeServer();
  server_.join();
  for (int fd : wake_) {
    if (fd >= 0) ::close(fd);
  }
  if (gone_) return;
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

Atom X11Clipboard::atom(const char* name) {
  return gone_ ? None : XInternAtom(display_, name, False);
}

std::string X11Clipboard::atomName(Atom atom) {
  char* name = gone_ ? nullptr : XGetAtomName(display_, atom);
  std::string text = name != nullptr ? name : "";
  if (name != nullptr) XFree(name);
  return text;
}

void X11Clipboard::serve() {
  pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
  while (running_ && !gone_) {
    std::uint64_t pass = 0;
    {
      std::lock_guard lock(mutex_);
      pass = ++passesStarted_;
    }
    while (!gone_ && XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      handle(event);
    }
    dropStalled();
    {
      std::lock_guard lock(mutex_);
      passesFinished_ = pass;
    }
    answered_.notify_all();
    if (gone_) break;
    if (::poll(fds, wake_[0] >= 0 ? 2 : 1, kIdlePollMs) > 0 && (fds[1].revents & POLLIN)) {
      char drain[64];
      [[maybe_unused]] const ssize_t n = ::read(wake_[0], drain, sizeof drain);
    }
  }
  answered_.notify_all();  // nobody waits for a server that is gone
}

void X11Clipboard::handle(XEvent& event) {
  if (gone_) return;
  switch (event.type) {
    case SelectionRequest:
      answer(event.xselectionrequest);
      break;
    case SelectionClear:
      lose(event.xselectionclear);
      break;
    case SelectionNotify:
      receive(event.xselection);
      break;
    case PropertyNotify:
      if (event.xproperty.window == window_) {
        receivePiece(event.xproperty);
      } else {
        sendPiece(event.xproperty);
      }
      break;
    default:
      if (xfixesEvent_ >= 0 && event.type == xfixesEvent_ + XFixesSelectionNotify) count(event);
  }
}

void X11Clipboard::count(const XEvent& event) {
  const auto& notice = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
  if (notice.selection != clipboard_ || notice.owner == window_) return;
  std::lock_guard lock(mutex_);
  // Our own clears are told apart by the time we gave them.
  if (notice.owner == None && clears_.erase(notice.selection_timestamp) > 0) return;
  ++changes_;
}

void X11Clipboard::lose(const XSelectionClearEvent& event) {
  if (event.selection != clipboard_) return;
  Time since = 0;
  {
    std::lock_guard lock(mutex_);
    since = ownedSince_;
  }
  // Our own clear makes the server send us a SelectionClear that may arrive after we took the
  // clipboard again: it is older than that ownership. One of the same millisecond is asked of
  // the server.
  if (earlier(event.time, since)) return;
  if (event.time == since && XGetSelectionOwner(display_, clipboard_) == window_) return;
  std::lock_guard lock(mutex_);
  if (ownedSince_ == since) owned_.reset();
}

std::optional<std::string> X11Clipboard::takeProperty(Atom property, Atom* type) {
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  *type = None;
  if (gone_ ||
      XGetWindowProperty(display_, window_, property, 0, kWholeProperty, True, AnyPropertyType,
                         type, &format, &count, &remaining, &data) != Success) {
    return std::nullopt;
  }
  std::optional<std::string> bytes;
  if (*type != None) {
    // Xlib hands 32-bit items as longs.
    const std::size_t itemSize = format == 32 ? sizeof(long) : format / 8;
    bytes = std::string(reinterpret_cast<const char*>(data), count * itemSize);
  }
  if (data != nullptr) XFree(data);
  return bytes;
}

void X11Clipboard::receive(const XSelectionEvent& notify) {
  if (notify.requestor != window_) return;
  std::optional<std::string> bytes;
  Atom type = None;
  if (notify.property != None) bytes = takeProperty(notify.property, &type);
  std::lock_guard lock(mutex_);
  if (bytes && type == incr_) {
    // Deleting the INCR property (done by the read) asks the owner for the first piece.
    incoming_ = Incoming{notify.target, {}};
    ++progress_;
  } else {
    answers_[notify.target] = std::move(bytes);
  }
  answered_.notify_all();
}

void X11Clipboard::receivePiece(const XPropertyEvent& event) {
  if (event.atom == stamp_) {
    std::lock_guard lock(mutex_);
    stampedAt_ = event.time;
    answered_.notify_all();
    return;
  }
  if (event.atom != transfer_ || event.state != PropertyNewValue) return;
  {
    std::lock_guard lock(mutex_);
    if (!incoming_) return;
  }
  Atom type = None;
  std::optional<std::string> piece = takeProperty(transfer_, &type);
  std::lock_guard lock(mutex_);
  if (!incoming_) return;
  ++progress_;
  if (!piece) {
    answers_[incoming_->target] = std::nullopt;
    incoming_.reset();
  } else if (piece->empty()) {
    answers_[incoming_->target] = std::move(incoming_->bytes);
    incoming_.reset();
  } else {
    incoming_->bytes += *piece;
    return;
  }
  answered_.notify_all();
}

void X11Clipboard::answer(const XSelectionRequestEvent& request) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  reply.property = None;
  const Atom property = request.property != None ? request.property : request.target;
  Contents contents;
  Time since = 0;
  {
    std::lock_guard lock(mutex_);
    contents = owned_;
    since = ownedSince_;
    ++progress_;
  }
  if (contents && !contents->empty() && request.selection == clipboard_) {
    // The types of the first item are served; X has one item per selection.
    const PasteboardItem& item = contents->front();
    std::vector<Atom> targets{targets_, timestamp_};
    const std::string wanted = atomName(request.target);
    const PasteboardEntry* match = nullptr;
    const PasteboardEntry* text = nullptr;
    for (const PasteboardEntry& entry : item) {
      if (!entry.data) continue;
      if (entry.type == kPlainText) {
        text = &entry;
        for (const char* t : kTextTargets) targets.push_back(atom(t));
      } else {
        targets.push_back(atom(entry.type.c_str()));
      }
      if (entry.type == wanted) match = &entry;
    }
    if (match == nullptr && text != nullptr &&
        std::find(kTextTargets.begin(), kTextTargets.end(), wanted) != kTextTargets.end()) {
      match = text;
    }
    if (gone_) return;
    if (request.target == targets_) {
      XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(targets.data()),
                      static_cast<int>(targets.size()));
      reply.property = property;
    } else if (request.target == timestamp_) {
      const long time = static_cast<long>(since);
      XChangeProperty(display_, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&time), 1);
      reply.property = property;
    } else if (match != nullptr) {
      const Atom type = match == text ? atom(kPlainText) : request.target;
      const std::string& data = *match->data;
      if (data.size() > kPieceSize) {
        // The requestor deletes this INCR property to ask for the first piece.
        XSelectInput(display_, request.requestor, PropertyChangeMask);
        const long size = static_cast<long>(data.size());
        XChangeProperty(display_, request.requestor, property, incr_, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        std::lock_guard lock(mutex_);
        outgoing_.push_back({request.requestor, property, type, contents, &data, 0,
                             std::chrono::steady_clock::now()});
      } else {
        XChangeProperty(display_, request.requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<int>(data.size()));
      }
      reply.property = property;
    }
  }
  if (gone_) return;
  XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  XFlush(display_);
}

void X11Clipboard::sendPiece(const XPropertyEvent& event) {
  if (event.state != PropertyDelete) return;
  std::unique_lock lock(mutex_);
  auto transfer = std::find_if(outgoing_.begin(), outgoing_.end(), [&](const Outgoing& o) {
    return o.requestor == event.window && o.property == event.atom;
  });
  if (transfer == outgoing_.end()) return;
  Outgoing& o = *transfer;
  ++progress_;
  o.lastActive = std::chrono::steady_clock::now();
  // The last piece is an empty one, which tells the requestor that all has come.
  const std::size_t size = std::min(kPieceSize, o.data->size() - o.offset);
  XChangeProperty(display_, o.requestor, o.property, o.type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(o.data->data() + o.offset),
                  static_cast<int>(size));
  o.offset += size;
  if (size == 0) {
    const Window requestor = o.requestor;
    outgoing_.erase(transfer);
    const bool more = std::any_of(outgoing_.begin(), outgoing_.end(), [&](const Outgoing& other) {
      return other.requestor == requestor;
    });
    if (!more) XSelectInput(display_, requestor, NoEventMask);
  }
  lock.unlock();
  answered_.notify_all();
  if (!gone_) XFlush(display_);
}

void X11Clipboard::dropStalled() {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  std::erase_if(outgoing_, [&](const Outgoing& o) { return now - o.lastActive > kTransferIdle; });
}

void X11Clipboard::settle() {
  if (gone_) return;
  // Everything the server sent before now lands in Xlib's queue...
  XSync(display_, False);
  std::unique_lock lock(mutex_);
  const std::uint64_t pass = passesStarted_ + 1;
  lock.unlock();
  wakeServer();
  lock.lock();
  // ...and a pass of the serving thread that starts after this point handles all of it.
  answered_.wait_for(lock, kConversionIdle, [&] { return passesFinished_ >= pass || gone_; });
}

Time X11Clipboard::serverTime() {
  {
    std::lock_guard lock(mutex_);
    stampedAt_.reset();
  }
  if (gone_) return CurrentTime;
  // Appending nothing changes no data but still makes the server report the change, with
  // its time.
  const unsigned char nothing = 0;
  XChangeProperty(display_, window_, stamp_, XA_STRING, 8, PropModeAppend, &nothing, 0);
  XFlush(display_);
  std::unique_lock lock(mutex_);
  answered_.wait_for(lock, kConversionIdle, [&] { return stampedAt_.has_value() || gone_; });
  return stampedAt_.value_or(CurrentTime);
}

std::optional<std::string> X11Clipboard::convert(Atom selection, Atom target, Atom property,
                                                 milliseconds idle) {
  const Time time = serverTime();
  {
    std::lock_guard lock(mutex_);
    answers_.erase(target);
    incoming_.reset();
  }
  if (gone_) return std::nullopt;
  XConvertSelection(display_, selection, target, property, window_, time);
  XFlush(display_);
  std::unique_lock lock(mutex_);
  for (;;) {
    const std::uint64_t seen = progress_;
    answered_.wait_for(lock, idle,
                       [&] { return answers_.contains(target) || progress_ != seen || gone_; });
    if (gone_) return std::nullopt;
    if (answers_.contains(target)) break;
    if (progress_ == seen) {
      incoming_.reset();
      return std::nullopt;
    }
  }
  std::optional<std::string> bytes = std::move(answers_[target]);
  answers_.erase(target);
  return bytes;
}

std::vector<PasteboardItem> X11Clipboard::items() {
  settle();
  {
    std::lock_guard lock(mutex_);
    if (owned_) return *owned_;
  }
  if (gone_ || XGetSelectionOwner(display_, clipboard_) == None) return {};
  std::optional<std::string> targets = convert(clipboard_, targets_, transfer_, kConversionIdle);
  if (!targets) return {};
  const auto* atoms = reinterpret_cast<const Atom*>(targets->data());
  const std::size_t count = targets->size() / sizeof(Atom);
  PasteboardItem item;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = atomName(atoms[i]);
    if (name.empty() || kMetaTargets.contains(name)) continue;
    if (std::optional<std::string> bytes =
            convert(clipboard_, atoms[i], transfer_, kConversionIdle)) {
      item.push_back({name, std::move(bytes)});
    }
  }
  return {item};
}

std::int64_t X11Clipboard::changeCount() {
  settle();
  std::lock_guard lock(mutex_);
  return changes_;
}

void X11Clipboard::own(Contents contents) {
  const Time time = serverTime();
  {
    std::lock_guard lock(mutex_);
    owned_ = std::move(contents);
    ownedSince_ = time;
  }
  if (gone_) return;
  XSetSelectionOwner(display_, clipboard_, window_, time);
  // The server refuses an ownership older than the current one.
  if (XGetSelectionOwner(display_, clipboard_) == window_) return;
  std::lock_guard lock(mutex_);
  if (ownedSince_ == time) owned_.reset();
}

void X11Clipboard::clear() {
  const Time time = serverTime();
  {
    std::lock_guard lock(mutex_);
    owned_.reset();
    ownedSince_ = time;
    clears_.insert(time);
  }
  if (gone_) return;
  XSetSelectionOwner(display_, clipboard_, None, time);
  XFlush(display_);
}

void X11Clipboard::setString(std::string_view text, bool /*transient*/) {
  own(std::make_shared<const std::vector<PasteboardItem>>(
      std::vector<PasteboardItem>{PasteboardItem{PasteboardEntry{kPlainText, std::string(text)}}}));
}

void X11Clipboard::write(const std::vector<PasteboardItem>& items) {
  std::vector<PasteboardItem> kept;
  for (const PasteboardItem& item : items) {
    PasteboardItem entries;
    for (const PasteboardEntry& entry : item) {
      if (entry.data) entries.push_back(entry);
    }
    kept.push_back(std::move(entries));
  }
  if (kept.empty()) return;
  own(std::make_shared<const std::vector<PasteboardItem>>(std::move(kept)));
  entrust();
}

void X11Clipboard::entrust() {
  Contents contents;
  {
    std::lock_guard lock(mutex_);
    contents = owned_;
  }
  if (!contents || contents->empty() || gone_) return;
  // The manager takes the clipboard over by itself once its owner is gone, however it went.
  if (XGetSelectionOwner(display_, atom("CLIPBOARD_MANAGER")) != None) {
    handOverToManager();
    return;
  }
  if (keepers_.entrust(std::to_string(window_), contents->front())) return;
  // A keeper that failed after taking the clipboard left it to nobody.
  settle();
  bool lost = false;
  {
    std::lock_guard lock(mutex_);
    lost = owned_ != contents;
  }
  if (lost && !gone_ && XGetSelectionOwner(display_, clipboard_) == None) own(contents);
}

bool X11Clipboard::takeOver(Window from, const PasteboardItem& item) {
  const Time time = serverTime();
  if (gone_) return false;
  auto contents =
      std::make_shared<const std::vector<PasteboardItem>>(std::vector<PasteboardItem>{item});
  // Between the check and the taking no other client may copy: it would lose its copy.
  XGrabServer(display_);
  const bool fromOwns = XGetSelectionOwner(display_, clipboard_) == from;
  if (fromOwns) {
    {
      std::lock_guard lock(mutex_);
      owned_ = std::move(contents);
      ownedSince_ = time;
    }
    XSetSelectionOwner(display_, clipboard_, window_, time);
  }
  XUngrabServer(display_);
  XFlush(display_);
  if (!fromOwns || gone_) return false;
  if (XGetSelectionOwner(display_, clipboard_) == window_) return true;
  std::lock_guard lock(mutex_);
  if (ownedSince_ == time) owned_.reset();
  return false;
}

void X11Clipboard::waitWhileOwned() {
  std::unique_lock lock(mutex_);
  // The serving thread wakes waiters after every pass, a loss of the clipboard included.
  answered_.wait(lock, [this] { return !owned_ || gone_; });
}

bool X11Clipboard::handOverToManager() {
  settle();
  Contents contents;
  bool keptBefore = false;
  {
    std::lock_guard lock(mutex_);
    contents = owned_;
    keptBefore = contents && handedOver_ == contents;
  }
  if (!contents || contents->empty() || gone_) return false;
  if (keptBefore) return true;
  const Atom manager = atom("CLIPBOARD_MANAGER");
  if (XGetSelectionOwner(display_, manager) == None) return false;
  // The targets to keep, left on our window for the manager to read.
  std::vector<Atom> targets;
  for (const PasteboardEntry& entry : contents->front()) {
    if (entry.data) targets.push_back(atom(entry.type.c_str()));
  }
  if (targets.empty() || gone_) return false;
  const Atom list = atom("DESKHAND_SAVE_TARGETS");
  XChangeProperty(display_, window_, list, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(targets.data()),
                  static_cast<int>(targets.size()));
  if (!convert(manager, atom("SAVE_TARGETS"), list, kHandOverIdle)) return false;
  std::lock_guard lock(mutex_);
  handedOver_ = contents;
  return true;
}

}  // namespace deskhand::platform::linux_desktop
