#include "platform/queue_main_loop.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace deskhand::platform {

void QueueMainLoop::runForever() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return !queue_.empty(); });
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    work();
  }
}

void QueueMainLoop::runOnce(double seconds) {
  std::function<void()> work;
  {
    std::unique_lock lock(mutex_);
    const auto wait = std::chrono::duration<double>(seconds);
    if (!ready_.wait_for(lock, wait, [this] { return !queue_.empty(); })) return;
    work = std::move(queue_.front());
    queue_.pop_front();
  }
  work();
}

void QueueMainLoop::runSync(std::function<void()> work) {
  std::mutex doneMutex;
  std::condition_variable doneCv;
  bool done = false;
  runAsync([&] {
    work();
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

void QueueMainLoop::exit(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace deskhand::platform
