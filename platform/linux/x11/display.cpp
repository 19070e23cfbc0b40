/*
 * Reads window lists, names, geometry and state from an X server, and sends the window manager
 * activation requests. The list, state and extent readers go through cardinals(), which turns a
 * 32-bit property into a vector and a failed read into an empty one. clientAt() builds on them,
 * walking the stacking order with onScreen() and bounds() to find the window under a point. A lost
 * connection sets gone_ from inside whichever Xlib call notices it, so the flag is tested again
 * between calls and not just on entry.
 */
#include "platform/linux/x11/display.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <glib.h>

#include <algorithm>

namespace deskhand::platform::linux_desktop {

namespace {

// Windows vanish between listing and reading; Xlib's default handler would end the process
// on the BadWindow that follows, so every X error only makes that one read fail.
int ignoreXError(::Display*, XErrorEvent*) { return 0; }

// Xlib's own handler prints to standard error, which carries no diagnostics of this kind.
int quietIOError(::Display*) { return 0; }

// Runs where Xlib would otherwise exit the process; because it returns, the interrupted Xlib call
// returns to its caller too, with the flag already set.
void markGone(::Display*, void* gone) { static_cast<std::atomic<bool>*>(gone)->store(true); }

struct XFreeDeleter {
  void operator()(void* data) const {
    if (data != nullptr) XFree(data);
  }
};
using XData = std::unique_ptr<unsigned char, XFreeDeleter>;

// One property read; null when the window has no such property of that type.
struct Property {
  XData data;
  unsigned long count = 0;
  int format = 0;
};

Property readProperty(::Display* display, Window window, Atom property, Atom type) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  // The limit counts 32-bit units, so 1 << 20 reads at most 4 MiB and anything beyond is left out.
  // False keeps the property on the window, which belongs to another client.
  const int status = XGetWindowProperty(display, window, property, 0, 1 << 20, False, type,
                                        &actualType, &format, &count, &remaining, &data);
  Property result;
  // Ownership is taken before the checks so that the early return below also frees the buffer.
  result.data.reset(data);
  if (status != Success || actualType == None || data == nullptr) return {};
  result.count = count;
  result.format = format;
  return result;
}

}  // namespace

// The I/O error handler is process-wide, while the exit handler belongs to this one connection.
// The flag is written through the pointer whenever the loss is noticed, so it must live as long as
// the connection is used.
void surviveDisplayLoss(::Display* display, std::atomic<bool>* gone) {
  XSetIOErrorHandler(quietIOError);
  XSetIOErrorExitHandler(display, markGone, gone);
}

std::unique_ptr<X11Display> X11Display::open() {
  XInitThreads();
  ::Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  XSetErrorHandler(ignoreXError);
  // The object has to exist first, since the loss handler keeps the address of its gone_; being on
  // the heap, it stays put when the pointer is moved.
  std::unique_ptr<X11Display> opened(new X11Display(display));
  surviveDisplayLoss(display, &opened->gone_);
  return opened;
}

X11Display::~X11Display() {
  // Closing would talk to the server again, so a broken connection is left as it is.
  if (!gone_) XCloseDisplay(display_);
}

bool X11Display::alive() {
  // A dead connection shows only when it is used; this round trip forces the discovery, and gone_
  // may change during it.
  if (!gone_) XSync(display_, False);
  return !gone_;
}

Atom X11Display::atom(const char* name) {
  // Each name costs one round trip at first and none afterwards. The None returned after a loss is
  // not cached.
  if (auto known = atoms_.find(name); known != atoms_.end()) return known->second;
  if (gone_) return None;
  const Atom atom = XInternAtom(display_, name, False);
  atoms_.emplace(name, atom);
  return atom;
}

std::vector<unsigned long> X11Display::cardinals(Window window, const char* property, Atom type) {
  if (gone_) return {};
  Property p = readProperty(display_, window, atom(property), type);
  // Only format 32 data has the layout of longs that the cast below relies on.
  if (!p.data || p.format != 32) return {};
  // Xlib hands 32-bit items as longs.
  const auto* items = reinterpret_cast<const unsigned long*>(p.data.get());
  return std::vector<unsigned long>(items, items + p.count);
}

