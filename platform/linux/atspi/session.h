// The per-request state of the AT-SPI connection: which applications stopped answering, and
// what was already learnt about them during this request.
#pragma once

#include <atspi/atspi.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/linux/atspi/bulk.h"
#include "platform/linux/atspi/reads_ahead.h"
#include "platform/linux/atspi/toolkit_quirks.h"
#include "platform/platform.h"

namespace deskhand::platform::linux_desktop {

class AtspiSession {
 public:
  // readAhead: whether children are read a level at a time (see ChildrenAhead) and the reads of
  // each object made for many together (see ReadsAhead), rather than one object at a time.
  explicit AtspiSession(bool readAhead = true);
  // False when there was no accessibility bus at start-up: no application is ever found, and
  // libatspi is never called.
  bool available() const { return available_; }
  // Forgets what the previous request learnt; called before each request is served.
  void beginRequest();
  void setTimeout(std::chrono::milliseconds timeout);

  // False once a call to the object's application has used up the whole timeout in this
  // request: a call that times out may even answer "" without an error, so nothing that
  // application says is trusted until the next request.
  bool responsive(AtspiAccessible* node) const;
  void markUnresponsive(AtspiAccessible* node);
  std::chrono::milliseconds timeout() const { return timeout_; }
  // When the current request began (or the last wait within it ended).
  std::chrono::steady_clock::time_point requestStart() const { return requestStart_; }

  // The application of a pid, as registered on the accessibility bus; null when there is
  // none. Remembered for the request.
  std::shared_ptr<AtspiAccessible> application(Pid pid);
  // The pids of every application registered on the accessibility bus, in the bus's order.
  std::vector<Pid> applicationPids();
  // The pid of the object's application; absent when the bus cannot tell. Bus names are never
  // reused, so the answer is kept for the life of the process.
  std::optional<Pid> pidOf(AtspiAccessible* node);

  // The object's role, asked of its application at most once per request: libatspi keeps no
  // role of transient objects (the rows and cells of tree views), and the reads of a walk ask
  // for a node's role with each attribute.
  AtspiRole role(AtspiAccessible* node);
  // The object's role when it is known without a call.
  std::optional<AtspiRole> knownRole(AtspiAccessible* node) const;

  ChildrenAhead& childrenAhead() { return childrenAhead_; }
  ReadsAhead& readsAhead() { return readsAhead_; }

  // How the toolkit of the object's application departs from AT-SPI; asked of each
  // application once, as bus names are never reused.
  const ToolkitQuirks& quirks(AtspiAccessible* node);

  // Whether switching web content accessibility on worked; asked at most once per request.
  std::optional<bool> webAccessibility;

 private:
  bool available_ = false;
  std::chrono::milliseconds timeout_{1500};
  std::chrono::steady_clock::time_point requestStart_ = std::chrono::steady_clock::now();
  ChildrenAhead childrenAhead_;
  ReadsAhead readsAhead_;
  std::unordered_set<std::string> unresponsive_;
  std::unordered_map<Pid, std::shared_ptr<AtspiAccessible>> applications_;
  std::unordered_map<std::string, Pid> pids_;
  std::unordered_map<std::string, ToolkitQuirks> quirks_;
  struct KnownRole {
    std::shared_ptr<AtspiAccessible> node;  // held so that its address names no other object
    AtspiRole role;
  };
  std::unordered_map<AtspiAccessible*, KnownRole> roles_;
};

// Measures one read of an object; when it took the whole timeout, its application is marked
// unresponsive.
class CallTimer {
 public:
  CallTimer(AtspiSession& session, AtspiAccessible* node)
      : session_(session), node_(node), start_(std::chrono::steady_clock::now()) {}
  ~CallTimer();
  CallTimer(const CallTimer&) = delete;
  CallTimer& operator=(const CallTimer&) = delete;

 private:
  AtspiSession& session_;
  AtspiAccessible* node_;
  std::chrono::steady_clock::time_point start_;
};

// Whether libatspi holds the property of the object and answers it without a call. It never
// trusts what it holds of objects it knows to be transient.
bool holds(AtspiAccessible* node, AtspiCache property);
// Sets the caching of the object's application to what this backend relies on.
void applyCachePolicy(AtspiAccessible* node);
// The D-Bus name of the object's application ("" for none).
std::string busNameOf(AtspiAccessible* node);

}  // namespace deskhand::platform::linux_desktop
