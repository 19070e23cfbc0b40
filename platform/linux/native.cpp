// Until Linux desktops are read for real, the native backend is an empty desktop: nothing
// running, no permission.
#include <string>

#include "platform/native.h"
#include "platform/sim/sim_desktop.h"

namespace deskhand::platform {

namespace {
class EmptyDesktop : public NativeBackend {
 public:
  EmptyDesktop() {
    std::string error;
    desktop_ = sim::SimDesktop::load("{}", "", error);
  }
  Platform platform() override { return desktop_->platform(); }

 private:
  std::unique_ptr<sim::SimDesktop> desktop_;
};
}  // namespace

std::unique_ptr<NativeBackend> makeNativeBackend() { return std::make_unique<EmptyDesktop>(); }

}  // namespace deskhand::platform
