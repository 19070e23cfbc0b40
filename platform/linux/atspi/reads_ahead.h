// The reads a walk makes of each object it visits (role and states, and of those it lists their
// extents, text, value, relations, attributes, name, description and parent, where libatspi
// holds none of them; of menus, whether their first item is shown), made for many objects in
// one wait. A walk hands out objects in the order it will visit them, reads the role and states
// of each, and reads the same further things of objects of the same role: when it asks one of
// these reads of an object, the reads it is likely to ask of the objects handed out after it
// (role and states of each; the further reads of those whose role was asked them before, in
// this request or the one before it) go in the same wait, and their answers wait for the walk.
// Only objects already handed out are asked: the children of lists that manage their
// descendants are still read when the walk asks for them.
#pragma once

#include <atspi/atspi.h>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/linux/atspi/dbus_messages.h"
#include "platform/linux/gobject_ptr.h"

namespace deskhand::platform::linux_desktop {

class AtspiSession;

enum class AheadCall {
  Extents,       // Component.GetExtents in screen coordinates: (iiii)
  Text,          // Text.GetText of the whole text: s
  CurrentValue,  // the Value interface's CurrentValue property: v
  Relations,     // Accessible.GetRelationSet: a(ua(so))
  Attributes,    // Accessible.GetAttributes: a{ss}
  Name,          // the Accessible interface's Name property: v
  Description,   // the Accessible interface's Description property: v
  Parent,        // the Accessible interface's Parent property: v
  Role,          // Accessible.GetRole: u
  States,        // Accessible.GetState: au
  FirstChild,    // Accessible.GetChildAtIndex of index 0: (so)
};
inline constexpr std::size_t kAheadCalls = 11;

class ReadsAhead {
 private:
  using Shared = std::shared_ptr<AtspiAccessible>;
  struct Entry {
    Shared node;  // held so that its address names no other object
    std::size_t position;
    std::array<std::optional<DBusMessagePtr>, kAheadCalls> answers = {};
  };
  using Reads = std::vector<std::pair<Entry*, std::size_t>>;  // object and call slot

 public:
  // Reads sent in the same wait as another reader's calls (see rideAlong).
  class Riders {
    friend class ReadsAhead;
    Reads reads_;
    std::size_t first_ = 0;  // the index of the first one among the calls sent
  };

  // Off: answer() always declines.
  explicit ReadsAhead(bool on) : on_(on) {}

  // Forgets what the previous request read; keeps which reads it asked of which roles.
  void beginRequest();
  // Objects the walk may visit, in the order it will visit them.
  void handedOut(const std::vector<GObjectPtr<AtspiAccessible>>& objects);

  // The answer to the call for node: its body, or null when the call failed or its application
  // stopped answering. Absent when node is not read this way (never handed out, transient),
  // and the caller reads it itself.
  std::optional<DBusMessage*> answer(AtspiSession& session, AtspiAccessible* node, AheadCall call);
  // The role read ahead for node, without a call.
  std::optional<AtspiRole> roleRead(AtspiAccessible* node) const;

  // Adds to calls the reads likely to be asked of node and the objects handed out after it, for
  // a caller about to wait for calls of its own to node's application; none when node was not
  // handed out. The caller hands the answers back through take(), unless the application ran
  // out of time.
  Riders rideAlong(AtspiSession& session, AtspiAccessible* node,
                   std::vector<DBusMessagePtr>& calls);
  void take(Riders& riders, std::vector<DBusMessagePtr>& replies);

 private:
  // Makes the call for the asked object, together with the calls that it and the objects
  // after it are likely to be asked.
  void readAhead(AtspiSession& session, Entry& asked, AheadCall call);
  // Appends the reads likely to be asked of from and the objects handed out after it, of the
  // same application, but for the one skipped.
  void addLikely(AtspiSession& session, Entry& from, std::optional<std::size_t> skipped,
                 Reads& reads);
  // Appends the call of each read, in order.
  static void appendCalls(const Reads& reads, std::vector<DBusMessagePtr>& calls);

  bool on_;
  std::unordered_map<AtspiAccessible*, Entry> entries_;
  std::vector<AtspiAccessible*> order_;  // handed out, in order
  // The roles of the objects asked each read in this request, and in the one before: a client
  // tends to repeat its requests, and the walk asks the same reads of the same roles each time.
  std::array<std::unordered_set<AtspiRole>, kAheadCalls> askedRoles_;
  std::array<std::unordered_set<AtspiRole>, kAheadCalls> expectedRoles_;
};

}  // namespace deskhand::platform::linux_desktop
