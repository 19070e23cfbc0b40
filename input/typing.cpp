#include <vector>

#include "input/input.h"

namespace deskhand::input {

namespace {

constexpr std::uint16_t kKeyV = 9;
constexpr std::uint32_t kBeforePasteMs = 30;
// The receiving application reads the pasteboard some time after Command-V arrives.
constexpr std::uint32_t kPasteReadMs = 250;

// Every item in order, each with every type that gives bytes; an item none of whose types
// gives any is kept as an empty item.
std::vector<platform::PasteboardItem> saveContents(Platform& os) {
  std::vector<platform::PasteboardItem> saved;
  for (const platform::PasteboardItem& item : os.pasteboard.items()) {
    platform::PasteboardItem kept;
    for (const platform::PasteboardEntry& entry : item) {
      if (entry.data) kept.push_back(entry);
    }
    saved.push_back(std::move(kept));
  }
  return saved;
}

}  // namespace

void typeText(Platform& os, std::string_view text, std::optional<Pid> pid) {
  const std::vector<platform::PasteboardItem> saved = saveContents(os);
  os.pasteboard.clear();
  os.pasteboard.setString(text, /*transient=*/true);
  const std::int64_t oursAt = os.pasteboard.changeCount();
  pause(os, kBeforePasteMs);
  strokeKey(os, kKeyV, platform::kFlagCommand, pid);
  pause(os, kPasteReadMs);
  // Whatever another program copied during the paste is the user's newer clipboard; putting
  // the saved contents back over it would lose it.
  if (os.pasteboard.changeCount() != oursAt) return;
  os.pasteboard.clear();
  if (!saved.empty()) os.pasteboard.write(saved);
}

}  // namespace deskhand::input
