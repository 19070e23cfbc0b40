// The entry point shared by every binary: start-up, run-mode choice and the main loop.
#pragma once

#include "platform/platform.h"

namespace deskhand::app {

// Builds the process-wide state every run mode reads (messaging timeout, start-up tables,
// event source), in start-up order.
void prepare(Platform& os);

// Runs Deskhand with its command line (argv[0] is the program) and returns the exit status;
// in agent mode the process ends from the reader at the end of input.
int run(Platform& os, int argc, char** argv);

// Runs the MCP front on standard input and output instead of the line protocol; the process
// ends from the reader at the end of input.
int runMcp(Platform& os);

}  // namespace deskhand::app
