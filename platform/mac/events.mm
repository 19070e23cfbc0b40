#include <vector>

#include "platform/mac/cf_values.h"
#include "platform/mac/ns_strings.h"
#include "platform/mac/services.h"

namespace deskhand::platform::mac {

namespace {

CGEventSourceRef sourceOf(const EventSource& src) {
  return static_cast<CGEventSourceRef>(src.get());
}

// Posts to the process when there is a pid, otherwise where hardware input enters the system.
void deliver(CGEventRef event, std::optional<Pid> pid) {
  if (pid) {
    CGEventPostToPid(*pid, event);
  } else {
    CGEventPost(kCGHIDEventTap, event);
  }
}

}  // namespace

EventSource MacEvents::createSource() {
  CGEventSourceRef source = CGEventSourceCreate(kCGEventSourceStateHIDSystemState);
  if (source == nullptr) return EventSource();
  return EventSource(std::shared_ptr<void>(source, [](void* s) { CFRelease(s); }));
}

bool MacEvents::postMouse(const EventSource& src, const MouseEvent& event, std::optional<Pid> pid) {
  CfOwned<CGEventRef> e(CGEventCreateMouseEvent(sourceOf(src), static_cast<CGEventType>(event.type),
                                                CGPointMake(event.at.x, event.at.y),
                                                static_cast<CGMouseButton>(event.button)));
  if (e.get() == nullptr) return false;
  CGEventSetIntegerValueField(e.get(), kCGMouseEventClickState, event.clicks);
  if (event.flags) CGEventSetFlags(e.get(), static_cast<CGEventFlags>(*event.flags));
  deliver(e.get(), pid);
  return true;
}

bool MacEvents::postKey(const EventSource& src, const KeyEvent& event, std::optional<Pid> pid) {
  CfOwned<CGEventRef> e(CGEventCreateKeyboardEvent(sourceOf(src), event.code, event.down));
  if (e.get() == nullptr) return false;
  if (event.flags) CGEventSetFlags(e.get(), static_cast<CGEventFlags>(*event.flags));
  deliver(e.get(), pid);
  return true;
}

bool MacEvents::postScroll(const EventSource& src, const ScrollEvent& event,
                           std::optional<Pid> pid) {
  CfOwned<CGEventRef> e(CGEventCreateScrollWheelEvent2(sourceOf(src), kCGScrollEventUnitLine, 2,
                                                       event.dy, event.dx, 0));
  if (e.get() == nullptr) return false;
  // Without a location the event scrolls wherever the real pointer is.
  CGEventSetLocation(e.get(), CGPointMake(event.at.x, event.at.y));
  deliver(e.get(), pid);
  return true;
}

bool MacEvents::postText(const EventSource& src, std::string_view text, std::optional<Pid> pid) {
  @autoreleasepool {
    NSString* s = nsString(text);
    if (s == nil || s.length > kMaxTextEventUnits) return false;
    std::vector<UniChar> units(s.length);
    [s getCharacters:units.data() range:NSMakeRange(0, s.length)];
    for (const bool down : {true, false}) {
      // The key code only matters to a receiver that ignores the characters.
      CfOwned<CGEventRef> e(CGEventCreateKeyboardEvent(sourceOf(src), 0, down));
      if (e.get() == nullptr) return false;
      // Modifiers the user happens to hold must not turn the characters into a shortcut.
      CGEventSetFlags(e.get(), 0);
      CGEventKeyboardSetUnicodeString(e.get(), units.size(), units.data());
      deliver(e.get(), pid);
    }
    return true;
  }
}

}  // namespace deskhand::platform::mac
