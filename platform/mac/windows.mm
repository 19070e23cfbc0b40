#include "platform/mac/cf_values.h"
#include "platform/mac/services.h"

namespace deskhand::platform::mac {

std::optional<nlohmann::json> MacWindows::onScreenList() {
  CfOwned<CFArrayRef> list(CGWindowListCopyWindowInfo(
      kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements, kCGNullWindowID));
  if (list.get() == nullptr) return std::nullopt;
  return toJson(list.get());
}

bool MacScreen::captureAllowed() { return CGPreflightScreenCaptureAccess(); }

bool MacScreen::requestCapture() { return CGRequestScreenCaptureAccess(); }

}  // namespace deskhand::platform::mac
