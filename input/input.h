// Synthetic input: the event source, mouse actions, key combinations, typing through the
// pasteboard or, where it may not be read, through keyboard events that carry the characters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/platform.h"

namespace deskhand::input {

using platform::EventFlags;
using platform::MouseButton;
using platform::MouseType;
using platform::Point;

// The process-wide event source, made once at start-up; may hold nothing.
extern platform::EventSource src;
void createSrc(Platform& os);

// Key names to macOS virtual key codes; filled once at start-up by buildKeys, read-only after.
extern std::unordered_map<std::string, std::uint16_t> KEYS;
void buildKeys();

// Why an acting command must do nothing: the error text where the desktop takes no synthetic
// input at all, absent where it takes some. Asked before the first event, so that a machine
// without input answers an error rather than a success nobody saw.
std::optional<std::string> whyNoInput(Platform& os);
// The same for pointer events, which some sessions refuse while they take keys.
std::optional<std::string> whyNoPointer(Platform& os);
// The same for typing, which also needs a clipboard to paste through.
std::optional<std::string> whyNoTyping(Platform& os);

// One mouse event; flags are set only when not empty.
void mouse(Platform& os, MouseType type, Point at, MouseButton button, std::int64_t clicks,
           std::optional<Pid> pid, EventFlags flags);
// A single, double or right click with its pauses.
void click(Platform& os, Point at, bool right, bool dbl, std::optional<Pid> pid);
// "cmd", "ctrl", "alt", "shift" joined by "+"; anything else ignored.
EventFlags modFlags(std::string_view mods);

// The "mouse" request after decoding; absent keys already hold their defaults.
struct MouseRequest {
  std::string kind;
  Point at;
  std::optional<Pid> pid;
  bool rightButton = false;
  std::int64_t clicks = 1;  // already clamped to 1..3
  std::string mods;
  Point to;  // "x2", "y2"
  std::int32_t dy = 0;
  std::int32_t dx = 0;
};
// The error text for an unknown kind, absent when the action ran.
std::optional<std::string> mouseAction(Platform& os, const MouseRequest& request);

// One key down, 20 ms, key up, 20 ms; both events carry exactly these flags (also when empty).
void strokeKey(Platform& os, std::uint16_t code, EventFlags flags, std::optional<Pid> pid);
// Presses one key combination; the error text, absent on success. Nothing is posted on error.
std::optional<std::string> pressKeys(Platform& os, std::string_view combination,
                                     std::optional<Pid> pid);

// Types text by pasting it, then gives the pasteboard back its earlier contents, unless another
// program changed the pasteboard meanwhile: its contents are then left in place. Where the
// pasteboard cannot be read without asking the user, or withholds an item's data, the text goes
// as characters inside keyboard events instead and the pasteboard is left alone. The error
// text, absent on success: only when such events cannot be sent (a desktop that has none).
std::optional<std::string> typeText(Platform& os, std::string_view text, std::optional<Pid> pid);

}  // namespace deskhand::input
