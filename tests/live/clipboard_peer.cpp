// Another X client on the clipboard, for the live tests: it offers several targets at once
// (which xclip cannot), copies while the agent pastes, or plays the clipboard manager.
//   clipboard_peer offer TARGET=FILE...               own CLIPBOARD, serve until it is lost
//   clipboard_peer copy-during-paste TARGET=FILE...   the same, once another client took it
//   clipboard_peer manager                            keep CLIPBOARD for owners that leave
// Prints "ready" once it is in place; the manager prints "saved N" when an owner handed over
// N targets and "serving" once it owns what they held.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

::Display* display = nullptr;
// None until main creates it. It owns the selections taken here, receives their events, and holds
// the properties used by serverTime and fetch.
Window window = None;
// Contents by target atom, filled from the command line in main or from the previous owner in
// manage, and read by answer. A target given twice keeps the later bytes.
std::map<Atom, std::string> offered;

Atom atom(const char* name) { return XInternAtom(display, name, False); }

// Flushed line by line because stdout is fully buffered when it is a pipe, and a reader waiting
// for "ready" would otherwise see nothing.
void say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

// Appending zero bytes leaves the property as it is but still causes a PropertyNotify, which
// carries the server's clock. This relies on main having selected PropertyChangeMask on the
// window; without it the loop would never end.
Time serverTime() {
  const Atom stamp = atom("PEER_STAMP");
  const unsigned char nothing = 0;
  XChangeProperty(display, window, stamp, XA_STRING, 8, PropModeAppend, &nothing, 0);
  XEvent event;
  // Takes only PropertyNotify events out of the queue, so selection requests that arrive meanwhile
  // stay there for the caller's loop.
  while (!XCheckTypedWindowEvent(display, window, PropertyNotify, &event) ||
         event.xproperty.atom != stamp) {
    XFlush(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return event.xproperty.time;
}

// Writes the data onto the requestor's window first and notifies it afterwards, since the
// requestor reads the property as soon as the event arrives. A target that is not offered leaves
// the reply's property None, which means refusal.
void answer(const XSelectionRequestEvent& request) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  reply.property = None;
  // Older clients may send no property; the convention is then to use the target's name as the
  // property.
  const Atom property = request.property != None ? request.property : request.target;
  if (request.target == atom("TARGETS")) {
    // The list names TARGETS itself too, so three offered targets give four atoms.
    std::vector<Atom> targets{atom("TARGETS")};
    for (const auto& [target, bytes] : offered) targets.push_back(target);
    // Xlib takes format 32 data as an array of longs, which is what Atom is, even where a long has
    // 64 bits.
    XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(targets.data()),
                    static_cast<int>(targets.size()));
    reply.property = property;
  } else if (auto found = offered.find(request.target); found != offered.end()) {
    // The contents go out in one piece, so they have to fit into a single X request.
    XChangeProperty(display, request.requestor, property, request.target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(found->second.data()),
                    static_cast<int>(found->second.size()));
    reply.property = property;
  }
  XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  XFlush(display);
}

// Serves CLIPBOARD until another client takes it.
int serveClipboard() {
  XSetSelectionOwner(display, atom("CLIPBOARD"), window, serverTime());
  // XSetSelectionOwner reports no failure, so only asking for the owner shows whether the claim
  // took effect.
  if (XGetSelectionOwner(display, atom("CLIPBOARD")) != window) return 1;
  say("ready");
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == SelectionRequest) answer(event.xselectionrequest);
    if (event.type == SelectionClear) return 0;
  }
}

// Waits until a client other than the first owner after this start takes CLIPBOARD, then
// copies a little later, while that client's paste is still under way.
int copyDuringPaste() {
  int eventBase = 0;
  int errorBase = 0;
  if (!XFixesQueryExtension(display, &eventBase, &errorBase)) return 1;
  XFixesSelectSelectionInput(display, window, atom("CLIPBOARD"), XFixesSetSelectionOwnerNotifyMask);
  say("ready");
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    // Extension event numbers are assigned by the server, hence the offset from eventBase.
    if (event.type != eventBase + XFixesSelectionNotify) continue;
    if (reinterpret_cast<XFixesSelectionNotifyEvent&>(event).owner != None) break;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return serveClipboard();
}

