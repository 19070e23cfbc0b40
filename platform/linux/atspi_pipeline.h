// Calls to one application that are all sent before any answer is awaited: a batch costs one
// wait for the slowest answer instead of one wait per call. libatspi has no such calls, so
// they are sent here on libatspi's own connection to the application (a direct one where the
// application offers it), written and read as GLib's D-Bus messages.
#pragma once

#include <atspi/atspi.h>
#include <gio/gio.h>

#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/linux/gobject_ptr.h"

namespace deskhand::platform::linux_desktop {

struct PipelinedCall {
  std::string path;
  const char* interface;
  const char* method;
  GVariant* arguments = nullptr;  // a tuple or null; a floating one is taken
};

struct PipelinedAnswers {
  std::vector<VariantPtr> replies;  // entry i answers call i; null when it failed
  bool timedOut = false;            // some call ran out of time
};

// Sends every call to the application, then waits for all answers, each at most timeout.
PipelinedAnswers callAll(AtspiApplication* app, std::span<const PipelinedCall> calls,
                         std::chrono::milliseconds timeout);

}  // namespace deskhand::platform::linux_desktop
