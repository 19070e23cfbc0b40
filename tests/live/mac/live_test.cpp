// The agent against applications every Mac has: TextEdit and Calculator, started in English so
// that titles and labels are known. Each test skips when Accessibility is not granted: macOS
// grants it to the application that started the tests (the terminal, usually), not to the agent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "tests/live/live_support.h"

namespace deskhand::live {
namespace {

bool accessibilityGranted() {
  static const bool granted = [] {
    Agent agent;
    return agent.ask({{"cmd", "perms"}}).value("ax", false);
  }();
  return granted;
}

#define SKIP_WITHOUT_ACCESSIBILITY()                                                        \
  if (!accessibilityGranted())                                                              \
  GTEST_SKIP() << "Accessibility is not granted to the application that runs these tests; " \
                  "grant it in System Settings > Privacy & Security > Accessibility"

// Runs a shell command with its standard input or output as text.
void shellWrite(const char* command, const std::string& text) {
  FILE* pipe = ::popen(command, "w");
  ASSERT_NE(pipe, nullptr) << command;
  std::fwrite(text.data(), 1, text.size(), pipe);
  ASSERT_EQ(::pclose(pipe), 0) << command;
}

std::string shellRead(const char* command) {
  FILE* pipe = ::popen(command, "r");
  if (pipe == nullptr) return {};
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

std::string lowered(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// The first record of els with this role whose label is one of names (letter case aside):
// button labels differ between macOS releases ("+", "Add", "add").
Json recordNamed(const Json& els, const std::string& role,
                 std::initializer_list<const char*> names) {
  for (const char* name : names) {
    for (const Json& record : els) {
      if (record.value("role", "") == role && lowered(record.value("label", "")) == lowered(name)) {
        return record;
      }
    }
  }
  return nullptr;
}

// The record's text as the found form gives it: the value stands in the label when the label
// is empty.
std::string shownText(const Json& record) {
  return record.value("label", "") + record.value("value", "");
}

// Waits until the front window's title starts with prefix; false when it does not in time.
bool waitForFrontTitle(Agent& agent, const std::string& prefix) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    Json front = agent.ask({{"cmd", "front"}});
    if (front.value("title", "").rfind(prefix, 0) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// One application for a whole suite, started before its first test in English, brought to the
// front through the agent's own "open", and stopped after the last.
template <typename Traits>
class MacApplication : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!accessibilityGranted()) return;
    app_ = std::make_unique<RunningApplication>(
        std::vector<std::string>{Traits::kExecutable, "-AppleLanguages", "(en)"});
    agent_ = std::make_unique<Agent>();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    agent_->ask({{"cmd", "open"}, {"name", Traits::kName}});
    readable_ = waitUntilReadable(*agent_, app_->pid()) && Traits::prepare(*agent_, app_->pid());
  }
  static void TearDownTestSuite() {
    agent_.reset();
    app_.reset();
  }
  void SetUp() override {
    SKIP_WITHOUT_ACCESSIBILITY();
    ASSERT_TRUE(readable_) << Traits::kName << " never became readable";
  }
  static Json ask(Json request, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    return agent_->ask(std::move(request), timeout);
  }
  static pid_t pid() { return app_->pid(); }
  Json elements() { return ask({{"cmd", "elements"}, {"pid", pid()}})["els"]; }

  static inline std::unique_ptr<RunningApplication> app_;
  static inline std::unique_ptr<Agent> agent_;
  static inline bool readable_ = false;
};

struct TextEdit {
  static constexpr const char* kExecutable =
      "/System/Applications/TextEdit.app/Contents/MacOS/TextEdit";
  static constexpr const char* kName = "TextEdit";
  // TextEdit may open with its document browser; a new document is what the tests write in.
  static bool prepare(Agent& agent, pid_t pid) {
    agent.ask({{"cmd", "key"}, {"keys", "cmd+n"}, {"pid", pid}});
    return waitForFrontTitle(agent, "Untitled");
  }
};

struct Calculator {
  static constexpr const char* kExecutable =
      "/System/Applications/Calculator.app/Contents/MacOS/Calculator";
  static constexpr const char* kName = "Calculator";
  static bool prepare(Agent&, pid_t) { return true; }
};

using MacTextEdit = MacApplication<TextEdit>;
using MacCalculator = MacApplication<Calculator>;

TEST_F(MacTextEdit, ElementsListTheDocumentAndAtAndFocusedDescribeIt) {
  Json reply = ask({{"cmd", "elements"}, {"pid", pid()}});
  ASSERT_EQ(reply["ok"], true);
  EXPECT_EQ(reply["app"]["id"], "com.apple.TextEdit");
  EXPECT_EQ(reply["app"]["pid"], pid());
  EXPECT_EQ(reply["title"].get<std::string>().rfind("Untitled", 0), 0u) << reply.dump();
  Json area;
  for (const Json& record : reply["els"]) {
    if (record.value("role", "") == "AXTextArea") area = record;
  }
  ASSERT_TRUE(area.is_object()) << reply.dump();
  EXPECT_GE(area["w"].get<double>(), 50);
  EXPECT_GE(area["h"].get<double>(), 50);

  Json point = centre(area);
  Json at = ask({{"cmd", "at"}, {"x", point["x"]}, {"y", point["y"]}});
  ASSERT_EQ(at["ok"], true);
  EXPECT_EQ(at["el"]["role"], "AXTextArea");
  EXPECT_EQ(at["el"]["app"]["pid"], pid());

  for (const Json& request : {Json{{"cmd", "focused"}, {"pid", pid()}}, Json{{"cmd", "focused"}}}) {
    SCOPED_TRACE(request.dump());
    Json focused = ask(request);
    ASSERT_EQ(focused["ok"], true);
    EXPECT_EQ(focused["el"]["role"], "AXTextArea");
    EXPECT_EQ(focused["el"]["app"]["pid"], pid());
  }
}

TEST_F(MacTextEdit, TypePastesChineseAndEmojiAndPutsTheEarlierClipboardBack) {
  shellWrite("pbcopy", "copied before typing");
  const std::string text = "你好，世界 🌍 Deskhand";
  Json typed = ask({{"cmd", "type"}, {"text", text}, {"pid", pid()}});
  ASSERT_EQ(typed["ok"], true);
  EXPECT_EQ(typed.size(), 2u) << typed.dump();  // "ok" and the "id" echo only

  Json found = ask({{"cmd", "find"}, {"pid", pid()}, {"text", "世界 🌍"}});
  ASSERT_EQ(found["ok"], true);
  bool shown = false;
  for (const Json& record : found["els"]) {
    if (record.value("role", "") == "AXTextArea" &&
        shownText(record).find(text) != std::string::npos) {
      shown = true;
    }
  }
  EXPECT_TRUE(shown) << found.dump();
  EXPECT_EQ(shellRead("pbpaste"), "copied before typing");
}

// The number a JavaScript-for-Automation expression over AppKit prints; absent when it prints
// none (on a macOS without the property, for one). osascript runs for the same responsible
// application as the agent, so what it reads of the pasteboard holds for the agent too.
std::optional<long long> appKitNumber(const std::string& expression) {
  const std::string command =
      "osascript -l JavaScript -e 'ObjC.import(\"AppKit\"); " + expression + "' 2>/dev/null";
  const std::string out = shellRead(command.c_str());
  if (out.empty() || !std::isdigit(static_cast<unsigned char>(out[0]))) return std::nullopt;
  return std::stoll(out);
}

constexpr long long kPasteAlwaysAllow = 2;

// Where reading the clipboard would ask the user or is denied, "type" must neither show an
// alert (the reply would wait for it) nor touch the clipboard: the characters go as key events.
TEST_F(MacTextEdit, TypeWithoutPasteAccessSendsCharactersAndLeavesTheClipboardAlone) {
  const std::optional<long long> behaviour =
      appKitNumber("$.NSPasteboard.generalPasteboard.accessBehavior");
  if (!behaviour || *behaviour == kPasteAlwaysAllow) {
    GTEST_SKIP() << "paste access is allowed here (or this macOS predates it); set the terminal "
                    "to deny in System Settings > Privacy & Security > Paste from Other Apps";
  }
  const auto changesBefore = appKitNumber("$.NSPasteboard.generalPasteboard.changeCount");
  const std::string text = "无剪贴板 typing 🌍 " + std::string(30, 'z');
  Json typed = ask({{"cmd", "type"}, {"text", text}, {"pid", pid()}}, std::chrono::seconds(10));
  ASSERT_EQ(typed["ok"], true) << typed.dump();
  EXPECT_EQ(appKitNumber("$.NSPasteboard.generalPasteboard.changeCount"), changesBefore);

  Json found = ask({{"cmd", "find"}, {"pid", pid()}, {"text", "无剪贴板 typing"}});
  bool shown = false;
  for (const Json& record : found["els"]) {
    if (shownText(record).find(text) != std::string::npos) shown = true;
  }
  EXPECT_TRUE(shown) << found.dump();
}

// The real pointer is parked over the menu bar; a scroll sent to TextEdit at a point inside its
// document must scroll the document there, not whatever lies under the pointer.
TEST_F(MacTextEdit, ScrollSentToTheProcessScrollsAtItsPoint) {
  const auto textArea = [&] {
    for (const Json& record : elements()) {
      if (record.value("role", "") == "AXTextArea") return record;
    }
    return Json();
  };
  const Json area = textArea();
  ASSERT_TRUE(area.is_object());
  const Json point = centre(area);  // inside the visible part while the document is short
  std::string lines;
  for (int i = 1; i <= 120; ++i) lines += "scroll line " + std::to_string(i) + "\n";
  ask({{"cmd", "type"}, {"text", lines}, {"pid", pid()}}, std::chrono::seconds(60));
  ask({{"cmd", "key"}, {"keys", "cmd+up"}, {"pid", pid()}});
  const Json before = textArea();
  ASSERT_TRUE(before.is_object());
  ask({{"cmd", "mouse"}, {"kind", "move"}, {"x", 5}, {"y", 5}});
  Json scrolled = ask({{"cmd", "mouse"},
                       {"kind", "scroll"},
                       {"x", point["x"]},
                       {"y", point["y"]},
                       {"dy", -10},
                       {"pid", pid()}});
  ASSERT_EQ(scrolled["ok"], true);
  // The document view moves up as it scrolls down.
  const Json after = settle(textArea, [&](const Json& now) {
    return now.is_object() && now["y"].get<double>() < before["y"].get<double>();
  });
  ASSERT_TRUE(after.is_object());
  EXPECT_LT(after["y"].get<double>(), before["y"].get<double>()) << before << after;

  ask({{"cmd", "key"}, {"keys", "cmd+a"}, {"pid", pid()}});
  ask({{"cmd", "key"}, {"keys", "delete"}, {"pid", pid()}});
}

TEST_F(MacTextEdit, FormatMenuPathResolvesAndMenuPressesOnlyWhatWasShown) {
  Json path =
      ask({{"cmd", "menu_path"}, {"pid", pid()}, {"path", {"format", "font", "show fonts"}}});
  ASSERT_EQ(path["ok"], true) << path.dump();
  EXPECT_EQ(path["titles"], Json({"Format", "Font", "Show Fonts"}));
  EXPECT_EQ(path["enabled"], true);

  Json stale = ask({{"cmd", "menu"},
                    {"pid", pid()},
                    {"path", {"Format", "Font", "Show Fonts"}},
                    {"expect", {"Format", "Font", "Hide Fonts"}}});
  EXPECT_EQ(stale["ok"], false) << stale.dump();
  EXPECT_TRUE(stale["error"].is_string());

  Json pressed = ask({{"cmd", "menu"},
                      {"pid", pid()},
                      {"path", {"Format", "Font", "Show Fonts"}},
                      {"expect", path["titles"]}});
  ASSERT_EQ(pressed["ok"], true) << pressed.dump();
  EXPECT_EQ(pressed["label"], "Show Fonts");
  EXPECT_EQ(pressed["titles"], path["titles"]);

  // The panel is open now, and the item says so.
  Json hide =
      ask({{"cmd", "menu_path"}, {"pid", pid()}, {"path", {"Format", "Font", "Hide Fonts"}}});
  ASSERT_EQ(hide["ok"], true) << hide.dump();
  ask({{"cmd", "menu"},
       {"pid", pid()},
       {"path", {"Format", "Font", "Hide Fonts"}},
       {"expect", hide["titles"]}});
}

TEST_F(MacCalculator, PressOnButtonsComputesAndTheDisplayReadsBack) {
  ask({{"cmd", "key"}, {"keys", "escape"}, {"pid", pid()}});
  ask({{"cmd", "key"}, {"keys", "escape"}, {"pid", pid()}});
  const Json els = elements();
  const std::vector<Json> buttons{
      recordNamed(els, "AXButton", {"7", "seven"}),
      recordNamed(els, "AXButton", {"+", "add", "plus"}),
      recordNamed(els, "AXButton", {"5", "five"}),
      recordNamed(els, "AXButton", {"=", "equals"}),
  };
  for (const Json& button : buttons) {
    ASSERT_TRUE(button.is_object()) << els.dump();
    Json point = centre(button);
    Json pressed = ask({{"cmd", "press"}, {"pid", pid()}, {"x", point["x"]}, {"y", point["y"]}});
    ASSERT_EQ(pressed["ok"], true) << pressed.dump();
    EXPECT_EQ(pressed["el"]["role"], "AXButton");
  }
  // The display is a static text: "elements" lists it near the top of the window with its value,
  // and "find" matches it where the release gives it a label.
  Json listed = ask({{"cmd", "elements"}, {"pid", pid()}});
  Json found = ask({{"cmd", "find"}, {"pid", pid()}, {"text", "12"}});
  bool shown = false;
  for (const Json& records : {listed["els"], found["els"]}) {
    for (const Json& record : records) {
      if (record.value("role", "") != "AXButton" &&
          shownText(record).find("12") != std::string::npos) {
        shown = true;
      }
    }
  }
  EXPECT_TRUE(shown) << listed.dump() << found.dump();
}

// An application that is not a bundle can only be activated: behind Finder, "open" must bring
// it to the front, which a request to activate alone no longer promises.
TEST(MacActivation, OpenBringsABackgroundApplicationToTheFront) {
  SKIP_WITHOUT_ACCESSIBILITY();
  RunningApplication fixture({DESKHAND_ACTIVATION_FIXTURE});
  Agent agent;
  std::string name;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (name.empty() && std::chrono::steady_clock::now() < deadline) {
    for (const Json& app : agent.ask({{"cmd", "apps"}})["apps"]) {
      if (app.value("pid", 0) == fixture.pid()) name = app.value("name", "");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_FALSE(name.empty()) << "the fixture never showed up among the running applications";

  ASSERT_EQ(agent.ask({{"cmd", "open"}, {"name", "Finder"}})["ok"], true);
  const Json behind = settle(
      [&] {
        return agent.ask({{"cmd", "front_pid"}});
      },
      [&](const Json& r) { return r.value("pid", 0) != fixture.pid(); });
  ASSERT_NE(behind.value("pid", 0), fixture.pid());

  Json opened = agent.ask({{"cmd", "open"}, {"name", name}});
  ASSERT_EQ(opened["ok"], true) << opened.dump();
  EXPECT_EQ(agent.ask({{"cmd", "front_pid"}}).value("pid", 0), fixture.pid());
}

// Asks whoever is at the Mac to confirm or cancel; one of the four lines must come back with
// its status.
TEST(MacVerifyOwner, AnswersOneOfItsFourLinesWithTheMatchingStatus) {
  testing::ChildProcess child(DESKHAND_BINARY,
                              {"verify-owner", "Deskhand live test: confirm or cancel"});
  std::optional<std::string> line = child.readLine(std::chrono::seconds(90));
  if (!line) GTEST_SKIP() << "nobody answered the owner-verification dialog in 90 s";
  const std::optional<int> status = child.wait();
  ASSERT_TRUE(status.has_value());
  if (*line == "OK") {
    EXPECT_EQ(*status, 0);
  } else if (*line == "CANCEL") {
    EXPECT_EQ(*status, 3);
  } else if (line->rfind("FAIL:", 0) == 0) {
    EXPECT_EQ(*status, 1);
  } else {
    EXPECT_EQ(line->rfind("NA:", 0), 0u) << *line;
    EXPECT_EQ(*status, 4);
  }
  EXPECT_EQ(child.readRest(), "");
}

}  // namespace
}  // namespace deskhand::live
