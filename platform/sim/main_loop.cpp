/*
 * Finishes the shared state, then closes the journal, which drops later entries.
 */
#include "platform/sim/services.h"

namespace deskhand::sim {

void SimMainLoop::finish() {
  s_.finish();
  s_.closeJournal();
}

}  // namespace deskhand::sim
