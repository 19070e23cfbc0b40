// "wait": waits until an application's interface shows (or stops showing) an element, or its
// front window's title, woken by the platform's change events and a slow poll.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "reading/reading.h"

namespace deskhand::waiting {

// What to wait for; every condition given must hold together.
struct Condition {
  std::string text;   // "" for none: an element that "find" finds by it
  bool gone = false;  // wait until nothing matches text any more
  std::string title;  // "" for none: text the front window's title contains
};

// The longest wait, and the one taken when none is asked for.
inline constexpr std::int64_t kMaxWaitMs = 60000;
inline constexpr std::int64_t kDefaultWaitMs = 5000;

// The error a condition with nothing to wait for gets; absent when it has something.
std::optional<std::string> whyNothingToWait(const Condition& condition);

// Called at every wake-up of the wait (about once a second at least) with the milliseconds
// waited so far; returning false ends the wait there.
using Progress = std::function<bool(std::int64_t waitedMs)>;

// The reply of "wait" for pid: as soon as the condition holds {"ok": true, "ms", "els" (for an
// element awaited to appear), "app", "title"}, with "ms" 0 when it held at once; otherwise,
// after ms or when progress says stop, the error saying what was awaited and for how long.
// Reading a hung application costs no more than what is left of ms.
struct WaitReply {
  nlohmann::json object;
  std::optional<std::vector<reading::Record>> els;  // written as the reply's "els"
};
WaitReply waitFor(Platform& os, Pid pid, const Condition& condition, std::int64_t ms,
                  const Progress& progress = {});

}  // namespace deskhand::waiting
