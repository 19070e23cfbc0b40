// Calls to one application that are all sent before any answer is awaited: a batch costs one
// wait for the slowest answer instead of one wait per call. libatspi has no such calls, so
// they are sent here on libatspi's own connection to the application (a direct one where the
// application offers it).
#pragma once

#include <atspi/atspi.h>

#include <chrono>
#include <vector>

#include "platform/linux/atspi/dbus_messages.h"

namespace deskhand::platform::linux_desktop {

struct PipelinedAnswers {
  std::vector<DBusMessagePtr> replies;  // entry i answers call i; null when it failed
  bool timedOut = false;                // some call ran out of time
};

// Sends every call (method calls without a destination; a null one fails) to the application,
// then waits for all answers, each at most timeout.
PipelinedAnswers callAll(AtspiApplication* app, std::vector<DBusMessagePtr> calls,
                         std::chrono::milliseconds timeout);

}  // namespace deskhand::platform::linux_desktop