std::vector<Window> X11Display::clientsFrontToBack() {
  std::vector<unsigned long> stack =
      cardinals(DefaultRootWindow(display_), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
  // The property lists windows bottom to top, so A, B, C comes back as C, B, A.
  return std::vector<Window>(stack.rbegin(), stack.rend());
}

std::vector<Window> X11Display::clientsInMapOrder() {
  std::vector<unsigned long> list =
      cardinals(DefaultRootWindow(display_), "_NET_CLIENT_LIST", XA_WINDOW);
  return std::vector<Window>(list.begin(), list.end());
}

std::optional<Window> X11Display::activeWindow() {
  std::vector<unsigned long> active =
      cardinals(DefaultRootWindow(display_), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  if (active.empty() || active[0] == None) return std::nullopt;
  return active[0];
}

std::optional<Pid> X11Display::windowPid(Window window) {
  std::vector<unsigned long> pid = cardinals(window, "_NET_WM_PID", XA_CARDINAL);
  if (pid.empty() || pid[0] == 0) return std::nullopt;
  return static_cast<Pid>(pid[0]);
}

std::optional<std::string> X11Display::windowName(Window window) {
  if (gone_) return std::nullopt;
  Property name = readProperty(display_, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
  // The older name is read with any type because its encoding varies. gone_ is tested again as the
  // first read may have lost the connection.
  if (!name.data && !gone_) name = readProperty(display_, window, XA_WM_NAME, AnyPropertyType);
  if (!name.data || name.format != 8) return std::nullopt;
  // WM_NAME may be in any encoding; the replies are UTF-8.
  gchar* valid = g_utf8_make_valid(reinterpret_cast<const char*>(name.data.get()),
                                   static_cast<gssize>(name.count));
  std::string text(valid);
  g_free(valid);
  return text;
}

WmClass X11Display::windowClass(Window window) {
  XClassHint hint{};
  if (gone_ || XGetClassHint(display_, window, &hint) == 0) return {};
  WmClass result{hint.res_name ? hint.res_name : "", hint.res_class ? hint.res_class : ""};
  XFree(hint.res_name);
  XFree(hint.res_class);
  return result;
}

std::optional<WindowBounds> X11Display::clientArea(Window window) {
  XWindowAttributes attributes{};
  if (gone_ || XGetWindowAttributes(display_, window, &attributes) == 0) return std::nullopt;
  int rootX = 0;
  int rootY = 0;
  Window child = None;
  // Under a reparenting window manager the attributes give a position relative to the frame, so
  // the window's own origin is translated to root coordinates instead.
  if (gone_ ||
      !XTranslateCoordinates(display_, window, attributes.root, 0, 0, &rootX, &rootY, &child)) {
    return std::nullopt;
  }
  return WindowBounds{rootX, rootY, attributes.width, attributes.height};
}

std::optional<WindowBounds> X11Display::bounds(Window window) {
  std::optional<WindowBounds> area = clientArea(window);
  if (!area) return std::nullopt;
  WindowBounds b = *area;
  // Client-side decorations draw an invisible shadow margin inside the window...
  std::vector<unsigned long> shadow = cardinals(window, "_GTK_FRAME_EXTENTS", XA_CARDINAL);
  // Both extents are ordered left, right, top, bottom. A window at (100, 100) sized 800x600 with
  // shadow 20, 20, 10, 30 becomes (120, 110) sized 760x560. An absent property leaves the bounds
  // unchanged.
  if (shadow.size() == 4) {
    b.x += static_cast<int>(shadow[0]);
    b.y += static_cast<int>(shadow[2]);
    b.width -= static_cast<int>(shadow[0] + shadow[1]);
    b.height -= static_cast<int>(shadow[2] + shadow[3]);
  }
  // ...while the window manager's frame (title bar, borders) lies outside it.
  std::vector<unsigned long> frame = cardinals(window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
  // With frame 2, 2, 30, 2, the same 800x600 window at (100, 100) grows to (98, 70) sized 804x632.
  if (frame.size() == 4) {
    b.x -= static_cast<int>(frame[0]);
    b.y -= static_cast<int>(frame[2]);
    b.width += static_cast<int>(frame[0] + frame[1]);
    b.height += static_cast<int>(frame[2] + frame[3]);
  }
  return b;
}

bool X11Display::onScreen(Window window) {
  XWindowAttributes attributes{};
  if (gone_ || XGetWindowAttributes(display_, window, &attributes) == 0) return false;
  if (attributes.map_state != IsViewable) return false;
  std::vector<unsigned long> states = cardinals(window, "_NET_WM_STATE", XA_ATOM);
  // A minimized window can stay mapped, so the hidden state is checked as well; a window without
  // any state list counts as on screen.
  return std::find(states.begin(), states.end(), atom("_NET_WM_STATE_HIDDEN")) == states.end();
}

Atom X11Display::windowType(Window window) {
  std::vector<unsigned long> types = cardinals(window, "_NET_WM_WINDOW_TYPE", XA_ATOM);
  return types.empty() ? None : types[0];
}

// True means the request was sent, not that the window became active: the window manager decides,
// and no reply is awaited.
bool X11Display::requestActivation(Window window) {
  if (gone_) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // the request comes from a pager-like tool, not the application
  event.xclient.data.l[1] = CurrentTime;
  // The event goes to the root window with the substructure masks because that is where the window
  // manager listens for such requests.
  const Status sent = XSendEvent(display_, DefaultRootWindow(display_), False,
                                 SubstructureRedirectMask | SubstructureNotifyMask, &event);
  if (!gone_) XFlush(display_);
  return sent != 0 && !gone_;
}

// The first match is the topmost window, so the order of the list matters. A window that vanishes
// during the walk fails its reads and is skipped.
std::optional<Window> X11Display::clientAt(double x, double y) {
  for (Window window : clientsFrontToBack()) {
    if (!onScreen(window)) continue;
    std::optional<WindowBounds> b = bounds(window);
    if (b && b->contains(x, y)) return window;
  }
  return std::nullopt;
}

}  // namespace deskhand::platform::linux_desktop
