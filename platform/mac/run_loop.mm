#import <Foundation/Foundation.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/mac/services.h"
#include "platform/stop_signals.h"

namespace deskhand::platform::mac {

namespace {

// Long enough for a launch that fails to say so; a launch still pending after that is left to
// the system, which goes on with it without the agent.
constexpr std::chrono::seconds kOwedPatience{5};

}  // namespace

void OwedCompletions::add() {
  std::lock_guard lock(mutex_);
  ++owed_;
}

void OwedCompletions::settle() {
  std::lock_guard lock(mutex_);
  --owed_;
  settled_.notify_all();
}

void OwedCompletions::waitForAll() {
  std::unique_lock lock(mutex_);
  settled_.wait_for(lock, kOwedPatience, [this] { return owed_ == 0; });
}

double MacClock::nowSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void MacClock::sleepMs(std::uint32_t ms) { usleep(static_cast<useconds_t>(ms) * 1000); }

// The main run loop never runs empty on the main thread: it stands for the main queue.
void MacMainLoop::runForever() {
  watchStopSignals([this](int signal) {
    stopping_ = true;
    // The main queue is serial: this runs once the work in progress has finished.
    dispatch_async(dispatch_get_main_queue(), ^{
      owed_.waitForAll();
      std::fflush(stdout);
      std::fflush(stderr);
      endBySignal(signal);
    });
  });
  // One turn at a time, so that what system callbacks autorelease while it turns is drained.
  NSRunLoop* loop = [NSRunLoop mainRunLoop];
  for (;;) {
    @autoreleasepool {
      [loop runMode:NSDefaultRunLoopMode beforeDate:[NSDate distantFuture]];
    }
  }
}

void MacMainLoop::runOnce(double seconds) {
  @autoreleasepool {
    [[NSRunLoop mainRunLoop] runMode:NSDefaultRunLoopMode
                          beforeDate:[NSDate dateWithTimeIntervalSinceNow:seconds]];
  }
}

void MacMainLoop::runSync(std::function<void()> work) {
  dispatch_sync(dispatch_get_main_queue(), ^{
    if (stopping_) return;
    @autoreleasepool {
      work();
    }
  });
}

void MacMainLoop::runAsync(std::function<void()> work) {
  dispatch_async(dispatch_get_main_queue(), ^{
    if (stopping_) return;
    @autoreleasepool {
      work();
    }
  });
}

void MacMainLoop::exit(int status) {
  owed_.waitForAll();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace deskhand::platform::mac
