/*
 * Serves a mutex-guarded queue on the thread that calls runOnce, while other threads add work or
 * ask for a stop. Both requests wake the same condition variable, and a pending stop is taken
 * ahead of queued work. Work runs with the mutex released, so it may itself call runAsync or stop.
 */
#include "platform/queue_main_loop.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/stop_signals.h"

namespace deskhand::platform {

namespace {
// How long an idle turn of runForever waits; work and stops wake it at once.
constexpr double kIdleTurnSeconds = 3600;
}  // namespace

void QueueMainLoop::watchSignals() {
  watchStopSignals([this](int signal) { stop(signal); });
}

void QueueMainLoop::runForever() {
  watchSignals();
  for (;;) runOnce(kIdleTurnSeconds);
}

void QueueMainLoop::runOnce(double seconds) {
  std::function<void()> work;
  int signal = 0;
  {
    std::unique_lock lock(mutex_);
    const auto wait = std::chrono::duration<double>(seconds);
    if (!ready_.wait_for(lock, wait, [this] { return !queue_.empty() || stopSignal_ != 0; })) {
      return;
    }
    signal = stopSignal_;
    if (signal == 0) {
      work = std::move(queue_.front());
      queue_.pop_front();
    }
  }
  if (signal != 0) {
    finish();
    std::fflush(stdout);
    std::fflush(stderr);
    endBySignal(signal);
  }
  work();
}

void QueueMainLoop::runSync(std::function<void()> work) {
  std::mutex doneMutex;
  std::condition_variable doneCv;
  bool done = false;
  runAsync([&] {
    work();
    // Notifying under the lock keeps doneCv alive until notify_one returns, since the waiter
    // cannot leave and destroy these locals sooner. Calling runSync from the loop's own thread
    // would wait forever.
    std::lock_guard lock(doneMutex);
    done = true;
    doneCv.notify_one();
  });
  std::unique_lock lock(doneMutex);
  doneCv.wait(lock, [&] { return done; });
}

void QueueMainLoop::runAsync(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
  }
  ready_.notify_one();
}

void QueueMainLoop::stop(int signal) {
  {
    std::lock_guard lock(mutex_);
    // The first signal wins; later ones do not replace it.
    if (stopSignal_ == 0) stopSignal_ = signal;
  }
  ready_.notify_one();
}

void QueueMainLoop::exit(int status) {
  finish();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace deskhand::platform
