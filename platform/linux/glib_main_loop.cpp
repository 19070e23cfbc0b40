#include "platform/linux/glib_main_loop.h"

#include <glib.h>

namespace deskhand::platform::linux_desktop {

namespace {
// How long the idle loop waits for work before it takes in the events again.
constexpr double kIdleTurnSeconds = 0.25;
// A bound on one pump, in case events keep coming faster than they are dispatched.
constexpr int kMaxDispatches = 10000;
}  // namespace

void pumpGlib() {
  for (int i = 0; i < kMaxDispatches && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

void GlibQueueMainLoop::runForever() {
  watchSignals();
  for (;;) {
    pumpGlib();
    QueueMainLoop::runOnce(kIdleTurnSeconds);
  }
}

void GlibQueueMainLoop::runOnce(double seconds) {
  pumpGlib();
  QueueMainLoop::runOnce(seconds);
}

void GlibQueueMainLoop::runAsync(std::function<void()> work) {
  QueueMainLoop::runAsync([this, work = std::move(work)] {
    pumpGlib();
    beginRequest_();
    work();
  });
}

}  // namespace deskhand::platform::linux_desktop
