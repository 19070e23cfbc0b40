// "wait" on a real GTK 3 application whose interface answers late: a button added a moment after
// a press, and a dialog that opens a moment after a press.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/live/live_application.h"

namespace deskhand::live {
namespace {

// Supplies the command line that LiveApplication starts: Python running the script whose path
// comes in through the DESKHAND_LIVE_WAITING_FIXTURE macro.
struct WaitingFixture {
  static std::vector<std::string> argv() {
    return {"/usr/bin/python3", DESKHAND_LIVE_WAITING_FIXTURE};
  }
};
class LiveWaiting : public LiveApplication<WaitingFixture> {
 protected:
  // Presses the button with this label through its own action.
  static void pressButton(const std::string& label) {
    // A text search can return other elements as well, so the record is narrowed to a button with
    // this label before its position is used.
    const Json found = ask({{"cmd", "find"}, {"pid", pid()}, {"text", label}});
    const Json button = recordWith(found["els"], "AXButton", label);
    // A failed ASSERT leaves only this helper: the calling test is marked as failed but goes on to
    // its next statement.
    ASSERT_TRUE(button.is_object()) << found.dump();
    const Json pressed = ask({{"cmd", "press"},
                              {"pid", pid()},
                              {"x", button["x"].get<double>() + button["w"].get<double>() / 2},
                              {"y", button["y"].get<double>() + button["h"].get<double>() / 2}});
    ASSERT_EQ(pressed["ok"], true) << pressed.dump();
  }
};

TEST_F(LiveWaiting, WaitsForAButtonTheApplicationAddsLater) {
  // With a time of 0 this must fail at once, which proves that the button is not there before
  // "Start" is pressed.
  const Json before = ask({{"cmd", "wait"}, {"pid", pid()}, {"text", "Finished"}, {"ms", 0}});
  EXPECT_EQ(before["ok"], false) << before.dump();
  pressButton("Start");
  const Json waited = ask({{"cmd", "wait"}, {"pid", pid()}, {"text", "finished"}, {"ms", 10000}});
  ASSERT_EQ(waited["ok"], true) << waited.dump();
  // A time above 0 shows that the answer came from waiting and not from a button already present.
  EXPECT_GT(waited["ms"].get<int>(), 0) << waited.dump();
  EXPECT_TRUE(recordWith(waited["els"], "AXButton", "Finished").is_object()) << waited.dump();
  // The same text now matches straight away, so the reply must report 0 ms waited.
  const Json again = ask({{"cmd", "wait"}, {"pid", pid()}, {"text", "finished"}});
  EXPECT_EQ(again["ms"], 0) << again.dump();
}

TEST_F(LiveWaiting, WaitsForADialogToOpenAndForItsButtonToGo) {
  pressButton("Open Dialog");
  // The title is asked for in lower case, while the reply must give it as the window spells it.
  const Json opened =
      ask({{"cmd", "wait"}, {"pid", pid()}, {"title", "confirm export"}, {"ms", 10000}});
  ASSERT_EQ(opened["ok"], true) << opened.dump();
  EXPECT_EQ(opened["title"], "Confirm Export") << opened.dump();
  pressButton("Export Now");
  // "gone" turns the condition round: the wait succeeds once nothing matches the text. The dialog
  // was seen open first, so success here means that its button has left.
  const Json closed =
      ask({{"cmd", "wait"}, {"pid", pid()}, {"text", "Export Now"}, {"gone", true}, {"ms", 10000}});
  EXPECT_EQ(closed["ok"], true) << closed.dump();
}

TEST_F(LiveWaiting, RunsOutOfTimeSayingWhatItAwaited) {
  // No step adds this text, so the wait has to use up its 700 ms, and its error must quote the
  // awaited text.
  const Json r = ask({{"cmd", "wait"}, {"pid", pid()}, {"text", "Never There"}, {"ms", 700}});
  EXPECT_EQ(r["ok"], false) << r.dump();
  EXPECT_NE(r["error"].get<std::string>().find("没等到「Never There」出现"), std::string::npos)
      << r.dump();
}

}  // namespace
}  // namespace deskhand::live
