#include <vector>

#include "input/input.h"
#include "text/text.h"

namespace deskhand::input {

namespace {

constexpr std::uint16_t kKeyV = 9;
constexpr std::uint32_t kBeforePasteMs = 30;
// The receiving application reads the pasteboard some time after Command-V arrives.
constexpr std::uint32_t kPasteReadMs = 250;
// Lets the receiver take in each piece before the next, as a typist's keys would.
constexpr std::uint32_t kBetweenTextEventsMs = 10;

// Every item in order, each with every type that gives bytes. Absent when an item lists types
// none of which gives any, as a pasteboard that withholds its data does: putting that item back
// would empty it, so the pasteboard must not be touched at all.
std::optional<std::vector<platform::PasteboardItem>> saveContents(Platform& os) {
  std::vector<platform::PasteboardItem> saved;
  for (const platform::PasteboardItem& item : os.pasteboard.items()) {
    platform::PasteboardItem kept;
    for (const platform::PasteboardEntry& entry : item) {
      if (entry.data) kept.push_back(entry);
    }
    if (kept.empty() && !item.empty()) return std::nullopt;
    saved.push_back(std::move(kept));
  }
  return saved;
}

// Sends the characters inside keyboard events, so the pasteboard is neither read nor written.
// Stops at the first piece that cannot be sent: what follows it would arrive out of place.
std::optional<std::string> typeCharacters(Platform& os, std::string_view text,
                                          std::optional<Pid> pid) {
  bool sentAny = false;
  for (const std::string& piece : text::utf16Pieces(text, platform::kMaxTextEventUnits)) {
    if (!os.events.postText(src, piece, pid)) {
      return sentAny ? "剪贴板用不了，文字按键也发不出去，只打出了前面一部分"
                     : "剪贴板用不了，文字按键也发不出去，什么都没打";
    }
    sentAny = true;
    pause(os, kBetweenTextEventsMs);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> typeText(Platform& os, std::string_view text, std::optional<Pid> pid) {
  // A read that asks the user would stop the agent at an alert; one that is denied gives
  // nothing to put back, and the user's clipboard would be lost.
  if (os.pasteboard.access() != platform::PasteAccess::Allowed)
    return typeCharacters(os, text, pid);
  const std::optional<std::vector<platform::PasteboardItem>> saved = saveContents(os);
  if (!saved) return typeCharacters(os, text, pid);
  os.pasteboard.clear();
  os.pasteboard.setString(text, /*transient=*/true);
  const std::int64_t oursAt = os.pasteboard.changeCount();
  pause(os, kBeforePasteMs);
  strokeKey(os, kKeyV, platform::kFlagCommand, pid);
  pause(os, kPasteReadMs);
  // Whatever another program copied during the paste is the user's newer clipboard; putting
  // the saved contents back over it would lose it.
  if (os.pasteboard.changeCount() != oursAt) return std::nullopt;
  os.pasteboard.clear();
  if (!saved->empty()) os.pasteboard.write(*saved);
  return std::nullopt;
}

}  // namespace deskhand::input
