#include "platform/sim/services.h"

namespace deskhand::sim {

double SimClock::nowSeconds() {
  auto lock = s_.look();
  return s_.nowMs() / 1000.0;
}

// Never waits: the virtual clock jumps, and the timeline catches up at the agent's next look.
void SimClock::sleepMs(std::uint32_t ms) {
  auto lock = s_.look();
  s_.record("sleep", {{"ms", ms}});
  s_.advance(ms);
}

}  // namespace deskhand::sim
