// The main loop on Linux: the work queue, with libatspi's GLib main context pumped before each
// piece of work and while idle, so that the events that keep its cache fresh are taken in and
// do not pile up. Each piece of work is one request: the backend forgets what it learnt during
// the previous one.
#pragma once

#include <functional>

#include "platform/queue_main_loop.h"

namespace deskhand::platform::linux_desktop {

class GlibQueueMainLoop : public QueueMainLoop {
 public:
  GlibQueueMainLoop(std::function<void()> beginRequest, std::function<void()> beforeExit)
      : beginRequest_(std::move(beginRequest)), beforeExit_(std::move(beforeExit)) {}
  void runForever() override;
  void runOnce(double seconds) override;
  void runAsync(std::function<void()> work) override;

 protected:
  void finish() override { beforeExit_(); }

 private:
  std::function<void()> beginRequest_;
  std::function<void()> beforeExit_;
};

// Dispatches what is pending on the default GLib main context, without waiting.
void pumpGlib();

}  // namespace deskhand::platform::linux_desktop
