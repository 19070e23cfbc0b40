// Change events of an application on macOS: accessibility notifications of one AXObserver,
// whose run-loop source is on the main run loop only while a wait watches.
#pragma once

#include <ApplicationServices/ApplicationServices.h>

#include "platform/mac/cf_values.h"
#include "platform/platform.h"

namespace deskhand::platform::mac {

class MacChanges final : public Changes {
 public:
  ~MacChanges() override;
  void watch(Pid pid) override;
  bool waitForChange(std::uint32_t ms) override;
  void unwatch() override;

 private:
  static void notified(AXObserverRef observer, AXUIElementRef element, CFStringRef notification,
                       void* self);

  CfOwned<AXObserverRef> observer_;
  CfOwned<AXUIElementRef> app_;
  bool changed_ = false;
};

}  // namespace deskhand::platform::mac
