/*
 * Checks the "mouse" command from request to journal: which events it posts, in what order, with
 * which pauses, button, click count, flags and pid. Apart from the modifier test, which calls
 * input::modFlags directly, the tests run a request through protocol::handle on a fresh simulated
 * desktop and compare what it recorded with the expected entries. clickSequence and dragSequence
 * spell out the two long sequences, and the parameterized suites vary the kind, the keys of a
 * press and the scroll amounts. Refused kinds must post nothing, and events that cannot be created
 * must be left out without disturbing the rest.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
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

constexpr int kMoved = 5, kLeftDown = 1, kLeftUp = 2, kRightDown = 3, kRightUp = 4,
              kLeftDragged = 6;
constexpr int kLeft = 0, kRight = 1;
constexpr std::int64_t kShift = 0x20000, kControl = 0x40000, kAlternate = 0x80000,
                       kCommand = 0x100000;
// Stands for two things in the calls below: null flags, when no modifier was decoded, and a null
// pid, when the request names none.
const Json kNone = nullptr;

// A single click is move, 40 ms, down, 30 ms, up, so 70 ms in all; a double adds 60 ms, a second
// down with click count 2, 30 ms and its up, 160 ms in all. No pause follows the last release.
ExpectedJournal clickSequence(double x, double y, Json pid, bool right, bool dbl) {
  const int button = right ? kRight : kLeft;
  const int down = right ? kRightDown : kLeftDown;
  const int up = right ? kRightUp : kLeftUp;
  ExpectedJournal e;
  // The move is sent with the left button and click count 1 even when the click is a right one.
  e.mouse(kMoved, x, y, kLeft, 1, kNone, pid).sleep(40);
  e.mouse(down, x, y, button, 1, kNone, pid).sleep(30);
  e.mouse(up, x, y, button, 1, kNone, pid);
  if (dbl) {
    e.sleep(60).mouse(down, x, y, button, 2, kNone, pid).sleep(30);
    e.mouse(up, x, y, button, 2, kNone, pid);
  }
  return e;
}

// The press is followed at once by the first dragged point; each of the twelve points is followed
// by 20 ms, so the release comes at 40 + 12 * 20 = 280 ms.
ExpectedJournal dragSequence(double x, double y, double x2, double y2, Json pid) {
  ExpectedJournal e;
  e.mouse(kMoved, x, y, kLeft, 1, kNone, pid).sleep(40);
  e.mouse(kLeftDown, x, y, kLeft, 1, kNone, pid);
  for (int i = 1; i <= 12; ++i) {
    // Multiplying before dividing makes the last step land on the end for the points used here:
    // from 0 to 120 they are 10, 20 and so on to 120. Ends so far apart that x2 - x overflows
    // cannot use this formula and have their own test below.
    e.mouse(kLeftDragged, x + (x2 - x) * i / 12, y + (y2 - y) * i / 12, kLeft, 1, kNone, pid);
    e.sleep(20);
  }
  return e.mouse(kLeftUp, x2, y2, kLeft, 1, kNone, pid);
}

struct MouseCase {
  // Becomes part of the test's name, so it must be unique within the suite and hold nothing but
  // letters, digits and underscores.
  std::string name;
  Json request;  // "cmd" is added
  ExpectedJournal journal;
};

class MouseKinds : public ::testing::TestWithParam<MouseCase> {};

TEST_P(MouseKinds, PostsTheSequenceWithItsPausesAndAnswersOk) {
  PreparedDesktop sim("{}");
  Json request = GetParam().request;
  request["cmd"] = "mouse";
  EXPECT_EQ(protocol::handle(sim.os(), request), (Json{{"ok", true}}));
  EXPECT_EQ(sim.journal(), GetParam().journal.entries());
}

// Coordinates that are missing count as 0, so a move without a point goes to 0,0 and a drag
// without an end finishes there. A "dragmove" or an "up" is posted on its own, with no "down"
// needed before it.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MouseKinds,
    ::testing::Values(MouseCase{"ClickAtHidLevel",
                                {{"kind", "click"}, {"x", 100}, {"y", 200}},
                                clickSequence(100, 200, kNone, false, false)},
                      MouseCase{"ClickToPid",
                                {{"kind", "click"}, {"x", 100}, {"y", 200}, {"pid", 42}},
                                clickSequence(100, 200, 42, false, false)},
                      MouseCase{"DoubleWithFractionalPoint",
                                {{"kind", "double"}, {"x", 10.5}, {"y", -3.25}, {"pid", 7}},
                                clickSequence(10.5, -3.25, 7, false, true)},
                      MouseCase{"RightMovesWithTheLeftButton",
                                {{"kind", "right"}, {"x", 1}, {"y", 2}},
                                clickSequence(1, 2, kNone, true, false)},
                      MouseCase{"MoveWithoutPoint",
                                {{"kind", "move"}},
                                ExpectedJournal().mouse(kMoved, 0, 0, kLeft, 1, kNone, kNone)},
                      MouseCase{"DragmoveWithoutPrecedingDown",
                                {{"kind", "dragmove"}, {"x", 5}, {"y", 6}, {"pid", 3}},
                                ExpectedJournal().mouse(kLeftDragged, 5, 6, kLeft, 1, kNone, 3)},
                      MouseCase{"DragInTwelveSteps",
                                {{"kind", "drag"}, {"x", 0}, {"y", 0}, {"x2", 120}, {"y2", 60}},
                                dragSequence(0, 0, 120, 60, kNone)},
                      MouseCase{"DragWithoutEndEndsAtZero",
                                {{"kind", "drag"}, {"x", 30}, {"y", 90.5}, {"pid", 9}},
                                dragSequence(30, 90.5, 0, 0, 9)},
                      MouseCase{"ScrollMovesThenScrollsAtThePoint",
                                {{"kind", "scroll"}, {"x", 4}, {"y", 8}, {"dy", 3}},
                                ExpectedJournal()
                                    .mouse(kMoved, 4, 8, kLeft, 1, kNone, kNone)
                                    .scroll(3, 0, 4, 8, kNone)},
                      // Posted to a process, the move leaves the real pointer where it was: only
                      // the point the scroll itself carries puts it in the right place.
                      MouseCase{
                          "ScrollToAProcessCarriesItsPoint",
                          {{"kind", "scroll"}, {"x", 250.5}, {"y", 40}, {"dx", -2}, {"pid", 7}},
                          ExpectedJournal()
                              .mouse(kMoved, 250.5, 40, kLeft, 1, kNone, 7)
                              .scroll(0, -2, 250.5, 40, 7)},
                      MouseCase{"UpWithoutModsLeavesFlagsAlone",
                                {{"kind", "up"}, {"x", 1}, {"y", 1}, {"pid", 5}},
                                ExpectedJournal().mouse(kLeftUp, 1, 1, kLeft, 1, kNone, 5)},
                      MouseCase{"RightButtonUp",
                                {{"kind", "up"}, {"button", "right"}, {"clicks", 2}},
                                ExpectedJournal().mouse(kRightUp, 0, 0, kRight, 2, kNone, kNone)}),
    [](const ::testing::TestParamInfo<MouseCase>& info) { return info.param.name; });

// The dragged points are the start plus i/12 of the way; the twelfth is the end itself.
TEST(MouseDrag, StepsAreEvenAndTheReleaseIsAtTheEnd) {
  PreparedDesktop sim("{}");
  protocol::handle(sim.os(), {{"cmd", "mouse"}, {"kind", "drag"}, {"x2", 120}, {"y2", 60}});
  std::vector<std::pair<double, double>> dragged;
  for (const Json& entry : sim.journal()) {
    if (entry["op"] == "mouse" && entry["type"] == kLeftDragged) {
      dragged.emplace_back(entry["x"].get<double>(), entry["y"].get<double>());
    }
  }
  ASSERT_EQ(dragged.size(), 12u);
  EXPECT_EQ(dragged.front(), std::make_pair(10.0, 5.0));
  EXPECT_EQ(dragged.back(), std::make_pair(120.0, 60.0));
  EXPECT_EQ(sim.journal().back()["type"], kLeftUp);
  // The journal's clock moves by the pauses: 40 ms after the move and 12 * 20 ms while dragging.
  EXPECT_EQ(sim.journal().back()["t"], 280);
}

// Between far points of opposite sign the difference of the ends is past the largest double;
// every dragged point must still be a finite number between them, ending on the end point.
TEST(MouseDrag, StepsBetweenExtremePointsStayFiniteAndInOrder) {
  constexpr double kMax = std::numeric_limits<double>::max();
  struct Ends {
    double x, x2;
  };
  // From -1e308 to 1e308 the difference is 2e308, past the largest double of about 1.8e308. In the
  // pairs with 0 the difference still fits, but multiplying it by the step number before dividing
  // would overflow.
  for (const Ends& e : {Ends{-1e308, 1e308}, Ends{kMax, -kMax}, Ends{0, kMax}, Ends{-kMax, 0}}) {
    PreparedDesktop sim("{}");
    // y runs between the same ends in the opposite direction, so a single drag covers a rising and
    // a falling axis.
    protocol::handle(
        sim.os(),
        {{"cmd", "mouse"}, {"kind", "drag"}, {"x", e.x}, {"y", e.x2}, {"x2", e.x2}, {"y2", e.x}});
    std::vector<double> xs;
    for (const Json& entry : sim.journal()) {
      if (entry["op"] != "mouse") continue;
      ASSERT_TRUE(entry["x"].is_number() && entry["y"].is_number()) << entry;
      if (entry["type"] == kLeftDragged) xs.push_back(entry["x"].get<double>());
    }
    ASSERT_EQ(xs.size(), 12u);
    const bool rising = e.x2 > e.x;
    double previous = e.x;
    for (const double x : xs) {
      // The strict comparison also fails for NaN, which is neither above nor below anything, and
      // for an infinity that repeats.
      EXPECT_TRUE(rising ? x > previous : x < previous) << e.x << " -> " << e.x2 << ": " << x;
      previous = x;
    }
    EXPECT_EQ(xs.back(), e.x2);
  }
}

struct DownCase {
  std::string name;
  Json keys;  // besides "cmd" and "kind"
  int type;
  int button;
  std::int64_t clicks;
  Json flags;
};

class MouseDown : public ::testing::TestWithParam<DownCase> {};

TEST_P(MouseDown, DecodesButtonClicksAndMods) {
  PreparedDesktop sim("{}");
  Json request = GetParam().keys;
  request["cmd"] = "mouse";
  request["kind"] = "down";
  request["x"] = 3;
  request["y"] = 4;
  EXPECT_EQ(protocol::handle(sim.os(), request), (Json{{"ok", true}}));
  const DownCase& c = GetParam();
  EXPECT_EQ(sim.journal(),
            ExpectedJournal().mouse(c.type, 3, 4, c.button, c.clicks, c.flags, kNone).entries());
}

// Click counts are clamped to 1 through 3, so 9 and 1e300 give 3 and -5 gives 1, while 2.5 and "2"
// are not integral numbers and take the default 1. The button is the right one just for the exact
// word "right". In "cmd + shift" the pieces keep their blanks, match no modifier and leave the
// flags null, but an unknown word beside "cmd" is ignored.
INSTANTIATE_TEST_SUITE_P(
    Keys, MouseDown,
    ::testing::Values(
        DownCase{"ClicksDefault", Json::object(), kLeftDown, kLeft, 1, kNone},
        DownCase{"ClicksZero", {{"clicks", 0}}, kLeftDown, kLeft, 1, kNone},
        DownCase{"ClicksNegative", {{"clicks", -5}}, kLeftDown, kLeft, 1, kNone},
        DownCase{"ClicksTwo", {{"clicks", 2}}, kLeftDown, kLeft, 2, kNone},
        DownCase{"ClicksNine", {{"clicks", 9}}, kLeftDown, kLeft, 3, kNone},
        DownCase{"ClicksIntegralFloat", {{"clicks", 2.0}}, kLeftDown, kLeft, 2, kNone},
        DownCase{"ClicksHugeFloat", {{"clicks", 1e300}}, kLeftDown, kLeft, 3, kNone},
        DownCase{"ClicksFraction", {{"clicks", 2.5}}, kLeftDown, kLeft, 1, kNone},
        DownCase{"ClicksString", {{"clicks", "2"}}, kLeftDown, kLeft, 1, kNone},
        DownCase{"ButtonRight", {{"button", "right"}}, kRightDown, kRight, 1, kNone},
        DownCase{"ButtonCapitalRight", {{"button", "Right"}}, kLeftDown, kLeft, 1, kNone},
        DownCase{"ButtonNotString", {{"button", 1}}, kLeftDown, kLeft, 1, kNone},
        DownCase{"ModsCmdShift", {{"mods", "Cmd+Shift"}}, kLeftDown, kLeft, 1, kCommand | kShift},
        DownCase{"ModsWithBlanks", {{"mods", "cmd + shift"}}, kLeftDown, kLeft, 1, kNone},
        DownCase{"ModsUnknownOnly", {{"mods", "command"}}, kLeftDown, kLeft, 1, kNone},
        DownCase{"ModsUnknownIgnored", {{"mods", "cmd+foo"}}, kLeftDown, kLeft, 1, kCommand},
        DownCase{"ModsAllFour",
                 {{"mods", "ctrl+alt+shift+cmd"}},
                 kLeftDown,
                 kLeft,
                 1,
                 kCommand | kControl | kAlternate | kShift},
        DownCase{"ModsNotString", {{"mods", 4}}, kLeftDown, kLeft, 1, kNone}),
    [](const ::testing::TestParamInfo<DownCase>& info) { return info.param.name; });

struct ModsCase {
  std::string mods;
  std::int64_t flags;
};

// Words are split at "+" and compared without regard to case; empty pieces are skipped and a
// repeat sets the same bit again. Unlike in key combinations, blanks are not trimmed, so " shift"
// gives 0, and other names such as "option" are not known here.
TEST(ModFlags, ParsesTheFourWordsOnly) {
  const ModsCase cases[] = {
      {"", 0},
      {"cmd", kCommand},
      {"CTRL", kControl},
      {"+alt++", kAlternate},
      {"shift+shift", kShift},
      {"cmd+ctrl", kCommand | kControl},
      {" shift", 0},
      {"option+opt+meta+super+win+control", 0},
      {"cmd+", kCommand},
  };
  for (const ModsCase& c : cases) {
    EXPECT_EQ(input::modFlags(c.mods), static_cast<platform::EventFlags>(c.flags)) << c.mods;
  }
}

struct ScrollCase {
  std::string name;
  Json amounts;
  std::int64_t dy;
  std::int64_t dx;
};

class MouseScroll : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(MouseScroll, TakesIntegralAmountsClampedToThirtyTwoBits) {
  PreparedDesktop sim("{}");
  Json request = GetParam().amounts;
  request["cmd"] = "mouse";
  request["kind"] = "scroll";
  request["pid"] = 11;
  protocol::handle(sim.os(), request);
  EXPECT_EQ(sim.journal(), ExpectedJournal()
                               .mouse(kMoved, 0, 0, kLeft, 1, kNone, 11)
                               .scroll(GetParam().dy, GetParam().dx, 0, 0, 11)
                               .entries());
}

// Held in 64 bits so that kInt32Max + 1 and kInt32Min - 1 below are ordinary values and do not
// overflow.
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();

// A fractional or string amount counts as missing and gives 0; it is not rounded. The far values
// are cut twice: the largest unsigned 64-bit number saturates to the signed 64-bit maximum when
// decoded, then is clamped to kInt32Max.
INSTANTIATE_TEST_SUITE_P(
    Amounts, MouseScroll,
    ::testing::Values(
        ScrollCase{"None", Json::object(), 0, 0},
        ScrollCase{"Both", {{"dy", -2}, {"dx", 5}}, -2, 5},
        ScrollCase{"FractionIsMissing", {{"dy", 1.5}, {"dx", "3"}}, 0, 0},
        ScrollCase{"IntegralFloats", {{"dy", 2.0}, {"dx", -4.0}}, 2, -4},
        ScrollCase{"AtTheLimits", {{"dy", kInt32Max}, {"dx", kInt32Min}}, kInt32Max, kInt32Min},
        ScrollCase{"BeyondTheLimits",
                   {{"dy", kInt32Max + 1}, {"dx", kInt32Min - 1}},
                   kInt32Max,
                   kInt32Min},
        ScrollCase{"FarBeyond",
                   {{"dy", std::numeric_limits<std::uint64_t>::max()}, {"dx", -1e300}},
                   kInt32Max,
                   kInt32Min}),
    [](const ::testing::TestParamInfo<ScrollCase>& info) { return info.param.name; });

// Kinds are matched with their case, so "Click" is refused. Null, a number and an array decode to
// the empty string and get the same refusal, and the empty journal shows that not even a move or a
// pause came first.
TEST(MouseKind, UnknownMissingOrMistypedKindIsRefusedWithNothingPosted) {
  const Json kinds[] = {"Click", "CLICK", "", "tap", 5, nullptr, Json::array({"click"})};
  for (const Json& kind : kinds) {
    PreparedDesktop sim("{}");
    const Json reply = protocol::handle(
        sim.os(), {{"cmd", "mouse"}, {"kind", kind}, {"x", 1}, {"y", 1}, {"pid", 2}});
    EXPECT_EQ(reply, (Json{{"ok", false}, {"error", "不认识的鼠标动作"}})) << kind;
    EXPECT_TRUE(sim.journal().empty()) << kind;
  }
  PreparedDesktop sim("{}");
  EXPECT_EQ(protocol::handle(sim.os(), {{"cmd", "mouse"}}),
            (Json{{"ok", false}, {"error", "不认识的鼠标动作"}}));
  EXPECT_TRUE(sim.journal().empty());
}

// Events that cannot be created are skipped; the pauses between them still happen.
TEST(MouseFailedEvents, SkipsTheEventsButKeepsThePauses) {
  PreparedDesktop sim(R"({"failEvents": ["mouse"]})");
  EXPECT_EQ(protocol::handle(sim.os(), {{"cmd", "mouse"}, {"kind", "double"}}),
            (Json{{"ok", true}}));
  // These are the pauses of a double click with its events taken out: 40 + 30 + 60 + 30 = 160 ms.
  EXPECT_EQ(sim.journal(), ExpectedJournal().sleep(40).sleep(30).sleep(60).sleep(30).entries());
}

// The wheel event's failure neither holds back the move that comes before it nor turns the reply
// into an error.
TEST(MouseFailedEvents, ScrollStillMovesWhenOnlyTheWheelFails) {
  PreparedDesktop sim(R"({"failEvents": ["scroll"]})");
  EXPECT_EQ(protocol::handle(sim.os(), {{"cmd", "mouse"}, {"kind", "scroll"}, {"dy", 1}}),
            (Json{{"ok", true}}));
  EXPECT_EQ(sim.journal(), ExpectedJournal().mouse(kMoved, 0, 0, kLeft, 1, kNone, kNone).entries());
}

}  // namespace
}  // namespace deskhand
