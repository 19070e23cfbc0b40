// What the services of one simulated desktop share: the loaded desktop, the parts of it that
// change while the agent runs, the virtual clock, the journal, and the threads that deliver
// completions.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "platform/sim/journal.h"
#include "platform/sim/model.h"

namespace deskhand::sim {

class State {
 public:
  State(std::unique_ptr<Desktop> desktop, std::unique_ptr<Journal> journal);
  ~State();  // waits for the completion threads
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // Begins one platform operation: holds the desktop for the caller and first applies every
  // change of the timeline that is due by now.
  [[nodiscard]] std::unique_lock<std::mutex> look();
  void advance(double ms) { nowMs_ += ms; }
  double nowMs() const { return nowMs_; }
  // Journals an effect at the current virtual time.
  void record(std::string_view op, const Json& fields) { journal_->write(nowMs_, op, fields); }
  const Journal& journal() const { return *journal_; }
  void closeJournal() { journal_->close(); }

  // Runs work on a thread of its own, as the OS runs completions.
  void runElsewhere(std::function<void()> work);
  // Waits until all work handed to other threads has run (the calling thread excepted).
  void finish();

  Desktop& desktop;
  std::optional<Pid> frontmost;
  Permissions permissions;
  std::vector<platform::PasteboardItem> pasteboard;
  std::int64_t changeCount = 0;
  std::set<Pid> webAXEnabled;  // pids whose application element got "AXManualAccessibility"

 private:
  void applyTimeline();

  std::unique_ptr<Desktop> desktop_;
  std::unique_ptr<Journal> journal_;
  std::mutex mutex_;
  double nowMs_ = 0;
  std::vector<bool> applied_;

  std::mutex threadsMutex_;
  std::vector<std::thread> threads_;
};

// The journal's form of pasteboard items: text where the bytes are UTF-8, base64 otherwise.
Json pasteboardJson(const std::vector<platform::PasteboardItem>& items);

}  // namespace deskhand::sim
