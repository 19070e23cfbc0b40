#include <gtest/gtest.h>

#include <cstdint>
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

constexpr std::int64_t kCommand = 0x100000;
constexpr int kKeyV = 9;
const char kPlainText[] = "public.utf8-plain-text";

// Saving is silent; the text goes on, marked transient so that clipboard managers do not record
// it, Command-V goes out, and 250 ms later the restore starts.
ExpectedJournal pasteSequence(const std::string& text, Json pid) {
  ExpectedJournal e;
  e.pasteboard("clear", Json::array());
  e.pasteboard("setString", Json::array({{{kPlainText, text}}}), /*transient=*/true);
  e.sleep(30);
  e.key(kKeyV, true, kCommand, pid).sleep(20).key(kKeyV, false, kCommand, pid).sleep(20);
  e.sleep(250);
  return e;
}

Json desktopWithPasteboard(const Json& items) { return {{"pasteboard", items}}; }

struct TypingCase {
  std::string name;
  Json pasteboardBefore;
  Json restored;  // the items that the restore writes back; empty: nothing is written
};

class Typing : public ::testing::TestWithParam<TypingCase> {};

TEST_P(Typing, PastesTheTextThenPutsTheEarlierContentsBack) {
  const TypingCase& c = GetParam();
  PreparedDesktop sim(desktopWithPasteboard(c.pasteboardBefore).dump());
  const std::string text = "你好\nworld";
  EXPECT_EQ(protocol::handle(sim.os(), {{"cmd", "type"}, {"text", text}, {"pid", 42}}),
            (Json{{"ok", true}}));
  ExpectedJournal expected = pasteSequence(text, 42);
  expected.pasteboard("clear", Json::array());
  if (!c.restored.empty()) expected.pasteboard("write", c.restored);
  EXPECT_EQ(sim.journal(), expected.entries());
}

const Json kPng = {{"base64", "iVBORw0KGgo="}};  // bytes that are not UTF-8

INSTANTIATE_TEST_SUITE_P(
    Pasteboards, Typing,
    ::testing::Values(
        TypingCase{"EmptyStaysEmpty", Json::array(), Json::array()},
        TypingCase{"OneItemOfSeveralTypes",
                   Json::array(
                       {{{kPlainText, "hi"}, {"public.rtf", "{\\rtf1 hi}"}, {"public.png", kPng}}}),
                   Json::array({{{kPlainText, "hi"},
                                 {"public.rtf", "{\\rtf1 hi}"},
                                 {"public.png", kPng}}})},
        TypingCase{"TwoItemsInOrder",
                   Json::array({{{kPlainText, "first"}}, {{"public.url", "https://x.test/"}}}),
                   Json::array({{{kPlainText, "first"}}, {{"public.url", "https://x.test/"}}})},
        TypingCase{"UnreadableTypeIsNotRestored",
                   Json::array({{{kPlainText, "kept"}, {"public.rtf", {{"error", true}}}}}),
                   Json::array({{{kPlainText, "kept"}}})}),
    [](const ::testing::TestParamInfo<TypingCase>& info) { return info.param.name; });

TEST(TypingEdges, MissingOrMistypedTextPastesTheEmptyStringAtTheHidLevel) {
  for (const Json& text : {Json(), Json(12), Json::array({"a"})}) {
    PreparedDesktop sim(desktopWithPasteboard(Json::array({{{kPlainText, "old"}}})).dump());
    Json request = {{"cmd", "type"}};
    if (!text.is_null()) request["text"] = text;
    EXPECT_EQ(protocol::handle(sim.os(), request), (Json{{"ok", true}}));
    ExpectedJournal expected = pasteSequence("", nullptr);
    expected.pasteboard("clear", Json::array());
    expected.pasteboard("write", Json::array({{{kPlainText, "old"}}}));
    EXPECT_EQ(sim.journal(), expected.entries()) << text;
  }
}

// The user copies something while the target is still reading the paste: that newer copy is
// what the pasteboard must hold afterwards, not the contents saved before typing.
TEST(TypingEdges, LeavesWhatAnotherProgramCopiedDuringThePaste) {
  for (const int t : {30, 45, 70, 319}) {
    const Json desktop = {
        {"pasteboard", Json::array({{{kPlainText, "before"}}})},
        {"timeline",
         Json::array({{{"t", t}, {"pasteboard", Json::array({{{kPlainText, "copied"}}})}}})}};
    PreparedDesktop sim(desktop.dump());
    EXPECT_EQ(protocol::handle(sim.os(), {{"cmd", "type"}, {"text", "typed"}}),
              (Json{{"ok", true}}));
    EXPECT_EQ(sim.journal(), pasteSequence("typed", nullptr).entries()) << t;
    const auto items = sim.os().pasteboard.items();
    ASSERT_EQ(items.size(), 1u) << t;
    ASSERT_EQ(items[0].size(), 1u) << t;
    EXPECT_EQ(items[0][0].type, kPlainText);
    EXPECT_EQ(items[0][0].data, "copied") << t;
  }
}

