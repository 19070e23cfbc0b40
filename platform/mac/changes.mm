#include "platform/mac/changes.h"

#include <chrono>

namespace deskhand::platform::mac {

namespace {

// What shows that an interface may have changed: elements created or destroyed, a title or a
// value changed, the focused window or element moved, a window opened.
constexpr const char* kNotifications[] = {
    "AXCreated",       "AXUIElementDestroyed",   "AXTitleChanged",
    "AXValueChanged",  "AXFocusedWindowChanged", "AXFocusedUIElementChanged",
    "AXWindowCreated", "AXLayoutChanged",
};

}  // namespace

MacChanges::~MacChanges() { unwatch(); }

void MacChanges::notified(AXObserverRef, AXUIElementRef, CFStringRef, void* self) {
  static_cast<MacChanges*>(self)->changed_ = true;
}

void MacChanges::watch(Pid pid) {
  unwatch();
  changed_ = false;
  if (AXObserverCreate(pid, &MacChanges::notified, observer_.out()) != kAXErrorSuccess) return;
  app_ = CfOwned<AXUIElementRef>(AXUIElementCreateApplication(pid));
  // Notifications registered on the application element come from all of its elements.
  for (const char* name : kNotifications) {
    const CfOwned<CFStringRef> notification = toCfString(name);
    AXObserverAddNotification(observer_.get(), app_.get(), notification.get(), this);
  }
  CFRunLoopAddSource(CFRunLoopGetCurrent(), AXObserverGetRunLoopSource(observer_.get()),
                     kCFRunLoopDefaultMode);
}

void MacChanges::unwatch() {
  if (observer_.get() == nullptr) return;
  CFRunLoopRemoveSource(CFRunLoopGetCurrent(), AXObserverGetRunLoopSource(observer_.get()),
                        kCFRunLoopDefaultMode);
  for (const char* name : kNotifications) {
    const CfOwned<CFStringRef> notification = toCfString(name);
    AXObserverRemoveNotification(observer_.get(), app_.get(), notification.get());
  }
  observer_ = CfOwned<AXObserverRef>();
  app_ = CfOwned<AXUIElementRef>();
  changed_ = false;
}

// Runs the main run loop, where the observer's notifications are delivered, until one arrives
// or the time is up.
bool MacChanges::waitForChange(std::uint32_t ms) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (!changed_) {
    const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
    if (left <= 0) break;
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, left, true);
  }
  const bool changed = changed_;
  changed_ = false;
  return changed;
}

}  // namespace deskhand::platform::mac
