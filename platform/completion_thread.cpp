#include "platform/completion_thread.h"

#include <system_error>

namespace deskhand::platform {

CompletionThread::~CompletionThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool CompletionThread::post(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { serve(); });
    } catch (const std::system_error&) {  // out of threads or memory for its stack
      return false;
    }
  }
  queue_.push_back(std::move(work));
  changed_.notify_all();
  return true;
}

void CompletionThread::drain() {
  std::unique_lock lock(mutex_);
  if (std::this_thread::get_id() == thread_.get_id()) {
    while (!queue_.empty()) {
      std::function<void()> work = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      work();
      lock.lock();
    }
    return;
  }
  changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void CompletionThread::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and nothing left to run
    std::function<void()> work = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    work();
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace deskhand::platform
