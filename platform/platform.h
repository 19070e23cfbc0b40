// The one seam between Deskhand and the operating system. Every module reaches the OS only
// through these services; each backend (sim/, linux/, mac/) implements all of them and converts
// its own types at this boundary, so no module ever sees a CFTypeRef, a GObject or an X11 id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace deskhand {

using Pid = std::int32_t;

namespace platform {

struct Point {
  double x = 0;
  double y = 0;
};

struct Size {
  double w = 0;
  double h = 0;
};

struct Url {
  std::string text;  // the absolute URL string
};

// What a backend keeps behind an Element; every backend derives its own and only ever meets
// its own. Released when the last Element holding it goes away.
class ElementRef {
 public:
  virtual ~ElementRef() = default;
};

// A copyable handle on one accessibility element. An empty handle is a valid argument to
// every operation: reads of it fail, actions on it fail, it hits nothing.
class Element {
 public:
  Element() = default;
  explicit Element(std::shared_ptr<const ElementRef> ref) : ref_(std::move(ref)) {}
  explicit operator bool() const { return ref_ != nullptr; }
  const ElementRef* ref() const { return ref_.get(); }

 private:
  std::shared_ptr<const ElementRef> ref_;
};

// One value read through accessibility. Default-constructed means absent (the read failed or
// gave null); callers convert with the accessors, which give nullptr for any other type.
class Value {
 public:
  using Array = std::vector<Value>;

