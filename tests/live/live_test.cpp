// The agent against real applications on a Linux desktop: the project's own GTK fixture,
// gtk3-widget-factory and mousepad.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <memory>

#include "tests/live/live_application.h"

namespace deskhand::live {
namespace {

// Sends JSON commands to the agent and compares its replies with widgets whose roles, labels and
// values are known beforehand. Several tests chain commands: they pick a record out of "elements",
// take its centre and pass that point to "at" or "press", so a wrong rectangle there also fails
// the later checks. The fixtures supply the running application and the agent; the
// stopped-application test builds both itself, because it freezes the process. The constant below
// is the text that no reply may contain in the password test.
constexpr const char* kSecret = "hunter2-Secret";

using LiveFixture = LiveApplication<FixtureApp>;
using LiveWidgetFactory = LiveApplication<WidgetFactory>;
using LiveMousepad = LiveApplication<Mousepad>;

TEST_F(LiveFixture, PermsReportAccessibilityAndScreen) {
  Json reply = ask({{"cmd", "perms"}});
  EXPECT_EQ(reply["ax"], true);
  EXPECT_EQ(reply["screen"], true);
}

TEST_F(LiveFixture, ElementsListsControlsWithLabelsAndRectangles) {
  Json reply = ask({{"cmd", "elements"}, {"pid", pid()}});
  ASSERT_EQ(reply["ok"], true);
  EXPECT_EQ(reply["title"], "Deskhand Fixture");
  EXPECT_EQ(reply["app"]["pid"], pid());
  const Json& els = reply["els"];
  // Role and label together pick a record: "User name" is both the text field holding "alice" and
  // the static text beside it, whose value must be empty.
  struct Expected {
    const char* role;
    const char* label;
    const char* value;
    bool enabled;
  };
  for (const Expected& e : {Expected{"AXButton", "Save Document", "", true},
                            Expected{"AXButton", "Disabled Action", "", false},
                            Expected{"AXCheckBox", "Remember me", "", true},
                            Expected{"AXTextField", "User name", "alice", true},
                            Expected{"AXStaticText", "User name", "", true}}) {
    SCOPED_TRACE(e.label);
    Json record = recordWith(els, e.role, e.label);
    // Checked before the fields are read, because nlohmann's operator[] on a non-const null value
    // creates the key instead of failing, and the mismatches below would then hide that the record
    // was not found.
    ASSERT_TRUE(record.is_object()) << els.dump();
    EXPECT_EQ(record["value"], e.value);
    EXPECT_EQ(record["enabled"], e.enabled);
    EXPECT_GE(record["w"].get<double>(), 2);
    EXPECT_GE(record["h"].get<double>(), 2);
    // The fixture's window sits at (40, 40) and is 520 wide.
    EXPECT_GE(record["x"].get<double>(), 40);
    // The window's right edge is at 40 + 520 = 560 and the limit is 600, so a control may reach 40
    // past the nominal width before this fails.
    EXPECT_LE(record["x"].get<double>() + record["w"].get<double>(), 40 + 560);
  }
  Json search = recordWith(els, "AXTextField", "Search");
  ASSERT_TRUE(search.is_object());
  EXPECT_EQ(search["placeholder"], "type to search");
}

TEST_F(LiveFixture, FindFindsByVisibleTextAcrossWindows) {
  struct Case {
    const char* text;
    const char* role;
    const char* label;
    bool front;
  };
  // The cases cover a partial match in lower case, a full match in upper case, a match on
  // placeholder text whose record is labelled "Search", and text in the window behind. Records
  // from that second window must come back with front false.
  for (const Case& c : {Case{"save doc", "AXButton", "Save Document", true},
                        Case{"APPLY SETTINGS", "AXButton", "Apply Settings", false},
                        Case{"type to search", "AXTextField", "Search", true},
                        Case{"second window", "AXStaticText", "Second window text", false}}) {
    SCOPED_TRACE(c.text);
    Json reply = ask({{"cmd", "find"}, {"pid", pid()}, {"text", c.text}});
    ASSERT_EQ(reply["ok"], true);
    Json record = recordWith(reply["els"], c.role, c.label);
    ASSERT_TRUE(record.is_object()) << reply.dump();
    EXPECT_EQ(record["front"], c.front);
  }
}

TEST_F(LiveFixture, AtButtonCentreDescribesTheButton) {
  Json button = recordWith(elements(), "AXButton", "Save Document");
  ASSERT_TRUE(button.is_object());
  Json point = centre(button);
  Json reply = ask({{"cmd", "at"}, {"x", point["x"]}, {"y", point["y"]}});
  ASSERT_EQ(reply["ok"], true);
  EXPECT_EQ(reply["el"]["role"], "AXButton");
  EXPECT_EQ(reply["el"]["label"], "Save Document");
  EXPECT_EQ(reply["el"]["app"]["pid"], pid());
  EXPECT_EQ(reply["el"]["title"], "Deskhand Fixture");
}

TEST_F(LiveFixture, FocusedNamesTheFocusedEntry) {
  Json entry = recordWith(elements(), "AXTextField", "User name");
  ASSERT_TRUE(entry.is_object());
  Json point = centre(entry);
  // The press is there to move the focus into the entry; its reply is not checked, so a press that
  // fails shows up in the loop below.
  ask({{"cmd", "press"}, {"pid", pid()}, {"x", point["x"]}, {"y", point["y"]}});
  // With a pid and without one the answer must be the same field, since the fixture is the active
  // application.
  for (const Json& request : {Json{{"cmd", "focused"}, {"pid", pid()}}, Json{{"cmd", "focused"}}}) {
    SCOPED_TRACE(request.dump());
    Json reply = ask(request);
    ASSERT_EQ(reply["ok"], true);
    EXPECT_EQ(reply["el"]["role"], "AXTextField");
    EXPECT_EQ(reply["el"]["label"], "User name");
  }
}

TEST_F(LiveFixture, FrontAndWinReportTheActiveApplicationAndWindow) {
  Json front = ask({{"cmd", "front"}});
  ASSERT_EQ(front["ok"], true);
  EXPECT_EQ(front["app"]["pid"], pid());
  EXPECT_EQ(front["title"], "Deskhand Fixture");
  EXPECT_EQ(front["url"], "");
  Json win = ask({{"cmd", "win"}, {"pid", pid()}});
  ASSERT_EQ(win["ok"], true);
  EXPECT_EQ(win["win"]["title"], "Deskhand Fixture");
  EXPECT_EQ(win["win"]["x"], 40);
  EXPECT_EQ(win["win"]["y"], 40);
  // The position must match exactly, but the width is only a lower bound, so a window wider than
  // 520 passes.
  EXPECT_GE(win["win"]["w"].get<double>(), 520);
  EXPECT_TRUE(win["win"]["id"].is_number_integer());
}

// Each window has a menu bar of its own: the menus are the front window's, whichever of the two
// windows the toolkit lists first.
TEST_F(LiveFixture, MenusAreTheFrontWindows) {
  // The path is given in lower case and the titles must come back as the menu spells them, so
  // matching ignores letter case while the reply does not.
  const Json front =
      ask({{"cmd", "menu_path"}, {"pid", pid()}, {"path", {"document", "close document"}}});
  ASSERT_EQ(front["ok"], true) << front.dump();
  EXPECT_EQ(front["titles"], Json({"Document", "Close Document"}));
  // Spelled in title case, so that a refusal cannot be put down to letter case.
  const Json behind =
      ask({{"cmd", "menu_path"}, {"pid", pid()}, {"path", {"Settings", "Reset Settings"}}});
  EXPECT_EQ(behind["ok"], false) << behind.dump();
}

TEST_F(LiveFixture, AppsListsRunningAndFindsInstalledBySearchWord) {
  Json reply = ask({{"cmd", "apps"}, {"want", {"mousepad"}}});
  ASSERT_EQ(reply["ok"], true);
  bool fixtureListed = false;
  bool mousepadInstalled = false;
  // Runs through the whole list without stopping early, because the two entries may come in either
  // order; the flags are judged after the loop.
  for (const Json& app : reply["apps"]) {
    if (app["pid"] == pid()) {
      fixtureListed = true;
      EXPECT_EQ(app["active"], true);
      EXPECT_EQ(app["running"], true);
    }
    // Only an entry that is not running counts as the installed one, and such an entry carries pid
    // 0.
    if (app["id"] == "org.xfce.mousepad" && app["running"] == false) {
      mousepadInstalled = true;
      EXPECT_EQ(app["name"], "Mousepad");
      EXPECT_EQ(app["pid"], 0);
    }
  }
  EXPECT_TRUE(fixtureListed) << reply.dump();
  EXPECT_TRUE(mousepadInstalled) << reply.dump();
}

TEST_F(LiveFixture, PasswordEntryIsSecureAndItsTextIsInNoReply) {
  Json field = recordWith(elements(), "AXTextField", "Password");
  ASSERT_TRUE(field.is_object());
  EXPECT_EQ(field["secure"], true);
  EXPECT_EQ(field["value"], "");
  Json point = centre(field);
  // Gives the password entry the focus, so that "focused" below describes it.
  Json pressed = ask({{"cmd", "press"}, {"pid", pid()}, {"x", point["x"]}, {"y", point["y"]}});
  Json focused = ask({{"cmd", "focused"}, {"pid", pid()}});
  EXPECT_EQ(focused["el"]["secure"], true);
  EXPECT_EQ(focused["el"]["subrole"], "AXSecureTextField");
  // Gathers a reply from each command that could show the field, including a search for the
  // secret's own beginning, so "find" must not echo its search text either.
  const std::vector<Json> replies{
      pressed,
      focused,
      ask({{"cmd", "elements"}, {"pid", pid()}}),
      ask({{"cmd", "find"}, {"pid", pid()}, {"text", "hunter2"}}),
      ask({{"cmd", "find"}, {"pid", pid()}, {"text", "password"}}),
      ask({{"cmd", "at"}, {"x", point["x"]}, {"y", point["y"]}}),
  };
  for (const Json& reply : replies) {
    EXPECT_EQ(reply.dump().find(kSecret), std::string::npos) << reply.dump();
    // Also catches a shortened secret, such as "hunter2-Se", which the full comparison would let
    // through.
    EXPECT_EQ(reply.dump().find("hunter2"), std::string::npos) << reply.dump();
  }
}

// What the session's accessibility bus launcher prints for a call on org.a11y.Status's
// properties; "" when gdbus cannot be run.
std::string statusCall(const std::string& method, const std::string& arguments) {
  // The arguments go into a shell command as they are, so callers must do their own quoting.
  // Through 2>&1, error messages from the call become part of the result.
  const std::string command =
      "gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method "
      "org.freedesktop.DBus.Properties." +
      method + " org.a11y.Status " + arguments + " 2>&1";
  // The deleter closes the pipe on return and waits for the command; it is not run when popen gave
  // null, in which case the loop is skipped and the result is empty.
  std::unique_ptr<FILE, int (*)(FILE*)> out(popen(command.c_str(), "r"), pclose);
  std::string printed;
  char chunk[256];
  while (out && fgets(chunk, sizeof chunk, out.get()) != nullptr) printed += chunk;
  return printed;
}

bool statusOn(const std::string& property) {
  // A failed call prints no "true" and so looks the same as a property that is off.
  return statusCall("Get", property).find("true") != std::string::npos;
}

// Web content (Chromium, Electron) is only built for a screen reader: a walk switches the
// status on where it is off, and leaves accessibility itself on.
TEST_F(LiveFixture, ElementsSwitchesTheScreenReaderStatusOnWhereItIsOff) {
  // The single quotes keep the shell from taking < and > as redirections.
  statusCall("Set", "ScreenReaderEnabled '<false>'");
  ASSERT_FALSE(statusOn("ScreenReaderEnabled"));
  // Shows that the status can really be read: the check above would also pass if gdbus had failed.
  ASSERT_TRUE(statusOn("IsEnabled"));
  Json reply = ask({{"cmd", "elements"}, {"pid", pid()}});
  EXPECT_EQ(reply["ok"], true);
  EXPECT_TRUE(statusOn("ScreenReaderEnabled"));
  EXPECT_TRUE(statusOn("IsEnabled"));
}

// A stopped application answers nothing; every command must still answer within its bounds
// (each walk's 3 s, plus one messaging timeout before the application counts as unresponsive).
TEST(LiveStopped, StoppedApplicationMakesNoCommandHang) {
  SKIP_WITHOUT_DESKTOP();
  RunningApplication app({"/usr/bin/python3", DESKHAND_LIVE_FIXTURE});
  Agent agent;
  ASSERT_TRUE(waitUntilReadable(agent, app.pid()));
  // The button's position has to be read before the stop, while the application still answers;
  // "at" needs it afterwards.
  Json button = recordWith(agent.ask({{"cmd", "elements"}, {"pid", app.pid()}})["els"], "AXButton",
                           "Save Document");
  ASSERT_TRUE(button.is_object());
  Json point = centre(button);
  // The process is frozen but not gone, so calls to it wait without an answer instead of failing
  // at once.
  app.signal(SIGSTOP);
  const std::vector<Json> requests{
      {{"cmd", "elements"}, {"pid", app.pid()}},
      {{"cmd", "elements"}},
      {{"cmd", "find"}, {"pid", app.pid()}, {"text", "save"}},
      {{"cmd", "focused"}, {"pid", app.pid()}},
      {{"cmd", "focused"}},
      {{"cmd", "at"}, {"x", point["x"]}, {"y", point["y"]}},
      {{"cmd", "front"}},
      {{"cmd", "win"}, {"pid", app.pid()}},
      {{"cmd", "apps"}},
      {{"cmd", "perms"}},
  };
  for (const Json& request : requests) {
    SCOPED_TRACE(request.dump());
    Json reply = agent.ask(request, std::chrono::seconds(8));
    ASSERT_TRUE(reply.is_object()) << "no answer in time";
    // An application that does not respond is no error for the agent: the reply still has to say
    // ok.
    EXPECT_EQ(reply["ok"], true);
  }
  // Lets the process run again before app goes out of scope, as a stopped process acts on SIGTERM
  // only once it is continued.
  app.signal(SIGCONT);
}

TEST_F(LiveWidgetFactory, ElementsAndFindReadTheWidgetFactory) {
  Json reply = ask({{"cmd", "elements"}, {"pid", pid()}});
  ASSERT_EQ(reply["ok"], true);
  EXPECT_EQ(reply["app"]["id"], "gtk3-widget-factory");
  EXPECT_EQ(reply["app"]["name"], "Widget Factory");
  // The same radio button is then looked up through "find" and "at", so the three commands must
  // agree on its role and label.
  Json page2 = recordWith(reply["els"], "AXRadioButton", "Page 2");
  ASSERT_TRUE(page2.is_object()) << reply["els"].dump();
  Json found = ask({{"cmd", "find"}, {"pid", pid()}, {"text", "page 2"}});
  EXPECT_TRUE(recordWith(found["els"], "AXRadioButton", "Page 2").is_object()) << found.dump();
  Json point = centre(page2);
  Json at = ask({{"cmd", "at"}, {"x", point["x"]}, {"y", point["y"]}});
  EXPECT_EQ(at["el"]["role"], "AXRadioButton");
  EXPECT_EQ(at["el"]["label"], "Page 2");
}

TEST_F(LiveMousepad, MenuBarAndTextAreaAreRead) {
  Json reply = ask({{"cmd", "elements"}, {"pid", pid()}});
  ASSERT_EQ(reply["ok"], true);
  EXPECT_EQ(reply["app"]["id"], "org.xfce.mousepad");
  EXPECT_TRUE(recordWith(reply["els"], "AXMenuBarItem", "File").is_object()) << reply.dump();
  Json found = ask({{"cmd", "find"}, {"pid", pid()}, {"text", "file"}});
  EXPECT_TRUE(recordWith(found["els"], "AXMenuBarItem", "File").is_object()) << found.dump();
  // No press comes first: the text area is expected to hold the focus already.
  Json focused = ask({{"cmd", "focused"}, {"pid", pid()}});
  EXPECT_EQ(focused["el"]["role"], "AXTextArea");
  Json front = ask({{"cmd", "front"}});
  EXPECT_EQ(front["app"]["pid"], pid());
  // Only part of the title is compared, which leaves the rest, such as a document name, free to
  // vary.
  EXPECT_NE(front["title"].get<std::string>().find("Mousepad"), std::string::npos);
}

}  // namespace
}  // namespace deskhand::live
