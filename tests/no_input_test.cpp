// Acting commands on a desktop that takes no synthetic input (no display, a display that went
// away, a session the backend cannot send events into): each answers an error saying so and
// does nothing, rather than a success nobody saw; reading commands answer as before.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "protocol/protocol.h"
#include "tests/support/expected_journal.h"
#include "tests/support/prepared_desktop.h"

namespace deskhand {
namespace {

using Json = nlohmann::json;
using testing::ExpectedJournal;
using testing::PreparedDesktop;

// The application node below declares nothing settable, and both attribute writes in webAXOn are
// expected to be journaled with this result.
constexpr int kUnsupported = -25205;
// Belongs to the reason "noDisplay" in kNoInput; another reason changes the words in brackets, and
// no reason drops them.
const std::string kNoDisplay = "这个桌面不接受输入（没有图形显示），什么都没做";

// One frontmost application (pid 42) with a pressable button hit at x 0..10, a text field that
// takes the focus at x 20..30, and nothing further right; something on the pasteboard.
Json desktop(const Json& input) {
  // The button has two hit entries, with and without a pid, because "at" asks at 5,5 with no pid
  // while "press" asks there for pid 42. The field is listed under pid 42 only, so requests at x
  // 25 have to name the application.
  Json d = Json::parse(R"({
    "frontmost": 42,
    "permissions": {"ax": true, "screen": true},
    "pasteboard": [{"public.utf8-plain-text": "kept", "public.html": "<b>kept</b>"}],
    "apps": [{"pid": 42, "id": "com.example.editor", "name": "Editor", "ax": {
      "attrs": {"AXRole": "AXApplication", "AXFocusedWindow": {"ref": "win"}},
      "children": [{"ref": "win", "attrs": {"AXRole": "AXWindow", "AXTitle": "Main",
          "AXPosition": {"point": [0, 0]}, "AXSize": {"size": [400, 300]},
          "AXFocusedUIElement": {"ref": "field"}}, "children": [
        {"ref": "ok", "attrs": {"AXRole": "AXButton", "AXTitle": "OK", "AXEnabled": true,
          "AXPosition": {"point": [0, 0]}, "AXSize": {"size": [10, 10]}},
         "actions": {"AXPress": 0}},
        {"ref": "field", "attrs": {"AXRole": "AXTextField", "AXTitle": "Name", "AXEnabled": true,
          "AXPosition": {"point": [20, 0]}, "AXSize": {"size": [10, 10]}},
         "settable": {"AXFocused": 0}}]}]}}],
    "hits": [
      {"rect": [0, 0, 10, 10], "element": "ok", "pid": 42},
      {"rect": [0, 0, 10, 10], "element": "ok"},
      {"rect": [20, 0, 10, 10], "element": "field", "pid": 42}],
    "windows": [{"kCGWindowOwnerPID": 42, "kCGWindowLayer": 0, "kCGWindowNumber": 7,
      "kCGWindowName": "Main", "kCGWindowBounds": {"X": 0, "Y": 0, "Width": 400, "Height": 300}}]
  })");
  // A null input leaves the key out, which gives the desktop that does take input; the tests use
  // it for comparison.
  if (!input.is_null()) d["input"] = input;
  return d;
}

const Json kNoInput = {{"events", false}, {"why", "noDisplay"}};

// The two writes a press request makes on the application before it looks for an element. They
// appear even when the press is then refused, while refused mouse, key and type requests leave no
// entry. The journal is compared in order, so these two lines must keep theirs.
ExpectedJournal webAXOn() {
  ExpectedJournal e;
  e.set("app:42", "AXManualAccessibility", kUnsupported);
  e.set("app:42", "AXEnhancedUserInterface", kUnsupported);
  return e;
}

// An empty journal means that the refusal has to come before anything journaled is done to the
// desktop.
struct RefusedCase {
  std::string name;
  Json request;
  ExpectedJournal journal;  // what may happen before the refusal: reading and pressing only
};

// The pasteboard's change count and contents.
Json pasteboardOf(Platform& os) {
  Json items = Json::array();
  for (const platform::PasteboardItem& item : os.pasteboard.items()) {
    Json entries = Json::object();
    // An entry whose data is absent shows as an empty string, so this snapshot cannot tell the two
    // apart.
    for (const platform::PasteboardEntry& entry : item)
      entries[entry.type] = entry.data.value_or("");
    items.push_back(entries);
  }
  // The count catches what the contents cannot: text put on the pasteboard and then replaced by
  // the old contents leaves equal items but a different count.
  return {{"changes", os.pasteboard.changeCount()}, {"items", items}};
}

class RefusedWithoutInput : public ::testing::TestWithParam<RefusedCase> {};

// The snapshot has to be taken before the request. Reply, journal and pasteboard are checked
// separately, since a correct error could still follow a key stroke or a pasteboard write.
TEST_P(RefusedWithoutInput, AnswersTheErrorAndPostsNothing) {
  const RefusedCase& c = GetParam();
  PreparedDesktop sim(desktop(kNoInput).dump());
  const Json before = pasteboardOf(sim.os());
  EXPECT_EQ(protocol::handle(sim.os(), c.request), (Json{{"ok", false}, {"error", kNoDisplay}}));
  EXPECT_EQ(sim.journal(), c.journal.entries());
  EXPECT_EQ(pasteboardOf(sim.os()), before);
}

// Every kind is sent with the same full set of fields, so a refusal cannot come from a missing end
// point or scroll amount.
Json mouse(const std::string& kind) {
  return {{"cmd", "mouse"}, {"kind", kind}, {"x", 5}, {"y", 5}, {"x2", 50}, {"y2", 50}, {"dy", 3}};
}

// x picks the target: 5 is on the button, 25 on the field and 500 beyond the window, which is 400
// wide.
Json press(double x, bool dbl) {
  return {{"cmd", "press"}, {"pid", 42}, {"x", x}, {"y", 5}, {"double", dbl}};
}

// The unknown mouse kind, the unknown key and the type request without text get the same error as
// valid requests, so the input check comes before the request is examined. Press is different: it
// looks for an element first and is refused only when input would be needed. At x 25 the field's
// AXFocused could be set, yet the expected journal holds no such write.
INSTANTIATE_TEST_SUITE_P(
    Commands, RefusedWithoutInput,
    ::testing::Values(RefusedCase{"MouseMove", mouse("move"), {}},
                      RefusedCase{"MouseClick", mouse("click"), {}},
                      RefusedCase{"MouseDouble", mouse("double"), {}},
                      RefusedCase{"MouseRight", mouse("right"), {}},
                      RefusedCase{"MouseDown", mouse("down"), {}},
                      RefusedCase{"MouseUp", mouse("up"), {}},
                      RefusedCase{"MouseDragmove", mouse("dragmove"), {}},
                      RefusedCase{"MouseDrag", mouse("drag"), {}},
                      RefusedCase{"MouseScroll", mouse("scroll"), {}},
                      // Whatever the request asks, nothing on this machine could do it.
                      RefusedCase{"MouseOfAnUnknownKind", mouse("wiggle"), {}},
                      RefusedCase{"Key", {{"cmd", "key"}, {"keys", "cmd+a"}, {"pid", 42}}, {}},
                      RefusedCase{"KeyNotKnown", {{"cmd", "key"}, {"keys", "cmd+nokey"}}, {}},
                      RefusedCase{"Type", {{"cmd", "type"}, {"text", "你好"}, {"pid", 42}}, {}},
                      RefusedCase{"TypeNothing", {{"cmd", "type"}}, {}},
                      // A field would take the focus, but nothing typed could follow it there.
                      RefusedCase{"PressWhereOnlyFocusWorks", press(25, false), webAXOn()},
                      RefusedCase{"PressOnNothing", press(500, false), webAXOn()},
                      RefusedCase{"DoublePressOnNothing", press(500, true), webAXOn()}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST(NoInput, PressThroughTheElementsOwnActionStillWorks) {
  for (const bool dbl : {false, true}) {
    PreparedDesktop sim(desktop(kNoInput).dump());
    const Json reply = protocol::handle(sim.os(), press(5, dbl));
    // Has to stop the test: reply is const, and reading a missing key such as "el" from a const
    // Json with [] is undefined.
    ASSERT_EQ(reply["ok"], true) << reply.dump();
    EXPECT_EQ(reply["el"]["how"], "press");
    EXPECT_EQ(reply["el"]["label"], "OK");
    ExpectedJournal expected = webAXOn();
    expected.action("ok", "AXPress", 0);
    // A double press through accessibility is two AXPress actions in a row, with no pause between
    // them in the journal.
    if (dbl) expected.action("ok", "AXPress", 0);
    EXPECT_EQ(sim.journal(), expected.entries()) << dbl;
  }
}

TEST(NoInput, TheErrorSaysWhyWhereKnown) {
  // The last two rows show that a missing "why" and a null one read the same: the sentence loses
  // its brackets and stays otherwise unchanged.
  const std::vector<std::pair<Json, std::string>> cases = {
      {kNoInput, kNoDisplay},
      {{{"events", false}, {"why", "displayGone"}},
       "这个桌面不接受输入（图形显示已经断开），什么都没做"},
      {{{"events", false}, {"why", "unsupportedWayland"}},
       "这个桌面不接受输入（不支持的 Wayland 会话），什么都没做"},
      {{{"events", false}}, "这个桌面不接受输入，什么都没做"},
      {{{"events", false}, {"clipboard", false}, {"why", nullptr}},
       "这个桌面不接受输入，什么都没做"},
  };
  for (const auto& [input, error] : cases) {
    PreparedDesktop sim(desktop(input).dump());
    // One request for each command that needs input; the press at 500 is there because, with no
    // element to act on, it would have to become a click.
    for (const Json& request : {mouse("click"), Json{{"cmd", "key"}, {"keys", "esc"}},
                                Json{{"cmd", "type"}, {"text", "a"}}, press(500, false)}) {
      EXPECT_EQ(protocol::handle(sim.os(), request), (Json{{"ok", false}, {"error", error}}))
          << input.dump() << " " << request.dump();
    }
  }
}

// Typing pastes its text, so it depends on the clipboard, while a key stroke goes out as events
// and does not.
TEST(NoInput, TypingWithoutAClipboardRefusesWhileKeysStillGo) {
  PreparedDesktop sim(desktop({{"clipboard", false}}).dump());
  EXPECT_EQ(
      protocol::handle(sim.os(), {{"cmd", "type"}, {"text", "hello"}, {"pid", 42}}),
      (Json{{"ok", false}, {"error", "这个桌面没有能用来粘贴的剪贴板，打不了字，什么都没做"}}));
  // Checked before the second request, as both share one journal; the comparison at the end then
  // covers the key stroke alone.
  EXPECT_TRUE(sim.journal().empty());
  EXPECT_EQ(protocol::handle(sim.os(), {{"cmd", "key"}, {"keys", "esc"}, {"pid", 42}}),
            (Json{{"ok", true}}));
  ExpectedJournal stroke;
  // Esc goes out as code 53 down and then up, with a pause of 20 after each half, and both carry
  // the pid from the request.
  stroke.key(53, true, 0, 42).sleep(20).key(53, false, 0, 42).sleep(20);
  EXPECT_EQ(sim.journal(), stroke.entries());
}

// A session that takes keys but no pointer (GNOME, where no window's place is known): the sim's
// events with the pointer refused.
class KeysOnly : public platform::Events {
 public:
  // Keeps only a reference, so the wrapped events must outlive this object.
  explicit KeysOnly(platform::Events& events) : events_(events) {}
  // Forwarded, so the desktop still reports that it takes input; only noPointer differs from the
  // simulator's answer.
  std::optional<platform::NoInput> noInput() override { return events_.noInput(); }
  std::optional<platform::NoInput> noPointer() override {
    return platform::NoInput::NoWindowPlaces;
  }
  platform::EventSource createSource() override { return events_.createSource(); }
  // Still passes the event on, so a mouse event sent in spite of noPointer would show up in the
  // simulator's journal, where the test looks for it.
  bool postMouse(const platform::EventSource& src, const platform::MouseEvent& event,
                 std::optional<Pid> pid) override {
    return events_.postMouse(src, event, pid);
  }
  bool postKey(const platform::EventSource& src, const platform::KeyEvent& event,
               std::optional<Pid> pid) override {
    return events_.postKey(src, event, pid);
  }
  bool postScroll(const platform::EventSource& src, const platform::ScrollEvent& event,
                  std::optional<Pid> pid) override {
    return events_.postScroll(src, event, pid);
  }
  bool postText(const platform::EventSource& src, std::string_view text,
                std::optional<Pid> pid) override {
    return events_.postText(src, text, pid);
  }

 private:
  platform::Events& events_;
};

const std::string kNoPointer =
    "这个桌面不接受鼠标输入（GNOME 不告诉窗口在屏幕上的位置，点不准元素），什么都没做";

TEST(NoPointer, PointerCommandsAndClicksAreRefusedWhileKeysTypingAndPressesGo) {
  PreparedDesktop sim(desktop(nullptr).dump());
  KeysOnly events(sim.os().events);
  // Takes every part from the simulator except events. The list is positional, so its order has to
  // follow the members of Platform, and sim has to outlive os.
  Platform os{sim.os().ax,       events,          sim.os().workspace, sim.os().pasteboard,
              sim.os().windows,  sim.os().screen, sim.os().owner,     sim.os().clock,
              sim.os().mainLoop, sim.os().changes};
  for (const char* kind :
       {"move", "click", "double", "right", "down", "up", "dragmove", "drag", "scroll", "wiggle"}) {
    EXPECT_EQ(protocol::handle(os, mouse(kind)), (Json{{"ok", false}, {"error", kNoPointer}}))
        << kind;
  }
  EXPECT_TRUE(sim.journal().empty());
  // The click that would stand in for a press is refused; pressing and focusing need none.
  EXPECT_EQ(protocol::handle(os, press(500, false)), (Json{{"ok", false}, {"error", kNoPointer}}));
  // The journal keeps growing over the test, so this has to be compared before the next presses
  // add their entries. It shows that the element was looked for before the click was refused.
  EXPECT_EQ(sim.journal(), webAXOn().entries());
  EXPECT_EQ(Json(protocol::handle(os, press(25, false)))["el"]["how"], "focus");
  EXPECT_EQ(Json(protocol::handle(os, press(5, false)))["el"]["how"], "press");
  EXPECT_EQ(protocol::handle(os, {{"cmd", "key"}, {"keys", "esc"}}), (Json{{"ok", true}}));
  EXPECT_EQ(protocol::handle(os, {{"cmd", "type"}, {"text", "typed"}}), (Json{{"ok", true}}));
  // Goes over the journal of the whole test, including the accepted focus, press, key and type
  // requests, none of which may fall back on the pointer.
  for (const Json& entry : sim.journal()) {
    EXPECT_NE(entry.value("op", ""), "mouse") << entry.dump();
    EXPECT_NE(entry.value("op", ""), "scroll") << entry.dump();
  }
  // Compares the items and not the change count: typing goes through the pasteboard, and what has
  // to hold is that the earlier contents are back afterwards.
  EXPECT_EQ(pasteboardOf(os)["items"],
            Json::parse(R"([{"public.utf8-plain-text": "kept", "public.html": "<b>kept</b>"}])"));
}

// Reading, and acting through accessibility alone, never needed input.
TEST(NoInput, OtherCommandsAnswerAsWithInput) {
  // Some of these fail on either desktop, such as the menu commands, since the application has no
  // menu bar. That is fine, because only equality between the two desktops is tested.
  const std::vector<Json> requests = {
      {{"cmd", "perms"}},
      {{"cmd", "apps"}},
      {{"cmd", "front_pid"}},
      {{"cmd", "front"}},
      {{"cmd", "at"}, {"x", 5}, {"y", 5}},
      {{"cmd", "at_in"}, {"x", 25}, {"y", 5}, {"pid", 42}},
      {{"cmd", "focused"}, {"pid", 42}},
      {{"cmd", "elements"}},
      {{"cmd", "find"}, {"text", "name"}},
      {{"cmd", "menu_path"}, {"path", {"File"}}},
      {{"cmd", "menu"}, {"path", {"File", "Open"}}},
      {{"cmd", "win"}, {"pid", 42}},
  };
  for (const Json& request : requests) {
    // Both simulators are new for each request, so nothing an earlier request did can reach the
    // comparison. The desktop with input supplies the expected reply and journal.
    PreparedDesktop with(desktop(nullptr).dump());
    PreparedDesktop without(desktop(kNoInput).dump());
    const Json reply = protocol::handle(without.os(), request);
    const Json expected = protocol::handle(with.os(), request);
    EXPECT_EQ(reply, expected) << request.dump();
    EXPECT_EQ(without.journal(), with.journal()) << request.dump();
  }
}

}  // namespace
}  // namespace deskhand
