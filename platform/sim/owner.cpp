#include "platform/sim/services.h"

namespace deskhand::sim {

platform::OwnerAvailability SimOwner::canEvaluate() {
  auto lock = s_.look();
  if (!s_.desktop.owner) return {};
  return {s_.desktop.owner->can, s_.desktop.owner->canError};
}

void SimOwner::evaluate(std::string_view reason,
                        std::function<void(platform::OwnerOutcome)> reply) {
  auto lock = s_.look();
  s_.record("owner", {{"reason", reason}});
  platform::OwnerOutcome outcome;
  if (const auto& owner = s_.desktop.owner) {
    outcome.success = owner->success;
    if (owner->code)
      outcome.error = platform::OwnerError{owner->code, owner->description.value_or("")};
  }
  // The reply may not be lost: without a thread to deliver it, it comes at once as a failure.
  if (!s_.runElsewhere([reply, outcome] {
        if (reply) reply(outcome);
      }) &&
      reply) {
    reply(
        {.success = false, .error = platform::OwnerError{std::nullopt, "no thread to answer on"}});
  }
}

}  // namespace deskhand::sim
