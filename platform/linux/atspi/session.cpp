#include "platform/linux/atspi/session.h"

#include "platform/linux/gobject_ptr.h"

namespace deskhand::platform::linux_desktop {

namespace {
// Everything but children is cached: libatspi's cached children are wrong on GTK header bars.
// The rest is kept fresh by the events that the main loop pumps between requests (and that
// libatspi takes in while it waits for a reply). States must stay cached: libatspi's handlers
// of those events and of its initial GetItems reply test states, and for an object without
// cached states that test is a call to the application from inside the D-Bus dispatch, which
// waits for the very dispatch it runs in and never returns.
constexpr auto kCacheMask = static_cast<AtspiCache>(ATSPI_CACHE_ALL & ~ATSPI_CACHE_CHILDREN);
}  // namespace

bool holds(AtspiAccessible* node, AtspiCache property) {
  return (node->cached_properties & property) == property &&
         (node->states == nullptr ||
          !atspi_state_set_contains(node->states, ATSPI_STATE_TRANSIENT));
}

void applyCachePolicy(AtspiAccessible* node) {
  AtspiApplication* app = node != nullptr ? ATSPI_OBJECT(node)->app : nullptr;
  if (app != nullptr && app->cache != kCacheMask) atspi_accessible_set_cache_mask(node, kCacheMask);
}

std::string busNameOf(AtspiAccessible* node) {
  if (node == nullptr) return {};
  const AtspiApplication* app = ATSPI_OBJECT(node)->app;
  return app != nullptr && app->bus_name != nullptr ? app->bus_name : "";
}

AtspiSession::AtspiSession(bool readAhead) : childrenAhead_(readAhead), readsAhead_(readAhead) {
  // libatspi reports a missing bus only here: any later call without one ends the process
  // (g_error), so nothing below touches libatspi unless this went well.
  const int init = atspi_init();
  available_ = init == 0 || init == 1;
  setTimeout(timeout_);
  if (!available_) return;
  // Before any application is seen: they take the desktop's mask until they get their own.
  GObjectPtr<AtspiAccessible> desktop(atspi_get_desktop(0));
  applyCachePolicy(desktop.get());
}

void AtspiSession::beginRequest() {
  requestStart_ = std::chrono::steady_clock::now();
  unresponsive_.clear();
  applications_.clear();
  roles_.clear();
  childrenAhead_.beginRequest();
  readsAhead_.beginRequest();
  webAccessibility.reset();
}

void AtspiSession::setTimeout(std::chrono::milliseconds timeout) {
  timeout_ = timeout;
  // No grace period at start-up: without it the first call to a new application may block
  // for many seconds.
  atspi_set_timeout(static_cast<gint>(timeout.count()), 0);
}

bool AtspiSession::responsive(AtspiAccessible* node) const {
  return node != nullptr && !unresponsive_.contains(busNameOf(node));
}

void AtspiSession::markUnresponsive(AtspiAccessible* node) {
  unresponsive_.insert(busNameOf(node));
}

AtspiRole AtspiSession::role(AtspiAccessible* node) {
  if (auto known = roles_.find(node); known != roles_.end()) return known->second.role;
  AtspiRole role = ATSPI_ROLE_INVALID;
  std::optional<DBusMessage*> answer;
  if (!holds(node, ATSPI_CACHE_ROLE)) answer = readsAhead_.answer(*this, node, AheadCall::Role);
  if (answer) {
    if (std::optional<AtspiRole> read = readsAhead_.roleRead(node)) {
      role = *read;
      // Held as libatspi holds a role it reads itself, for this read and the next requests'.
      node->role = role;
      node->cached_properties |= ATSPI_CACHE_ROLE;
    }
  } else {
    GErrorSlot error;
    role = atspi_accessible_get_role(node, error.out());
    if (error) role = ATSPI_ROLE_INVALID;
  }
  roles_.emplace(node,
                 KnownRole{shareGObject(static_cast<AtspiAccessible*>(g_object_ref(node))), role});
  return role;
}

std::optional<AtspiRole> AtspiSession::knownRole(AtspiAccessible* node) const {
  if (auto known = roles_.find(node); known != roles_.end()) return known->second.role;
  if (holds(node, ATSPI_CACHE_ROLE)) return node->role;
  return readsAhead_.roleRead(node);
}

CallTimer::~CallTimer() {
  // A little under the timeout, as the clock and the D-Bus timer do not start together.
  if (std::chrono::steady_clock::now() - start_ >= session_.timeout() * 9 / 10) {
    session_.markUnresponsive(node_);
  }
}

std::optional<Pid> AtspiSession::pidOf(AtspiAccessible* node) {
  const std::string bus = busNameOf(node);
  if (bus.empty()) return std::nullopt;
  if (auto known = pids_.find(bus); known != pids_.end()) return known->second;
  // Answered by the accessibility bus itself, so a stopped application cannot block it.
  GErrorSlot error;
  const guint pid = atspi_accessible_get_process_id(node, error.out());
  if (error || pid == 0) return std::nullopt;
  pids_.emplace(bus, static_cast<Pid>(pid));
  return static_cast<Pid>(pid);
}

const ToolkitQuirks& AtspiSession::quirks(AtspiAccessible* node) {
  static const ToolkitQuirks kNone;
  const std::string bus = busNameOf(node);
  if (bus.empty()) return kNone;
  if (auto known = quirks_.find(bus); known != quirks_.end()) return known->second;
  // Only the application object answers for its toolkit.
  GErrorSlot appError;
  GObjectPtr<AtspiAccessible> app(atspi_accessible_get_application(node, appError.out()));
  if (!app) return kNone;
  GErrorSlot nameError;
  GErrorSlot versionError;
  const std::string name =
      takeString(atspi_accessible_get_toolkit_name(app.get(), nameError.out()));
  const std::string version =
      takeString(atspi_accessible_get_toolkit_version(app.get(), versionError.out()));
  // An application that did not answer is asked again by the next request.
  if (nameError || versionError) return kNone;
  return quirks_.emplace(bus, quirksOf(name, version)).first->second;
}

namespace {

// Calls visit with each application on the desktop until it returns true.
template <typename Visit>
void forEachApplication(Visit&& visit) {
  GObjectPtr<AtspiAccessible> desktop(atspi_get_desktop(0));
  if (!desktop) return;
  // Applications without a mask of their own take the desktop's, from the moment libatspi first
  // sees them; the desktop's list of applications itself is then never cached either.
  applyCachePolicy(desktop.get());
  GErrorSlot countError;
  const gint count = atspi_accessible_get_child_count(desktop.get(), countError.out());
  for (gint i = 0; !countError && i < count; ++i) {
    GErrorSlot error;
    GObjectPtr<AtspiAccessible> app(
        atspi_accessible_get_child_at_index(desktop.get(), i, error.out()));
    if (app && visit(std::move(app))) return;
  }
}

}  // namespace

std::vector<Pid> AtspiSession::applicationPids() {
  std::vector<Pid> pids;
  if (!available_) return pids;
  forEachApplication([&](GObjectPtr<AtspiAccessible> app) {
    if (std::optional<Pid> pid = pidOf(app.get())) pids.push_back(*pid);
    return false;
  });
  return pids;
}

std::shared_ptr<AtspiAccessible> AtspiSession::application(Pid pid) {
  if (auto known = applications_.find(pid); known != applications_.end()) return known->second;
  std::shared_ptr<AtspiAccessible> found;
  if (!available_) return found;
  forEachApplication([&](GObjectPtr<AtspiAccessible> app) {
    if (pidOf(app.get()) != pid) return false;
    applyCachePolicy(app.get());
    found = shareGObject(app.release());
    return true;
  });
  applications_.emplace(pid, found);
  return found;
}

}  // namespace deskhand::platform::linux_desktop
