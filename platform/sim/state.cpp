/*
 * Keeps the changing side of the simulated desktop in step with a virtual clock. Services enter
 * through look(), which locks the state and applies the timeline entries whose time has come.
 * Moving the clock with advance() applies nothing by itself, so an entry takes effect at the first
 * look() after it is due.
 */
#include "platform/sim/state.h"

#include <algorithm>
#include <limits>

#include "platform/sim/bytes.h"

namespace deskhand::sim {

// Members are initialised in their declared order: the reference and the copies are taken while
// loaded still owns the Desktop, and desktop_ takes it over afterwards. The reference stays good
// because moving the pointer does not move the object.
State::State(std::unique_ptr<Desktop> loaded, std::unique_ptr<Journal> journal)
    : desktop(*loaded),
      frontmost(loaded->frontmost),
      permissions(loaded->permissions),
      pasteboard(loaded->pasteboard),
      apps(loaded->apps),
      desktop_(std::move(loaded)),
      journal_(std::move(journal)),
      applied_(desktop.timeline.size(), false) {}

std::unique_lock<std::mutex> State::look() {
  std::unique_lock lock(mutex_);
  applyTimeline();
  return lock;
}

void State::advance(double ms) {
  // A huge "axReadMs" would carry the clock to infinity in a few reads, and the journal would
  // write its time as null.
  nowMs_ = std::min(nowMs_ + ms, std::numeric_limits<double>::max());
}

void State::applyTimeline() {
  for (std::size_t i = 0; i < desktop.timeline.size(); ++i) {
    const TimelineEntry& change = desktop.timeline[i];
    // Each entry is applied once, so a later look() does not undo what the agent has changed
    // since.
    if (applied_[i] || change.t > nowMs_) continue;
    applied_[i] = true;
    // An entry can also set this to empty, which leaves no application in front.
    if (change.frontmost) frontmost = *change.frontmost;
    if (change.permissions) permissions = *change.permissions;
    if (change.apps) apps = *change.apps;
    if (change.pasteboard) {
      pasteboard = *change.pasteboard;
      ++changeCount;
    }
  }
}

const App* State::app(Pid pid) const {
  for (const App& a : apps)
    if (a.pid == pid) return &a;
  return nullptr;
}

// The time may already have passed if the clock moved since the last look().
std::optional<double> State::nextChange() const {
  // The timeline is sorted by time.
  for (std::size_t i = 0; i < desktop.timeline.size(); ++i)
    if (!applied_[i]) return desktop.timeline[i].t;
  return std::nullopt;
}

Json pasteboardJson(const std::vector<platform::PasteboardItem>& items) {
  Json out = Json::array();
  for (const platform::PasteboardItem& item : items) {
    Json object = Json::object();
    for (const platform::PasteboardEntry& entry : item) {
      if (!entry.data)
        object[entry.type] = {{"error", true}};
      else if (isValidUtf8(*entry.data))
        object[entry.type] = *entry.data;
      else
        object[entry.type] = {{"base64", encodeBase64(*entry.data)}};
    }
    out.push_back(std::move(object));
  }
  return out;
}

}  // namespace deskhand::sim
