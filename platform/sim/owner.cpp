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
  s_.runElsewhere([reply = std::move(reply), outcome] {
    if (reply) reply(outcome);
  });
}

}  // namespace deskhand::sim
