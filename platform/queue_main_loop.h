// A main loop made of a work queue served by the thread that runs it; used by the backends
// whose OS has no main run loop of its own to lend (the simulated desktop, Linux).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/platform.h"

namespace deskhand::platform {

class QueueMainLoop : public MainLoop {
 public:
  void runForever() override;
  void runOnce(double seconds) override;
  void runSync(std::function<void()> work) override;
  void runAsync(std::function<void()> work) override;
  // Flushes the standard streams and ends the process without running static destructors,
  // which the main thread may still be using.
  [[noreturn]] void exit(int status) override;

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace deskhand::platform
