// The children of the objects a walk is about to expand, read a breadth-first level at a time.
// A walk hands out children in the order it will expand them, so the objects handed out and not
// yet expanded are the rest of the walk's level and the start of the next: when the walk asks
// for the children of one of them, they are all asked together, in one wait instead of one per
// object. Objects that manage their descendants (lists of thousands of rows) are never asked
// ahead; their children are read when the walk asks for them, one object at a time.
#pragma once

#include <atspi/atspi.h>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/linux/atspi/dbus_messages.h"
#include "platform/linux/atspi/pipeline.h"
#include "platform/linux/gobject_ptr.h"

namespace deskhand::platform::linux_desktop {

class AtspiSession;

// The object that an answer about asked names by its bus name and path, as libatspi would make
// it: null for the null path; absent for an object of another application, which only
// libatspi's own reads resolve.
std::optional<GObjectPtr<AtspiAccessible>> objectOfAnswer(AtspiAccessible* asked, ObjectName named);
// The states of a GetState answer; null when it is not one.
GObjectPtr<AtspiStateSet> statesOfAnswer(DBusMessage* reply);
// Gives libatspi states to hold, as it holds those it reads itself (its handlers of state
// changes keep them current), so that later reads of them make no call of their own.
// Transient objects, and a null set, are left alone: libatspi never uses what it holds of
// transient objects.
void holdStates(AtspiAccessible* node, AtspiStateSet* set);
// Whether the states libatspi holds of the object answer for this request. libatspi keeps
// what it holds current by the toolkit's events, and toolkits send none for a state they work
// out afresh: Firefox never says that a container that was empty when first read is now shown,
// with the controls a page has put in it since. So states held from before the request that
// say the object is off screen are asked again; what is held as shown is trusted.
bool statesTrusted(AtspiSession& session, AtspiAccessible* node);
// Notes that the states libatspi now holds of the object were read in this request.
void noteStatesRead(AtspiAccessible* node);
// Asks the objects (of one application) for their states now, all calls sent together, and
// holds each answer in place of what libatspi held; an object that does not answer keeps it.
void refreshStates(AtspiSession& session, const std::vector<AtspiAccessible*>& nodes);

class ChildrenAhead {
 public:
  // Off: children() always declines, and every read is the caller's own, one object at a time.
  explicit ChildrenAhead(bool on) : on_(on) {}

  // Forgets what the previous request read.
  void beginRequest();

  // The object's children, read now together with the others that wait to be expanded, or
  // already read with them; absent when they were not read this way (an object that manages
  // its descendants, an answer that names objects of another application, a failed call),
  // and the caller reads them itself.
  std::optional<std::vector<GObjectPtr<AtspiAccessible>>> children(AtspiSession& session,
                                                                   AtspiAccessible* node);
  // Children the caller read itself, queued to be read ahead with their level.
  void handedOut(const std::vector<GObjectPtr<AtspiAccessible>>& children);

  // A level whose first calls go in the same wait as another reader's (see rideAlong).
  struct Level;
  using Riders = std::shared_ptr<Level>;
  // Adds to calls the first calls of reading the children of the objects of node's application
  // that wait to be expanded, for a caller about to wait for calls of its own to that
  // application; null when none wait. The caller hands the answers back through take(), unless
  // the application ran out of time; the level's further steps, if any, are read then.
  Riders rideAlong(AtspiSession& session, AtspiAccessible* node,
                   std::vector<DBusMessagePtr>& calls);
  void take(AtspiSession& session, const Riders& riders, std::vector<DBusMessagePtr>& replies);

 private:
  using Shared = std::shared_ptr<AtspiAccessible>;
  // Reads node and the waiting objects of its application; false when node was not read.
  bool readLevel(AtspiSession& session, AtspiAccessible* node);
  // The level of node and the waiting objects of its application, taken off the queue; null
  // when libatspi's table of the application is not laid out as expected.
  Riders startLevel(AtspiAccessible* node);
  // Takes in the answers to the level's first calls, reads its further steps, and keeps what
  // was read.
  void finishLevel(AtspiSession& session, Level& level, std::vector<DBusMessagePtr>& replies);
  // After the application ran out of time: it is marked as not answering, so nothing more is
  // asked of it, and the level's first object counts as having no children.
  void giveUp(AtspiSession& session, const Level& level);

  bool on_;
  struct Known {
    Shared node;  // held so that its address names no other object
    std::vector<Shared> children;
  };
  std::unordered_map<AtspiAccessible*, Known> known_;
  std::deque<Shared> waiting_;  // handed out, not read yet, in the order handed out
};

}  // namespace deskhand::platform::linux_desktop
