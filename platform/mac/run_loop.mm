#import <Foundation/Foundation.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/mac/services.h"

namespace deskhand::platform::mac {

double MacClock::nowSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void MacClock::sleepMs(std::uint32_t ms) { usleep(static_cast<useconds_t>(ms) * 1000); }

void MacMainLoop::runForever() { [[NSRunLoop mainRunLoop] run]; }

void MacMainLoop::runOnce(double seconds) {
  [[NSRunLoop mainRunLoop] runMode:NSDefaultRunLoopMode
                        beforeDate:[NSDate dateWithTimeIntervalSinceNow:seconds]];
}

void MacMainLoop::runSync(std::function<void()> work) {
  dispatch_sync(dispatch_get_main_queue(), ^{
    work();
  });
}

void MacMainLoop::runAsync(std::function<void()> work) {
  dispatch_async(dispatch_get_main_queue(), ^{
    work();
  });
}

void MacMainLoop::exit(int status) {
  std::fflush(stdout);
  std::exit(status);
}

}  // namespace deskhand::platform::mac
