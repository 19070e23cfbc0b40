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
  // Also ends the process on a termination, interrupt or hang-up signal, as stop does.
  void runForever() override;
  void runOnce(double seconds) override;
  void runSync(std::function<void()> work) override;
  void runAsync(std::function<void()> work) override;
  // Flushes the standard streams and ends the process without running static destructors,
  // which the main thread may still be using.
  [[noreturn]] void exit(int status) override;

  // From any thread: once the work in progress has finished (a paste has put the clipboard
  // back), the main thread ends the process as the signal would, after what the backend still
  // owes; no other work runs, so no further request is answered.
  void stop(int signal);

 protected:
  // What the backend must deliver before the process ends, however it ends.
  virtual void finish() {}
  // Makes the stop signals call stop; runForever does it as it starts.
  void watchSignals();

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  int stopSignal_ = 0;  // the signal that asked the process to end; 0 while none has
};

}  // namespace deskhand::platform
