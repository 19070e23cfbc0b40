#include "platform/sim/services.h"

namespace deskhand::sim {

void SimMainLoop::exit(int status) {
  s_.finish();
  s_.closeJournal();
  QueueMainLoop::exit(status);
}

}  // namespace deskhand::sim
