/*
 * Holds the two process-wide objects the input code shares, the event source and the key table,
 * and the functions that fill them. Both start out empty, so createSrc and buildKeys have to run
 * before events are posted or key names looked up. Neither takes a lock.
 */
#include <utility>

#include "input/input.h"

namespace deskhand::input {

platform::EventSource src;

void createSrc(Platform& os) { src = os.events.createSource(); }

std::unordered_map<std::string, std::uint16_t> KEYS;

void buildKeys() {
  // macOS virtual key codes; single characters are the keys that type them on a US layout.
  static const std::pair<const char*, std::uint16_t> kPairs[] = {
      {"a", 0},          {"s", 1},       {"d", 2},        {"f", 3},
      {"h", 4},          {"g", 5},       {"z", 6},        {"x", 7},
      {"c", 8},          {"v", 9},       {"b", 11},       {"q", 12},
      {"w", 13},         {"e", 14},      {"r", 15},       {"y", 16},
      {"t", 17},         {"1", 18},      {"2", 19},       {"3", 20},
      {"4", 21},         {"6", 22},      {"5", 23},       {"=", 24},
      {"9", 25},         {"7", 26},      {"-", 27},       {"8", 28},
      {"0", 29},         {"]", 30},      {"o", 31},       {"u", 32},
      {"[", 33},         {"i", 34},      {"p", 35},       {"l", 37},
      {"j", 38},         {"'", 39},      {"k", 40},       {";", 41},
      {"\\", 42},        {",", 43},      {"/", 44},       {"n", 45},
      {"m", 46},         {".", 47},      {"`", 50},       {"return", 36},
      {"enter", 36},     {"tab", 48},    {"space", 49},   {"delete", 51},
      {"backspace", 51}, {"escape", 53}, {"esc", 53},     {"forwarddelete", 117},
      {"home", 115},     {"end", 119},   {"pageup", 116}, {"pagedown", 121},
      {"left", 123},     {"right", 124}, {"down", 125},   {"up", 126},
      {"f1", 122},       {"f2", 120},    {"f3", 99},      {"f4", 118},
      {"f5", 96},        {"f6", 97},     {"f7", 98},      {"f8", 100},
      {"f9", 101},       {"f10", 109},   {"f11", 103},    {"f12", 111},
  };
  // Clearing first lets a second call build the same table again.
  KEYS.clear();
  // The names must be lower case, since parse lowers a combination before looking it up. Several
  // names may share a code, as "return" and "enter" share 36, but a repeated name would keep its
  // first code.
  for (const auto& [name, code] : kPairs) KEYS.emplace(name, code);
}

}  // namespace deskhand::input
