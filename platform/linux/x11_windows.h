// The on-screen window list, front to back, in the window server's keys.
#pragma once

#include "platform/linux/x11_display.h"
#include "platform/platform.h"

namespace deskhand::platform::linux_desktop {

class X11Windows : public Windows {
 public:
  explicit X11Windows(X11Display* display) : display_(display) {}
  std::optional<nlohmann::json> onScreenList() override;

 private:
  X11Display* display_;
};

}  // namespace deskhand::platform::linux_desktop