  Value() = default;
  Value(std::string s) : v_(std::move(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(bool b) : v_(b) {}
  Value(double d) : v_(d) {}
  Value(int i) : v_(static_cast<double>(i)) {}
  Value(Point p) : v_(p) {}
  Value(Size s) : v_(s) {}
  Value(Url u) : v_(std::move(u)) {}
  Value(Element e) : v_(std::move(e)) {}
  Value(Array a) : v_(std::move(a)) {}

  bool absent() const { return std::holds_alternative<std::monostate>(v_); }
  const std::string* string() const { return std::get_if<std::string>(&v_); }
  const bool* boolean() const { return std::get_if<bool>(&v_); }
  const double* number() const { return std::get_if<double>(&v_); }
  const Point* point() const { return std::get_if<Point>(&v_); }
  const Size* size() const { return std::get_if<Size>(&v_); }
  const Url* url() const { return std::get_if<Url>(&v_); }
  const Element* element() const { return std::get_if<Element>(&v_); }
  const Array* array() const { return std::get_if<Array>(&v_); }

 private:
  std::variant<std::monostate, std::string, bool, double, Point, Size, Url, Element, Array> v_;
};

// Result codes of the accessibility operations that report one (0 = success).
inline constexpr int kAXSuccess = 0;
inline constexpr int kAXErrorAttributeUnsupported = -25205;
inline constexpr int kAXErrorActionUnsupported = -25206;

class Accessibility {
 public:
  virtual ~Accessibility() = default;
  // The application element of a pid; a pid without an application only makes reads fail.
  virtual Element application(Pid pid) = 0;
  virtual Element systemWide() = 0;
  virtual void setMessagingTimeout(const Element& element, float seconds) = 0;
  // Absent when the read fails or yields null.
  virtual Value copyAttribute(const Element& element, std::string_view name) = 0;
  // Several attributes of one element in one round trip; entry i is what copyAttribute would
  // give for names[i].
  virtual std::vector<Value> copyAttributes(const Element& element,
                                            std::span<const std::string_view> names) = 0;
  // The OS result code (kAXSuccess = done).
  virtual int setAttribute(const Element& element, std::string_view name, bool value) = 0;
  virtual int performAction(const Element& element, std::string_view action) = 0;
  // Absent when the names cannot be read.
  virtual std::optional<std::vector<std::string>> actionNames(const Element& element) = 0;
  // Hit test under root (an application element or the system-wide one); an empty handle when
  // nothing is hit or the call fails.
  virtual Element elementAtPosition(const Element& root, float x, float y) = 0;
  // Absent when the call fails.
  virtual std::optional<Pid> pidOf(const Element& element) = 0;
  virtual bool equal(const Element& a, const Element& b) = 0;
  virtual bool trusted() = 0;
  // Asks the OS to prompt the user to grant the permission when it is not granted yet.
  virtual bool trustedWithPrompt() = 0;
};

// Values of the mouse event types and buttons as the macOS event system numbers them; every
// backend and the journal use these numbers.
enum class MouseType : int {
  LeftDown = 1,
  LeftUp = 2,
  RightDown = 3,
  RightUp = 4,
  Moved = 5,
  LeftDragged = 6,
};

enum class MouseButton : int { Left = 0, Right = 1 };

using EventFlags = std::uint64_t;
inline constexpr EventFlags kFlagShift = 0x20000;
inline constexpr EventFlags kFlagControl = 0x40000;
inline constexpr EventFlags kFlagAlternate = 0x80000;
inline constexpr EventFlags kFlagCommand = 0x100000;

struct MouseEvent {
  MouseType type = MouseType::Moved;
  Point at;
  MouseButton button = MouseButton::Left;
  std::int64_t clicks = 1;          // the click-state field, always set
  std::optional<EventFlags> flags;  // absent: the event keeps the flags the OS gave it
};

struct KeyEvent {
  std::uint16_t code = 0;  // macOS virtual key code
  bool down = true;
  std::optional<EventFlags> flags;
};

struct ScrollEvent {
  std::int32_t dy = 0;  // lines, wheel 1
  std::int32_t dx = 0;  // lines, wheel 2
  Point at;             // where it scrolls, whatever the pointer's own position
};

// The most UTF-16 code units one text event carries: the macOS event system silently drops
// whatever goes beyond.
inline constexpr std::size_t kMaxTextEventUnits = 20;

// The process-wide source of synthetic events; may hold nothing, and events are then made
// without a source.
class EventSource {
 public:
  EventSource() = default;
  explicit EventSource(std::shared_ptr<void> handle) : handle_(std::move(handle)) {}
  void* get() const { return handle_.get(); }

 private:
  std::shared_ptr<void> handle_;
};

// Why a desktop takes no synthetic input at all, as far as the backend can tell.
enum class NoInput {
  Unknown,
  NoDisplay,           // no display to send events to (over SSH, in a container, a service)
  DisplayGone,         // the display the agent was started on has gone away
  UnsupportedWayland,  // a Wayland session this backend has no way to send events into
  NotGranted,          // KWin withholds its fake input: no desktop entry of the agent allows it
  // Keys reach the session, but nothing tells where its windows are, so no pointer event could
  // land where the agent reports an element (GNOME's Mutter)
  NoWindowPlaces,
};

// Each post creates one event and delivers it: to the process when pid is given, otherwise at
// the HID level. An event that cannot be created is skipped and false is returned.
class Events {
 public:
  virtual ~Events() = default;
  // Absent while the desktop takes synthetic input; otherwise why no event can reach it. Taking
  // input does not promise that every event arrives: one that cannot be created is still skipped.
  virtual std::optional<NoInput> noInput() = 0;
  // The same for pointer events (moves, clicks, scrolling) alone; set whenever noInput is.
  virtual std::optional<NoInput> noPointer() = 0;
  virtual EventSource createSource() = 0;
  virtual bool postMouse(const EventSource& src, const MouseEvent& event,
                         std::optional<Pid> pid) = 0;
  virtual bool postKey(const EventSource& src, const KeyEvent& event, std::optional<Pid> pid) = 0;
  virtual bool postScroll(const EventSource& src, const ScrollEvent& event,
                          std::optional<Pid> pid) = 0;
  // A key down and a key up that carry the characters themselves (valid UTF-8 of at most
  // kMaxTextEventUnits UTF-16 units) rather than a key of the keyboard, with no modifier flags:
  // the receiver inserts them as they are, whatever the keyboard layout. False when the events
  // cannot be made, or the backend has no such events.
  virtual bool postText(const EventSource& src, std::string_view text, std::optional<Pid> pid) = 0;
};

enum class ActivationPolicy : int { Regular = 0, Accessory = 1, Prohibited = 2 };

struct RunningApp {
  Pid pid = 0;
  std::optional<std::string> bundleId;
  std::optional<std::string> name;  // the localized name
  ActivationPolicy policy = ActivationPolicy::Regular;
  std::optional<std::string> bundleUrl;  // the bundle's path
  // The desktop's own record of the application names it a web browser (on Linux, its
  // desktop-entry id); elsewhere false, and its bundle identifier alone tells.
  bool webBrowser = false;
  // The application may show empty windows until its accessibility wakes (on Linux, where the
  // agent may have just switched the desktop's accessibility on, and Chromium fills its tree
  // only once asked); reads then wait a moment for it. False where windows are read as they are.
  bool fillsLate = false;
};

// The information of an application bundle; a field is present only when the bundle's
// information holds a string for it.
struct BundleInfo {
  std::optional<std::string> identifier;   // CFBundleIdentifier
  std::optional<std::string> displayName;  // CFBundleDisplayName
  std::optional<std::string> name;         // CFBundleName
};

class Workspace {
 public:
  virtual ~Workspace() = default;
  // Absent when no application is frontmost.
  virtual std::optional<RunningApp> frontmost() = 0;
  // Every running application, in the OS's order, whatever its activation policy.
  virtual std::vector<RunningApp> running() = 0;
  virtual std::optional<RunningApp> byPid(Pid pid) = 0;
  // The bundle path of the application with this identifier; absent when none is known.
  virtual std::optional<std::string> urlForBundleIdentifier(std::string_view identifier) = 0;
  // The entry names directly inside a folder, in listing order; absent when it cannot be listed.
  virtual std::optional<std::vector<std::string>> listFolder(std::string_view path) = 0;
  // Absent when the path cannot be opened as a bundle.
  virtual std::optional<BundleInfo> bundle(std::string_view path) = 0;
  virtual std::string homeFolder() = 0;
  virtual bool fileExists(std::string_view path) = 0;
  // Asks the OS to open the application at a bundle path and returns at once; the completion
  // runs later on another thread with the error's description, or absent on success. False when
  // the request cannot be made (no thread for its completion): nothing is opened then and the
  // completion never runs.
  using OpenCompletion = std::function<void(std::optional<std::string> error)>;
  [[nodiscard]] virtual bool openApplication(std::string_view bundleUrl, bool activates,
                                             OpenCompletion completion) = 0;
  // Brings the application to the front; false when the OS tells that it is not in front
  // afterwards.
  [[nodiscard]] virtual bool activate(Pid pid, unsigned options) = 0;
};

struct PasteboardEntry {
  std::string type;
  std::optional<std::string> data;  // the raw bytes; absent when the type gives none
};
using PasteboardItem = std::vector<PasteboardEntry>;

// Whether the agent may read the clipboard's contents without the user being asked.
enum class PasteAccess {
  Allowed,
  WouldPrompt,  // a read shows the user an alert and waits for the answer
  Denied,       // a read gives no data
};

class Pasteboard {
 public:
  virtual ~Pasteboard() = default;
  // False where there is no clipboard to paste through.
  virtual bool available() = 0;
  // Asks nothing of the user.
  virtual PasteAccess access() = 0;
  virtual std::vector<PasteboardItem> items() = 0;
  virtual std::int64_t changeCount() = 0;
  virtual void clear() = 0;
  // Writes the text as the plain-text type. Transient text is only passing through (typing
  // pastes it): where the OS has a convention for it, clipboard managers are told not to keep it.
  virtual void setString(std::string_view text, bool transient) = 0;
  // Adds the items; entries without data are skipped.
  virtual void write(const std::vector<PasteboardItem>& items) = 0;
};

class Windows {
 public:
  virtual ~Windows() = default;
  // The window server's on-screen list without desktop elements, front to back: each entry an
  // object with the window server's keys ("kCGWindowOwnerPID", "kCGWindowLayer",
  // "kCGWindowNumber", "kCGWindowName", "kCGWindowBounds" holding "X", "Y", "Width",
  // "Height"), values in their own JSON types. Absent when there is no list.
  virtual std::optional<nlohmann::json> onScreenList() = 0;
};

// A rectangle of screen points, origin at the top-left corner of the main display.
struct Rect {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
};

// The pixels of a captured rectangle, row after row, each a 32-bit word 0x00RRGGBB in the
// machine's byte order (the layout the drawing library takes as it is).
struct Capture {
  int width = 0;                      // pixels
  int height = 0;                     // pixels
  double scale = 1;                   // pixels per screen point
  std::vector<std::uint32_t> pixels;  // width * height
};

class Screen {
 public:
  virtual ~Screen() = default;
  virtual bool captureAllowed() = 0;  // never prompts
  virtual bool requestCapture() = 0;  // may prompt
  // The main display, in screen points: what a capture can cover.
  virtual Rect mainDisplay() = 0;
  // The pixels of a rectangle of whole screen points inside the main display; absent when the
  // capture is not allowed or fails. Never prompts.
  virtual std::optional<Capture> capture(const Rect& points) = 0;
};

struct OwnerAvailability {
  bool can = false;
  std::optional<std::string> error;  // the description of why not, when the OS gives one
};

struct OwnerError {
  std::optional<std::int64_t> code;  // the LocalAuthentication code; absent for other errors
  std::string description;
};

struct OwnerOutcome {
  bool success = false;
  std::optional<OwnerError> error;
};

class Owner {
 public:
  virtual ~Owner() = default;
  virtual OwnerAvailability canEvaluate() = 0;
  // Starts the device-owner check and returns at once; reply runs exactly once, on another
  // thread. The reason is shown to the user: non-empty valid UTF-8.
  virtual void evaluate(std::string_view reason, std::function<void(OwnerOutcome)> reply) = 0;
};

// Change events of applications' interfaces: what wakes a waiting loop sooner than its poll.
class Changes {
 public:
  virtual ~Changes() = default;
  // Starts listening to pid's change events (windows and elements created or removed, names,
  // states and values changed, a window activated); one that arrives before the next wait
  // wakes it at once. Listening ends at unwatch or at the next watch.
  virtual void watch(Pid pid) = 0;
  // Returns when a change event of the watched application has arrived since the last return,
  // or after ms, whichever comes first; true when a change woke it. Without a watch, or where
  // the application sends no events, it waits the whole ms.
  virtual bool waitForChange(std::uint32_t ms) = 0;
  virtual void unwatch() = 0;
};

// Listens to one application's change events for exactly as long as it lives.
class ChangeWatch {
 public:
  ChangeWatch(Changes& changes, Pid pid) : changes_(changes) { changes_.watch(pid); }
  ~ChangeWatch() { changes_.unwatch(); }
  ChangeWatch(const ChangeWatch&) = delete;
  ChangeWatch& operator=(const ChangeWatch&) = delete;

 private:
  Changes& changes_;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double nowSeconds() = 0;  // monotonic
  virtual void sleepMs(std::uint32_t ms) = 0;
};

class MainLoop {
 public:
  virtual ~MainLoop() = default;
  // Serves work handed to the main thread for the life of the process.
  virtual void runForever() = 0;
  // Serves work handed to the main thread until some was served or the time is up.
  virtual void runOnce(double seconds) = 0;
  // From another thread: runs work on the main thread and waits until it has finished.
  virtual void runSync(std::function<void()> work) = 0;
  // From any thread: queues work for the main thread and returns at once.
  virtual void runAsync(std::function<void()> work) = 0;
  // Ends the process with the status, from any thread, after the backend has delivered what
  // it still owes (pending completions, flushed output).
  [[noreturn]] virtual void exit(int status) = 0;
};

// All services of one backend, handed by reference to the modules that need them.
struct Platform {
  Accessibility& ax;
  Events& events;
  Workspace& workspace;
  Pasteboard& pasteboard;
  Windows& windows;
  Screen& screen;
  Owner& owner;
  Clock& clock;
  MainLoop& mainLoop;
  Changes& changes;
};

}  // namespace platform

using platform::Platform;

// The agent's fixed delays: a sleep of the calling thread through the platform clock.
inline void pause(Platform& os, std::uint32_t ms) { os.clock.sleepMs(ms); }

}  // namespace deskhand
