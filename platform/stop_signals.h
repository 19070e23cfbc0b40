// The signals by which hosts, terminals and users ask a process to end (termination, interrupt,
// hang-up), turned from asynchronous interruptions into ordinary calls, so that the agent can
// end in its own order: the clipboard put back and handed over first.
#pragma once

#include <functional>

namespace deskhand::platform {

// From then on, each of those signals (but one the process was started with ignored) calls
// stop with its number on a thread of its own (the handler itself only writes the number to a
// pipe), and SIGPIPE is ignored, so that a controller that closed the agent's output shows as
// a failed write rather than killing the agent mid-paste. Called once, by the main loop as it
// starts serving.
void watchStopSignals(std::function<void(int signal)> stop);

// Ends the process as the signal ends a process that does not handle it, so that whoever waits
// for the agent sees the signal in its status.
[[noreturn]] void endBySignal(int signal);

}  // namespace deskhand::platform
