#include "platform/native.h"

#include "platform/mac/changes.h"
#include "platform/mac/services.h"

namespace deskhand::platform {

namespace {

class MacBackend : public NativeBackend {
 public:
  Platform platform() override {
    return Platform{ax_,     events_, workspace_, pasteboard_, windows_,
                    screen_, owner_,  clock_,     mainLoop_,   changes_};
  }

 private:
  mac::OwedCompletions owed_;
  mac::MacAccessibility ax_;
  mac::MacEvents events_;
  mac::MacWorkspace workspace_{owed_};
  mac::MacPasteboard pasteboard_;
  mac::MacWindows windows_;
  mac::MacScreen screen_;
  mac::MacOwner owner_;
  mac::MacClock clock_;
  mac::MacMainLoop mainLoop_{owed_};
  mac::MacChanges changes_;
};

}  // namespace

std::unique_ptr<NativeBackend> makeNativeBackend() { return std::make_unique<MacBackend>(); }

}  // namespace deskhand::platform