// A copy that lands before the typing starts is simply the contents that get saved.
TEST(TypingEdges, RestoresACopyMadeBeforeTheTypingStarted) {
  const Json desktop = {
      {"timeline",
       Json::array({{{"t", 0}, {"pasteboard", Json::array({{{kPlainText, "early"}}})}}})}};
  PreparedDesktop sim(desktop.dump());
  protocol::handle(sim.os(), {{"cmd", "type"}, {"text", "typed"}});
  ExpectedJournal expected = pasteSequence("typed", nullptr);
  expected.pasteboard("clear", Json::array());
  expected.pasteboard("write", Json::array({{{kPlainText, "early"}}}));
  EXPECT_EQ(sim.journal(), expected.entries());
}

TEST(TypingEdges, FailedKeyEventsAreSkippedAndThePasteboardIsStillRestored) {
  PreparedDesktop sim(
      R"({"failEvents": ["key"], "pasteboard": [{"public.utf8-plain-text": "old"}]})");
  EXPECT_EQ(protocol::handle(sim.os(), {{"cmd", "type"}, {"text", "x"}, {"pid", 5}}),
            (Json{{"ok", true}}));
  ExpectedJournal expected;
  expected.pasteboard("clear", Json::array());
  expected.pasteboard("setString", Json::array({{{kPlainText, "x"}}}), /*transient=*/true);
  expected.sleep(30).sleep(20).sleep(20).sleep(250);
  expected.pasteboard("clear", Json::array());
  expected.pasteboard("write", Json::array({{{kPlainText, "old"}}}));
  EXPECT_EQ(sim.journal(), expected.entries());
}

// Where the pasteboard cannot be read without asking the user, or gives no data for an item
// it lists, the text goes as characters inside key events, 20 UTF-16 units at most per event,
// and the pasteboard is neither read, cleared nor written: the user's clipboard stays whole.
ExpectedJournal typedAsCharacters(const std::vector<std::string>& pieces, Json pid) {
  ExpectedJournal e;
  for (const std::string& piece : pieces) e.text(piece, pid).sleep(10);
  return e;
}

struct WithheldCase {
  std::string name;
  Json desktop;
};

class TypingWithoutReading : public ::testing::TestWithParam<WithheldCase> {};

TEST_P(TypingWithoutReading, SendsTheCharactersAndLeavesThePasteboardAlone) {
  const WithheldCase& c = GetParam();
  PreparedDesktop sim(c.desktop.dump());
  const auto before = sim.os().pasteboard.changeCount();
  // 19 units, then an emoji of two that must not be cut in half, and a line break.
  const std::string text = "你好，世界。Deskhand type🌍s\nhere";
  EXPECT_EQ(protocol::handle(sim.os(), {{"cmd", "type"}, {"text", text}, {"pid", 42}}),
            (Json{{"ok", true}}));
  EXPECT_EQ(sim.journal(),
            typedAsCharacters({"你好，世界。Deskhand type", "🌍s\nhere"}, 42).entries());
  EXPECT_EQ(sim.os().pasteboard.changeCount(), before);
}

const Json kUserClipboard = Json::array({{{kPlainText, "the user's"}, {"public.rtf", "{\\rtf1}"}}});

INSTANTIATE_TEST_SUITE_P(
    Pasteboards, TypingWithoutReading,
    ::testing::Values(
        WithheldCase{"AccessDenied",
                     {{"pasteboard", kUserClipboard}, {"pasteboardAccess", "denied"}}},
        // A read would stop the agent at an alert while the assistant waits.
        WithheldCase{"AccessWouldPrompt",
                     {{"pasteboard", kUserClipboard}, {"pasteboardAccess", "prompt"}}},
        WithheldCase{"EmptyPasteboardWouldPromptAsWell", {{"pasteboardAccess", "prompt"}}},
        // A denied read looks empty whatever the clipboard holds.
        WithheldCase{"EmptyLookingPasteboardDenied", {{"pasteboardAccess", "denied"}}},
        // Restoring an item whose data did not come back would empty it.
        WithheldCase{"TypesListedWithoutData",
                     {{"pasteboard", Json::array({{{kPlainText, {{"error", true}}}}})}}},
        WithheldCase{"OneOfTwoItemsWithoutData",
                     {{"pasteboard", Json::array({{{kPlainText, "kept"}},
                                                  {{"public.png", {{"error", true}}},
                                                   {"public.tiff", {{"error", true}}}}})}}}),
    [](const ::testing::TestParamInfo<WithheldCase>& info) { return info.param.name; });

// Answering ok with nothing typed would send the assistant on as if the text were there.
TEST(TypingWithoutReadingEdges, EmptyTextSendsNothingAndUnsentCharactersAreAnError) {
  PreparedDesktop empty(R"({"pasteboardAccess": "denied"})");
  EXPECT_EQ(protocol::handle(empty.os(), {{"cmd", "type"}, {"text", ""}}), (Json{{"ok", true}}));
  EXPECT_TRUE(empty.journal().empty());

  PreparedDesktop failing(R"({"pasteboardAccess": "denied", "failEvents": ["key"]})");
  EXPECT_EQ(protocol::handle(failing.os(), {{"cmd", "type"}, {"text", "abc"}}),
            (Json{{"ok", false}, {"error", "剪贴板用不了，文字按键也发不出去，什么都没打"}}));
  EXPECT_TRUE(failing.journal().empty());
}

}  // namespace
}  // namespace deskhand
