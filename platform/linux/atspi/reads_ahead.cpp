#include "platform/linux/atspi/reads_ahead.h"

#include "platform/linux/atspi/pipeline.h"
#include "platform/linux/atspi/session.h"

namespace deskhand::platform::linux_desktop {

namespace {

// At most this many objects are asked in one wait, so that a walk that stops early (a reply
// limit, the time bound) has asked few objects it never visits.
constexpr std::size_t kBatchObjects = 256;
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";

// The call that libatspi makes for the read, so that the answer is the one it would get; null
// when it cannot be built.
DBusMessagePtr callFor(AtspiAccessible* node, AheadCall call) {
  const char* path = ATSPI_OBJECT(node)->path;
  switch (call) {
    case AheadCall::Extents:
      return methodCall(path, "org.a11y.atspi.Component", "GetExtents",
                        static_cast<dbus_uint32_t>(ATSPI_COORD_TYPE_SCREEN));
    case AheadCall::Text:
      return methodCall(path, "org.a11y.atspi.Text", "GetText", dbus_int32_t{0}, dbus_int32_t{-1});
    case AheadCall::CurrentValue:
      return propertyGet(path, "org.a11y.atspi.Value", "CurrentValue");
    case AheadCall::Relations:
      return methodCall(path, kAccessible, "GetRelationSet");
    case AheadCall::Attributes:
      return methodCall(path, kAccessible, "GetAttributes");
    case AheadCall::Name:
      return propertyGet(path, kAccessible, "Name");
    case AheadCall::Description:
      return propertyGet(path, kAccessible, "Description");
    case AheadCall::Parent:
      return propertyGet(path, kAccessible, "Parent");
    case AheadCall::Role:
      return methodCall(path, kAccessible, "GetRole");
    case AheadCall::States:
      return methodCall(path, kAccessible, "GetState");
    case AheadCall::FirstChild:
      return methodCall(path, kAccessible, "GetChildAtIndex", dbus_int32_t{0});
  }
  return nullptr;
}

// False only when libatspi holds what the object offers and the call's interface is not among
// it: the call would fail, as libatspi's read fails without a call.
bool mayOffer(AtspiAccessible* node, AheadCall call) {
  if (!holds(node, ATSPI_CACHE_INTERFACES)) return true;
  switch (call) {
    case AheadCall::Extents:
      return GObjectPtr<AtspiComponent>(atspi_accessible_get_component_iface(node)) != nullptr;
    case AheadCall::Text:
      return GObjectPtr<AtspiText>(atspi_accessible_get_text_iface(node)) != nullptr;
    case AheadCall::CurrentValue:
      return GObjectPtr<AtspiValue>(atspi_accessible_get_value_iface(node)) != nullptr;
    default:
      return true;
  }
}

// Whether reading the object makes the call: not when libatspi or this request already knows
// the answer.
bool unknown(AtspiSession& session, AtspiAccessible* node, AheadCall call) {
  switch (call) {
    case AheadCall::Role:
      return !session.knownRole(node);
    case AheadCall::States:
      return !statesTrusted(session, node);
    case AheadCall::Name:
      return !holds(node, ATSPI_CACHE_NAME);
    case AheadCall::Description:
      return !holds(node, ATSPI_CACHE_DESCRIPTION);
    case AheadCall::Attributes:
      return !holds(node, ATSPI_CACHE_ATTRIBUTES);
    case AheadCall::Parent:
      return !holds(node, ATSPI_CACHE_PARENT);
    default:
      return true;
  }
}

// A walk reads these of every object it visits, whatever its role.
bool readOfEvery(AheadCall call) { return call == AheadCall::Role || call == AheadCall::States; }

}  // namespace

void ReadsAhead::beginRequest() {
  entries_.clear();
  order_.clear();
  expectedRoles_ = std::move(askedRoles_);
  for (auto& roles : askedRoles_) roles.clear();
}

void ReadsAhead::handedOut(const std::vector<GObjectPtr<AtspiAccessible>>& objects) {
  if (!on_) return;
  for (const auto& object : objects) {
    AtspiAccessible* node = object.get();
    if (entries_.contains(node)) continue;
    entries_.emplace(node, Entry{shareGObject(static_cast<AtspiAccessible*>(g_object_ref(node))),
                                 order_.size()});
    order_.push_back(node);
  }
}

std::optional<DBusMessage*> ReadsAhead::answer(AtspiSession& session, AtspiAccessible* node,
                                               AheadCall call) {
  const auto found = entries_.find(node);
  if (found == entries_.end()) return std::nullopt;
  Entry& entry = found->second;
  if (std::optional<AtspiRole> role = session.knownRole(node)) {
    askedRoles_[static_cast<std::size_t>(call)].insert(*role);
  }
  auto& answer = entry.answers[static_cast<std::size_t>(call)];
  if (!answer) {
    if (!session.responsive(node) || !mayOffer(node, call)) return nullptr;
    readAhead(session, entry, call);
  }
  return answer ? answer->get() : nullptr;
}

std::optional<AtspiRole> ReadsAhead::roleRead(AtspiAccessible* node) const {
  const auto found = entries_.find(node);
  if (found == entries_.end()) return std::nullopt;
  const auto& answer = found->second.answers[static_cast<std::size_t>(AheadCall::Role)];
  if (!answer) return std::nullopt;
  std::optional<std::uint32_t> role = uint32In(answer->get());
  if (!role) return std::nullopt;
  return static_cast<AtspiRole>(*role);
}

void ReadsAhead::addLikely(AtspiSession& session, Entry& from, std::optional<std::size_t> skipped,
                           Reads& reads) {
  const AtspiApplication* app = ATSPI_OBJECT(from.node.get())->app;
  // Whether the object is likely to be asked the call: every read the walk makes of objects
  // of its role goes in the same wait, whichever of them the walk asks first.
  const auto likely = [&](Entry& entry, std::size_t slot) {
    AtspiAccessible* node = entry.node.get();
    const auto kind = static_cast<AheadCall>(slot);
    if (entry.answers[slot] || !mayOffer(node, kind) || !unknown(session, node, kind)) return false;
    if (readOfEvery(kind)) return true;
    std::optional<AtspiRole> role = session.knownRole(node);
    return role && (askedRoles_[slot].contains(*role) || expectedRoles_[slot].contains(*role));
  };
  std::size_t objects = 0;
  for (std::size_t i = from.position; i < order_.size() && objects < kBatchObjects; ++i) {
    Entry& next = entries_.at(order_[i]);
    if (ATSPI_OBJECT(next.node.get())->app != app) continue;
    const std::size_t before = reads.size();
    for (std::size_t slot = 0; slot < kAheadCalls; ++slot) {
      if (&next == &from && slot == skipped) continue;
      if (likely(next, slot)) reads.emplace_back(&next, slot);
    }
    if (reads.size() > before) ++objects;
  }
}

void ReadsAhead::readAhead(AtspiSession& session, Entry& asked, AheadCall call) {
  Riders riders;
  riders.reads_.emplace_back(&asked, static_cast<std::size_t>(call));
  addLikely(session, asked, static_cast<std::size_t>(call), riders.reads_);
  std::vector<DBusMessagePtr> calls;
  appendCalls(riders.reads_, calls);
  // The children of the objects that wait to be expanded, which the walk reads next, wait with
  // these reads.
  ChildrenAhead::Riders level = session.childrenAhead().rideAlong(session, asked.node.get(), calls);
  PipelinedAnswers answers =
      callAll(ATSPI_OBJECT(asked.node.get())->app, std::move(calls), session.timeout());
  if (answers.timedOut) {
    // Nothing an application says while it runs out of time is trusted.
    session.markUnresponsive(asked.node.get());
    return;
  }
  take(riders, answers.replies);
  session.childrenAhead().take(session, level, answers.replies);
}

ReadsAhead::Riders ReadsAhead::rideAlong(AtspiSession& session, AtspiAccessible* node,
                                         std::vector<DBusMessagePtr>& calls) {
  Riders riders;
  riders.first_ = calls.size();
  const auto found = entries_.find(node);
  if (found == entries_.end() || !session.responsive(node)) return riders;
  addLikely(session, found->second, std::nullopt, riders.reads_);
  appendCalls(riders.reads_, calls);
  return riders;
}

void ReadsAhead::take(Riders& riders, std::vector<DBusMessagePtr>& replies) {
  for (std::size_t i = 0; i < riders.reads_.size(); ++i) {
    riders.reads_[i].first->answers[riders.reads_[i].second] =
        std::move(replies[riders.first_ + i]);
  }
}

void ReadsAhead::appendCalls(const Reads& reads, std::vector<DBusMessagePtr>& calls) {
  for (const auto& [entry, slot] : reads) {
    calls.push_back(callFor(entry->node.get(), static_cast<AheadCall>(slot)));
  }
}

}  // namespace deskhand::platform::linux_desktop
