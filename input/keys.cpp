/*
 * Turns a combination such as "cmd+shift+t" into one key code with modifier flags and posts that
 * key down and up. pressKeys has parse lower the text, split it at the plus signs and look up each
 * piece, first among the modifiers, then in KEYS. An unknown piece or a missing key gives an error
 * text and no event. Until buildKeys has filled KEYS, every key name is unknown; strokeKey takes a
 * bare code and does not depend on the table.
 */
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "input/input.h"
#include "text/text.h"

namespace deskhand::input {

namespace {

constexpr std::uint32_t kKeyHoldMs = 20;

struct Combination {
  EventFlags flags = 0;
  std::uint16_t code = 0;
};

// Spaces, tabs and the other Unicode space separators; line breaks are kept.
bool isBlank(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }

std::string_view trimBlanks(std::string_view s) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
  const auto length = static_cast<std::int32_t>(s.size());
  std::int32_t begin = 0;
  while (begin < length) {
    std::int32_t next = begin;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    if (!isBlank(c)) break;
    begin = next;
  }
  std::int32_t end = length;
  // Steps back by whole code points, so a space of several bytes goes at once. begin is the floor:
  // a piece of blanks alone ends with end equal to begin and gives an empty view.
  while (end > begin) {
    std::int32_t previous = end;
    UChar32 c;
    U8_PREV(bytes, begin, previous, c);
    if (!isBlank(c)) break;
    end = previous;
  }
  return s.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::optional<EventFlags> modifierFlag(std::string_view word) {
  if (word == "cmd" || word == "command" || word == "meta" || word == "super" || word == "win") {
    return platform::kFlagCommand;
  }
  if (word == "ctrl" || word == "control") return platform::kFlagControl;
  if (word == "alt" || word == "option" || word == "opt") return platform::kFlagAlternate;
  if (word == "shift") return platform::kFlagShift;
  return std::nullopt;
}

// Empty pieces are dropped before trimming, so a piece of blanks alone becomes the empty name.
std::vector<std::string_view> pieces(std::string_view combination) {
  std::vector<std::string_view> out;
  while (!combination.empty()) {
    const std::size_t plus = combination.find('+');
    const std::string_view piece = combination.substr(0, plus);
    combination =
        plus == std::string_view::npos ? std::string_view() : combination.substr(plus + 1);
    if (!piece.empty()) out.push_back(trimBlanks(piece));
  }
  return out;
}

constexpr std::string_view kNoKey = "没写按哪个键";
constexpr std::string_view kUnknownKey = "不认识的键：";

// The whole combination is read before any event goes out, so an error never leaves a key
// half pressed.
std::variant<Combination, std::string> parse(std::string_view combination) {
  const std::string lowered = text::lower(combination);
  Combination result;
  // Code 0 is the key "a", so result.code alone cannot tell whether a key was named.
  bool haveKey = false;
  // The pieces are views into lowered, which therefore has to outlive this loop.
  for (const std::string_view piece : pieces(lowered)) {
    if (const auto flag = modifierFlag(piece)) {
      // Flags are joined by OR, so a repeated modifier changes nothing, and "t+cmd" reads the same
      // as "cmd+t".
      result.flags |= *flag;
      continue;
    }
    const auto key = KEYS.find(std::string(piece));
    if (key == KEYS.end()) return std::string(kUnknownKey) + std::string(piece);
    result.code = key->second;
    haveKey = true;
  }
  if (!haveKey) return std::string(kNoKey);
  return result;
}

}  // namespace

void strokeKey(Platform& os, std::uint16_t code, EventFlags flags, std::optional<Pid> pid) {
  // The flags are set even when empty, so the key carries exactly these modifiers.
  os.events.postKey(src, {.code = code, .down = true, .flags = flags}, pid);
  pause(os, kKeyHoldMs);
  os.events.postKey(src, {.code = code, .down = false, .flags = flags}, pid);
  // Holds the caller until the release has had its time too, so that a following stroke does not
  // run into this one.
  pause(os, kKeyHoldMs);
}

std::optional<std::string> pressKeys(Platform& os, std::string_view combination,
                                     std::optional<Pid> pid) {
  auto parsed = parse(combination);
  if (auto* error = std::get_if<std::string>(&parsed)) return std::move(*error);
  const auto& keys = std::get<Combination>(parsed);
  strokeKey(os, keys.code, keys.flags, pid);
  return std::nullopt;
}

}  // namespace deskhand::input
