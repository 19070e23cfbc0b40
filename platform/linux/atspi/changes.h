// Change events of an application, as AT-SPI sends them: the listeners are registered on the
// accessibility bus only while a wait watches, so that applications stay quiet otherwise.
#pragma once

#include <atspi/atspi.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/linux/atspi/session.h"
#include "platform/platform.h"

namespace deskhand::platform::linux_desktop {

class AtspiChanges final : public Changes {
 public:
  // forget: drops what the backend learnt of the desktop so far; called after every wait, as
  // what was read before a change is stale after it.
  AtspiChanges(AtspiSession& session, std::function<void()> forget);
  ~AtspiChanges() override;
  AtspiChanges(const AtspiChanges&) = delete;
  AtspiChanges& operator=(const AtspiChanges&) = delete;

  void watch(Pid pid) override;
  bool waitForChange(std::uint32_t ms) override;
  void unwatch() override;

 private:
  static void onEvent(AtspiEvent* event, void* self);
  // Runs the GLib main context, where libatspi delivers events, until a change of the watched
  // application has arrived or the time is up; true when one has.
  bool runUntilChange(std::chrono::milliseconds within);

  AtspiSession& session_;
  std::function<void()> forget_;
  AtspiEventListener* listener_ = nullptr;
  std::shared_ptr<AtspiAccessible> app_;
  std::string busName_;
  bool changed_ = false;
};

}  // namespace deskhand::platform::linux_desktop
