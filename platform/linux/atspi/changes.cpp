#include "platform/linux/atspi/changes.h"

#include <glib.h>

#include <algorithm>
#include <chrono>

namespace deskhand::platform::linux_desktop {

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// What shows that an interface may have changed: elements added or removed, a name, a state
// (showing, enabled, busy, ...) or a value changed, a window opened or activated.
constexpr const char* kEventTypes[] = {
    "object:children-changed", "object:property-change:accessible-name",
    "object:state-changed",    "object:value-changed",
    "window:create",           "window:activate",
};

// Toolkits send a change as a burst of events (a page load sends hundreds): the wait ends once
// the burst has paused this long, or has lasted the longest, so that one look follows it.
constexpr milliseconds kBurstPause{50};
constexpr milliseconds kLongestBurst{250};

gboolean stopIteration(gpointer expired) {
  *static_cast<bool*>(expired) = true;
  return G_SOURCE_REMOVE;
}

}  // namespace

AtspiChanges::AtspiChanges(AtspiSession& session, std::function<void()> forget)
    : session_(session), forget_(std::move(forget)) {}

AtspiChanges::~AtspiChanges() {
  unwatch();
  if (listener_ != nullptr) g_object_unref(listener_);
}

void AtspiChanges::onEvent(AtspiEvent* event, void* self) {
  auto* changes = static_cast<AtspiChanges*>(self);
  if (event->source != nullptr && busNameOf(event->source) == changes->busName_)
    changes->changed_ = true;
  // Not freed here: the libatspi of Debian 12 (2.46) releases the event's objects itself after
  // the callback, and freeing it here as well crashed the agent inside the next main-context
  // iteration (seen under Chromium and GTK 3 dialogs).
}

void AtspiChanges::watch(Pid pid) {
  unwatch();
  changed_ = false;
  if (!session_.available()) return;
  app_ = session_.application(pid);
  if (!app_) return;
  busName_ = busNameOf(app_.get());
  if (listener_ == nullptr)
    listener_ = atspi_event_listener_new(&AtspiChanges::onEvent, this, nullptr);
  for (const char* type : kEventTypes) {
    // Registered for this application alone, so that no other one starts sending events.
    atspi_event_listener_register_with_app(listener_, type, nullptr, app_.get(), nullptr);
  }
}

void AtspiChanges::unwatch() {
  if (!app_) return;
  for (const char* type : kEventTypes) atspi_event_listener_deregister(listener_, type, nullptr);
  app_.reset();
  busName_.clear();
  changed_ = false;
}

bool AtspiChanges::runUntilChange(milliseconds within) {
  bool expired = false;
  const guint timer = g_timeout_add(
      static_cast<guint>(std::max<milliseconds::rep>(within.count(), 0)), &stopIteration, &expired);
  while (!changed_ && !expired) g_main_context_iteration(nullptr, TRUE);
  if (!expired) g_source_remove(timer);
  const bool changed = changed_;
  changed_ = false;
  return changed;
}

bool AtspiChanges::waitForChange(std::uint32_t ms) {
  const auto deadline = Clock::now() + milliseconds(ms);
  const auto left = [&] {
    return std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
  };
  bool woken = changed_ || runUntilChange(left());
  if (woken) {
    const auto burstEnd = std::min(deadline, Clock::now() + kLongestBurst);
    while (Clock::now() < burstEnd &&
           runUntilChange(std::min(
               kBurstPause, std::chrono::duration_cast<milliseconds>(burstEnd - Clock::now())))) {
    }
  }
  changed_ = false;
  forget_();
  return woken;
}

}  // namespace deskhand::platform::linux_desktop
