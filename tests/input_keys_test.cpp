/*
 * Checks the key table and the "key" command from request to journal. Each combination runs
 * through protocol::handle on a fresh simulated desktop, and for accepted ones the recorded
 * journal is compared whole with one built by keyStroke, so an extra event, a wrong flag or a
 * changed pause fails the test. Bad combinations must give their exact error text and leave the
 * journal empty.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "input/input.h"
#include "protocol/protocol.h"
#include "tests/support/expected_journal.h"
#include "tests/support/prepared_desktop.h"

namespace deskhand {
namespace {

using Json = nlohmann::json;
using testing::ExpectedJournal;
using testing::PreparedDesktop;

// Each modifier is one bit, so a combination is their OR: cmd+shift is 0x120000.
constexpr std::int64_t kShift = 0x20000, kControl = 0x40000, kAlternate = 0x80000,
                       kCommand = 0x100000;

// Down and up carry the same flags and pid, and each is followed by 20 ms, so a pause comes after
// the release too.
ExpectedJournal keyStroke(int code, std::int64_t flags, Json pid) {
  ExpectedJournal e;
  e.key(code, true, flags, pid).sleep(20).key(code, false, flags, pid).sleep(20);
  return e;
}

// The macOS virtual key codes, by name, in the table's own order.
TEST(Keys, HoldsTheSeventySixNamesWithTheirCodes) {
  const std::string names =
      "a s d f h g z x c v b q w e r y t 1 2 3 4 6 5 = 9 7 - 8 0 ] o u [ i p l j ' k ; \\ , / "
      "n m . ` return enter tab space delete backspace escape esc forwarddelete home end pageup "
      "pagedown left right down up f1 f2 f3 f4 f5 f6 f7 f8 f9 f10 f11 f12";
  const std::uint16_t codes[] = {
      0,   1,   2,   3,   4,   5,   6,   7,   8,   9,  11,  12, 13, 14, 15,  16,  17,  18,  19,
      20,  21,  22,  23,  24,  25,  26,  27,  28,  29, 30,  31, 32, 33, 34,  35,  37,  38,  39,
      40,  41,  42,  43,  44,  45,  46,  47,  50,  36, 36,  48, 49, 51, 51,  53,  53,  117, 115,
      119, 116, 121, 123, 124, 125, 126, 122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
  PreparedDesktop sim("{}");
  std::istringstream in(names);
  std::vector<std::string> listed;
  for (std::string name; in >> name;) listed.push_back(name);
  // Fatal, because the loop below indexes codes by position in listed.
  ASSERT_EQ(listed.size(), std::size(codes));
  // With every listed name found below, equal sizes also prove that the table holds no further
  // name.
  EXPECT_EQ(input::KEYS.size(), listed.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const auto it = input::KEYS.find(listed[i]);
    ASSERT_NE(it, input::KEYS.end()) << listed[i];
    EXPECT_EQ(it->second, codes[i]) << listed[i];
  }
}

struct ComboCase {
  std::string keys;
  int code;
  std::int64_t flags;
};

// The last plain key wins: "a+b" presses only b, code 11. Modifiers may stand on either side of
// it, "cmd++c" shows an empty piece being skipped, and blanks around a piece are trimmed, Unicode
// ones included.
TEST(KeyCombination, PressesOneKeyWithExactlyItsModifierFlags) {
  const ComboCase cases[] = {
      {"cmd+c", 8, kCommand},
      {"Cmd+Shift+T", 17, kCommand | kShift},
      {" cmd + c ", 8, kCommand},
      {"c+cmd", 8, kCommand},
      {"return", 36, 0},
      {"enter", 36, 0},
      {"F5", 96, 0},
      {"a+b", 11, 0},
      {"cmd++c", 8, kCommand},
      {"command+meta+super+win+cmd+v", 9, kCommand},
      {"control+ctrl+option+opt+alt+shift+left", 123, kControl | kAlternate | kShift},
      {"\t\xE3\x80\x80"
       "ctrl\xC2\xA0+\xE2\x80\x89"
       "space",
       49, kControl},  // tab, U+3000, U+00A0, U+2009
      {"shift+=", 24, kShift},
      {"\\", 42, 0},
      {"`", 50, 0},
  };
  for (const ComboCase& c : cases) {
    for (const Json& pid : {Json(nullptr), Json(42)}) {
      PreparedDesktop sim("{}");
      Json request = {{"cmd", "key"}, {"keys", c.keys}};
      // The key is left out rather than sent as null; the journal must still show a null pid.
      if (!pid.is_null()) request["pid"] = pid;
      EXPECT_EQ(protocol::handle(sim.os(), request), (Json{{"ok", true}})) << c.keys;
      EXPECT_EQ(sim.journal(), keyStroke(c.code, c.flags, pid).entries()) << c.keys;
    }
  }
}

struct ErrorCase {
  Json keys;
  std::string error;
};

// The first unknown name is reported, lower-cased, even when a valid key follows. A piece of
// blanks trims to an empty name and is refused, while the wholly empty piece in "cmd++c" is
// accepted.
TEST(KeyCombination, RefusesBadCombinationsWithNothingPosted) {
  const ErrorCase cases[] = {
      {"cmd+shift", "没写按哪个键"},
      {"", "没写按哪个键"},
      {"+", "没写按哪个键"},
      {"++", "没写按哪个键"},
      {nullptr, "没写按哪个键"},
      {17, "没写按哪个键"},
      {"cmd+foo+c", "不认识的键：foo"},
      {"cmd+ +c", "不认识的键："},
      {"!", "不认识的键：!"},
      {"fn+f1", "不认识的键：fn"},
      {"cmd+FOO+bar", "不认识的键：foo"},
      {"cmd+c\n", "不认识的键：c\n"},                              // line breaks are not trimmed
      {"cmd+\xC3\x89t\xC3\xA9", "不认识的键：\xC3\xA9t\xC3\xA9"},  // "Été" lower-cased
      {"c+ shift +x+nope", "不认识的键：nope"},
  };
  for (const ErrorCase& c : cases) {
    PreparedDesktop sim("{}");
    EXPECT_EQ(protocol::handle(sim.os(), {{"cmd", "key"}, {"keys", c.keys}, {"pid", 3}}),
              (Json{{"ok", false}, {"error", c.error}}))
        << c.keys;
    EXPECT_TRUE(sim.journal().empty()) << c.keys;
  }
  PreparedDesktop sim("{}");
  EXPECT_EQ(protocol::handle(sim.os(), {{"cmd", "key"}}),
            (Json{{"ok", false}, {"error", "没写按哪个键"}}));
  EXPECT_TRUE(sim.journal().empty());
}

// Both events fail but their two 20 ms pauses remain, and the reply is still ok.
TEST(KeyCombination, FailedKeyEventsAreSkippedButTheirPausesStay) {
  PreparedDesktop sim(R"({"failEvents": ["key"]})");
  EXPECT_EQ(protocol::handle(sim.os(), {{"cmd", "key"}, {"keys", "cmd+c"}}), (Json{{"ok", true}}));
  EXPECT_EQ(sim.journal(), ExpectedJournal().sleep(20).sleep(20).entries());
}

}  // namespace
}  // namespace deskhand
