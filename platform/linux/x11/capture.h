// Screen capture on X: whoever holds a connection to the display can read it, so there is no
// permission to ask for.
#pragma once

#include <memory>

#include "platform/linux/x11/display.h"
#include "platform/platform.h"

namespace deskhand::platform::linux_desktop {

class SharedImage;

class X11Screen : public Screen {
 public:
  // display may be null (no display).
  explicit X11Screen(X11Display* display);
  ~X11Screen() override;
  bool captureAllowed() override;
  bool requestCapture() override { return captureAllowed(); }
  // The root window: X has one coordinate space for every monitor, in pixels.
  Rect mainDisplay() override;
  std::optional<Capture> capture(const Rect& points) override;

 private:
  X11Display* display_;
  std::unique_ptr<SharedImage> shared_;  // the last capture's, reused while the size stays
};

}  // namespace deskhand::platform::linux_desktop
