// Runs completions one after another on one thread of its own, started with the first one: the
// OS hands completions to other threads, and a thread per completion would pile up without
// bound under a flood of requests.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace deskhand::platform {

class CompletionThread {
 public:
  CompletionThread() = default;
  ~CompletionThread();  // runs what is queued, then joins
  CompletionThread(const CompletionThread&) = delete;
  CompletionThread& operator=(const CompletionThread&) = delete;

  // Queues work behind what is queued already. False when the thread cannot be started; the
  // work then never runs.
  [[nodiscard]] bool post(std::function<void()> work);
  // Returns when everything queued so far has run. Called from a completion, it runs the rest
  // of the queue itself, since the thread cannot wait for itself.
  void drain();

 private:
  void serve();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> queue_;
  bool busy_ = false;  // a completion is running on the thread
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace deskhand::platform