// One target of CLIPBOARD; small contents only (no INCR).
bool fetch(Atom target, std::string& bytes) {
  const Atom property = atom("PEER_FETCH");
  XConvertSelection(display, atom("CLIPBOARD"), target, property, window, CurrentTime);
  XEvent event;
  do {
    XNextEvent(display, &event);
    // Requests to this window are answered while waiting, so that another client is not left
    // hanging until the conversion ends.
    if (event.type == SelectionRequest) answer(event.xselectionrequest);
  } while (event.type != SelectionNotify);
  if (event.xselection.property == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so 1 << 24 allows 64 MiB. True deletes the property once it is
  // read to the end, leaving it clear for the next fetch.
  XGetWindowProperty(display, window, property, 0, 1 << 24, True, AnyPropertyType, &type, &format,
                     &count, &remaining, &data);
  // Only byte data is kept. An atom list such as TARGETS has format 32 and is turned down; an
  // empty property of format 8 counts as success with no bytes.
  const bool whole = type != atom("INCR") && data != nullptr && format == 8;
  if (whole) bytes.assign(reinterpret_cast<const char*>(data), count);
  if (data != nullptr) XFree(data);
  return whole;
}

// Performs one hand-over: waits for SAVE_TARGETS, copies the contents while their owner still
// runs, replies, and takes CLIPBOARD once it has no owner. After that it serves until the process
// is ended.
int manage() {
  const Atom manager = atom("CLIPBOARD_MANAGER");
  XSetSelectionOwner(display, manager, window, serverTime());
  if (XGetSelectionOwner(display, manager) != window) return 1;
  say("ready");
  XEvent event;
  for (;;) {
    XNextEvent(display, &event);
    if (event.type == SelectionRequest && event.xselectionrequest.selection == manager &&
        event.xselectionrequest.target == atom("SAVE_TARGETS")) {
      break;
    }
  }
  const XSelectionRequestEvent request = event.xselectionrequest;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  // The requestor lists the targets to save in this property. If there is none, the list stays
  // empty and "saved 0" follows.
  XGetWindowProperty(display, request.requestor, request.property, 0, 1 << 16, False, XA_ATOM,
                     &type, &format, &count, &remaining, &data);
  std::vector<Atom> targets;
  if (data != nullptr) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    targets.assign(atoms, atoms + count);
    XFree(data);
  }
  for (Atom target : targets) {
    std::string bytes;
    // Refused or unsuitable targets are left out, so the number in "saved N" can be smaller than
    // the number requested.
    if (fetch(target, bytes)) offered[target] = bytes;
  }
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.requestor = request.requestor;
  reply.selection = manager;
  reply.target = request.target;
  reply.time = request.time;
  reply.property = request.property;
  // Sent only after every fetch, because the owner may exit once it has this reply and its
  // contents would go with it.
  XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  XFlush(display);
  say(("saved " + std::to_string(offered.size())).c_str());
  // The server resets the owner to None when the owning client goes away.
  while (XGetSelectionOwner(display, atom("CLIPBOARD")) != None) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  XSetSelectionOwner(display, atom("CLIPBOARD"), window, serverTime());
  say("serving");
  for (;;) {
    XNextEvent(display, &event);
    if (event.type == SelectionRequest) answer(event.xselectionrequest);
  }
}

}  // namespace

// Exit status 2 means bad arguments or no display, 1 that a selection or XFixes was not available,
// and 0 that CLIPBOARD was served and then lost.
int main(int argc, char** argv) {
  display = XOpenDisplay(nullptr);
  if (display == nullptr || argc < 2) return 2;
  window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(display, window, PropertyChangeMask);
  for (int i = 2; i < argc; ++i) {
    // Splits at the first equals sign, so text/html=/tmp/a=b offers the file /tmp/a=b as
    // text/html.
    const char* equals = std::strchr(argv[i], '=');
    if (equals == nullptr) return 2;
    std::ifstream file(equals + 1, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    offered[atom(std::string(argv[i], static_cast<std::size_t>(equals - argv[i])).c_str())] =
        bytes.str();
  }
  const std::string mode = argv[1];
  if (mode == "offer") return serveClipboard();
  if (mode == "copy-during-paste") return copyDuringPaste();
  if (mode == "manager") return manage();
  return 2;
}
