#include <algorithm>
#include <cmath>

#include "platform/sim/services.h"

namespace deskhand::sim {

void SimChanges::watch(Pid) {
  auto lock = s_.look();
  watching_ = true;
}

// Journaled as the sleep it is, so that a test reads how long the agent waited and when it
// looked again.
bool SimChanges::waitForChange(std::uint32_t ms) {
  auto lock = s_.look();
  const double now = s_.nowMs();
  const std::optional<double> next = watching_ ? s_.nextChange() : std::nullopt;
  // Whole milliseconds, as every other sleep: the change has landed when the sleep ends.
  const double untilNext = next ? std::max(0.0, std::ceil(*next - now)) : ms;
  const bool woken = next && untilNext <= ms;
  const std::uint32_t slept = woken ? static_cast<std::uint32_t>(untilNext) : ms;
  s_.record("sleep", {{"ms", slept}});
  s_.advance(slept);
  return woken;
}

void SimChanges::unwatch() {
  auto lock = s_.look();
  watching_ = false;
}

}  // namespace deskhand::sim
