// What the services of one simulated desktop share: the loaded desktop, the parts of it that
// change while the agent runs, the virtual clock, the journal, and the thread that delivers
// completions.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "platform/completion_thread.h"
#include "platform/sim/journal.h"
#include "platform/sim/model.h"

namespace deskhand::sim {

class State {
 public:
  State(std::unique_ptr<Desktop> desktop, std::unique_ptr<Journal> journal);
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // Begins one platform operation: holds the desktop for the caller and first applies every
  // change of the timeline that is due by now.
  [[nodiscard]] std::unique_lock<std::mutex> look();
  // Moves the clock by ms (never negative), stopping at the largest finite time.
  void advance(double ms);
  double nowMs() const { return nowMs_; }
  // Journals an effect at the current virtual time.
  void record(std::string_view op, const Json& fields) { journal_->write(nowMs_, op, fields); }
  const Journal& journal() const { return *journal_; }
  void closeJournal() { journal_->close(); }

  // Runs work later on another thread, as the OS runs completions; false when that thread
  // cannot be started (the work never runs).
  [[nodiscard]] bool runElsewhere(std::function<void()> work) {
    return completions_.post(std::move(work));
  }
  // Returns when all work handed to the other thread has run.
  void finish() { completions_.drain(); }

  Desktop& desktop;
  std::optional<Pid> frontmost;
  Permissions permissions;
  std::vector<platform::PasteboardItem> pasteboard;
  std::int64_t changeCount = 0;
  std::set<Pid> webAXEnabled;  // pids whose application element got "AXManualAccessibility"
  std::vector<App> apps;       // the running applications, as the timeline has last set them

  // The first running app with this pid, or null.
  const App* app(Pid pid) const;
  // The time of the next change of the timeline still to come; absent when none is left.
  std::optional<double> nextChange() const;

 private:
  void applyTimeline();

  std::unique_ptr<Desktop> desktop_;
  std::unique_ptr<Journal> journal_;
  std::mutex mutex_;
  double nowMs_ = 0;
  std::vector<bool> applied_;
  // Last, so that the completions still owed have run before anything else goes.
  platform::CompletionThread completions_;
};

// The journal's form of pasteboard items: text where the bytes are UTF-8, base64 otherwise.
Json pasteboardJson(const std::vector<platform::PasteboardItem>& items);

}  // namespace deskhand::sim
