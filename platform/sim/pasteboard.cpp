/*
 * Serves a clipboard kept as plain data in the shared State, beside a counter that rises by one
 * with each change. The public calls first take the lock through look(), which also applies
 * timeline entries already due, so a read sees what other programs have copied by now. The calls
 * that edit the items finish in changed(), which counts and journals the result.
 */
#include "platform/sim/services.h"

namespace deskhand::sim {

bool SimPasteboard::available() {
  auto lock = s_.look();
  return s_.desktop.input.clipboard;
}

platform::PasteAccess SimPasteboard::access() {
  auto lock = s_.look();
  return s_.desktop.pasteboardAccess;
}

std::vector<platform::PasteboardItem> SimPasteboard::items() {
  auto lock = s_.look();
  switch (s_.desktop.pasteboardAccess) {
    case platform::PasteAccess::Allowed:
      break;
    case platform::PasteAccess::WouldPrompt:
      s_.record("prompt", {{"what", "paste"}});
      break;
    case platform::PasteAccess::Denied: {
      // Blanks a copy, so the stored data outlives the denial.
      std::vector<platform::PasteboardItem> withheld = s_.pasteboard;
      for (platform::PasteboardItem& item : withheld)
        for (platform::PasteboardEntry& entry : item) entry.data.reset();
      return withheld;
    }
  }
  return s_.pasteboard;
}

std::int64_t SimPasteboard::changeCount() {
  auto lock = s_.look();
  return s_.changeCount;
}

// Needs the caller's lock, since look() here would lock the same mutex twice. Call it after the
// edit, because it journals the items as they now stand.
void SimPasteboard::changed(std::string_view what, bool transient) {
  ++s_.changeCount;
  Json entry = {{"do", what}, {"items", pasteboardJson(s_.pasteboard)}};
  if (transient) entry["transient"] = true;
  s_.record("pasteboard", entry);
}

void SimPasteboard::clear() {
  auto lock = s_.look();
  s_.pasteboard.clear();
  changed("clear");
}

void SimPasteboard::setString(std::string_view text, bool transient) {
  auto lock = s_.look();
  s_.pasteboard = {{{"public.utf8-plain-text", std::string(text)}}};
  changed("setString", transient);
}

void SimPasteboard::write(const std::vector<platform::PasteboardItem>& items) {
  auto lock = s_.look();
  for (const platform::PasteboardItem& item : items) {
    platform::PasteboardItem kept;
    for (const platform::PasteboardEntry& entry : item)
      if (entry.data) kept.push_back(entry);
    // Adds to what is there, so replacing the contents takes a clear() first, which counts as a
    // change of its own.
    if (!kept.empty()) s_.pasteboard.push_back(std::move(kept));
  }
  changed("write");
}

}  // namespace deskhand::sim
