#include "platform/sim/services.h"

namespace deskhand::sim {

std::optional<nlohmann::json> SimWindows::onScreenList() {
  auto lock = s_.look();
  return s_.desktop.windows;
}

bool SimScreen::captureAllowed() {
  auto lock = s_.look();
  return s_.permissions.screen;
}

bool SimScreen::requestCapture() {
  auto lock = s_.look();
  s_.record("prompt", {{"what", "screen"}});
  return s_.permissions.screen;
}

}  // namespace deskhand::sim
