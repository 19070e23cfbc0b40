#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/agent.h"
#include "apps/apps.h"
#include "protocol/protocol.h"
#include "tests/support/child_process.h"
#include "tests/support/sim_fixture.h"

namespace deskhand {
namespace {

using Json = nlohmann::json;
using Strings = std::vector<std::string>;

// Running: Safari with its bundle, a helper without one, an app whose name needs Unicode
// lower-casing, and one without any name. Installed: the three searched folders, a Utilities
// folder that opening by name never looks in, and a name present in two folders.
constexpr const char* kDesktop = R"({
  "home": "/Users/me",
  "apps": [
    {"pid": 10, "id": "com.apple.Safari", "name": "Safari", "bundleURL": "/Applications/Safari.app"},
    {"pid": 11, "id": "com.example.helper", "name": "Helper", "policy": 1, "bundleURL": null},
    {"pid": 12, "id": null, "name": "Ärzte", "bundleURL": "/Applications/Ärzte.app"},
    {"pid": 13, "id": "com.example.nameless", "name": null, "bundleURL": "/Applications/X.app"}
  ],
  "files": {
    "/Applications": [
      "Safari.app",
      {"entry": "Notes.app", "info": {"CFBundleIdentifier": "com.apple.Notes"}},
      {"entry": "Both.app", "info": {"CFBundleIdentifier": "com.example.both.first"}},
      "Games"
    ],
    "/System/Applications": [
      {"entry": "Chess.app", "info": {"CFBundleIdentifier": "com.apple.Chess"}},
      {"entry": "Both.app", "info": {"CFBundleIdentifier": "com.example.both.second"}}
    ],
    "/System/Applications/Utilities": [
      {"entry": "Terminal.app", "info": {"CFBundleIdentifier": "com.apple.Terminal"}}
    ],
    "/Users/me/Applications": ["Mine.app"]
  }
})";

// What opening did: one line per open or activation, in order.
Strings effects(const testing::SimFixture& sim) {
  Strings out;
  for (const Json& entry : sim.journal()) {
    if (entry["op"] == "open") {
      out.push_back("open " + entry["url"].get<std::string>() + " " + entry["activates"].dump());
    } else if (entry["op"] == "activate") {
      out.push_back("activate " + entry["pid"].dump() + " " + entry["options"].dump());
    }
  }
  return out;
}

struct OpenCase {
  std::string id;
  std::string name;
  bool background;
  std::optional<std::string> error;
  Strings effects;
};

class OpenTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenTest, OpensOnlyApplications) {
  const OpenCase& c = GetParam();
  testing::SimFixture sim(kDesktop);
  Platform os = sim.os();
  app::prepare(os);
  EXPECT_EQ(apps::openApp(os, c.id, c.name, c.background), c.error);
  EXPECT_EQ(effects(sim), c.effects);
}

const std::string kRefused = "只能打开应用（写应用名），不打开路径、网址：";

INSTANTIATE_TEST_SUITE_P(
    Refusals, OpenTest,
    ::testing::Values(
        OpenCase{"", "/Applications/Safari.app", false, kRefused + "/Applications/Safari.app", {}},
        OpenCase{"https://example.com", "", false, kRefused + "https://example.com", {}},
        OpenCase{"", "../Safari", false, kRefused + "../Safari", {}},
        OpenCase{"..", "", true, kRefused + "..", {}},
        OpenCase{"", "Safari\\..\\x", false, kRefused + "Safari\\..\\x", {}},
        OpenCase{"com\\apple", "Safari", false, kRefused + "com\\apple", {}},
        OpenCase{"com.apple.Safari", "~/Desktop/a.txt", false, kRefused + "~/Desktop/a.txt", {}},
        // "id" is tested first; and the refusal comes before finding the running Safari.
        OpenCase{"file:///etc/hosts", "a/b", false, kRefused + "file:///etc/hosts", {}},
        OpenCase{"", "Safari:", false, kRefused + "Safari:", {}}));

INSTANTIATE_TEST_SUITE_P(
    Running, OpenTest,
    ::testing::Values(
        OpenCase{"", "safari", false, std::nullopt, {"open /Applications/Safari.app true"}},
        OpenCase{
            "com.apple.Safari", "", false, std::nullopt, {"open /Applications/Safari.app true"}},
        OpenCase{"", "ÄRZTE", false, std::nullopt, {"open /Applications/Ärzte.app true"}},
        OpenCase{"", "SAFARI", true, std::nullopt, {}},
        OpenCase{"", "Helper", false, std::nullopt, {"activate 11 1"}},
        OpenCase{"", "helper", true, std::nullopt, {}}));

INSTANTIATE_TEST_SUITE_P(
    Installed, OpenTest,
    ::testing::Values(
        OpenCase{"com.apple.Notes", "", true, std::nullopt, {"open /Applications/Notes.app false"}},
        OpenCase{"", "com.apple.Notes", false, std::nullopt, {"open /Applications/Notes.app true"}},
        OpenCase{"com.apple.Terminal",
                 "",
                 false,
                 std::nullopt,
                 {"open /System/Applications/Utilities/Terminal.app true"}},
        OpenCase{"com.nobody",
                 "Chess",
                 false,
                 std::nullopt,
                 {"open /System/Applications/Chess.app true"}},
        OpenCase{"", "Mine", true, std::nullopt, {"open /Users/me/Applications/Mine.app false"}},
        OpenCase{"", "Both", false, std::nullopt, {"open /Applications/Both.app true"}},
        OpenCase{"", "Terminal", false, "找不到应用：Terminal", {}},
        OpenCase{"", "chess", false, "找不到应用：chess", {}},
        OpenCase{"com.nobody", "", false, "找不到应用：", {}},
        OpenCase{"", "", false, "找不到应用：", {}}));

TEST(OpenCommand, DecodesItsKeys) {
  testing::SimFixture sim(kDesktop);
  Platform os = sim.os();
  app::prepare(os);
  // A numeric "id" is the correlation id only; a "background" that is no boolean is false.
  EXPECT_EQ(
      protocol::handle(os, {{"cmd", "open"}, {"id", 7}, {"name", "Notes"}, {"background", "yes"}}),
      Json({{"ok", true}}));
  EXPECT_EQ(protocol::handle(os, {{"cmd", "open"}, {"name", "Mine"}, {"background", true}}),
            Json({{"ok", true}}));
  EXPECT_EQ(protocol::handle(os, {{"cmd", "open"}, {"name", "x/y"}}),
            Json({{"ok", false}, {"error", kRefused + "x/y"}}));
  EXPECT_EQ(protocol::handle(os, {{"cmd", "open"}, {"name", 3}}),
            Json({{"ok", false}, {"error", "找不到应用："}}));
  EXPECT_EQ(effects(sim), (Strings{"open /Applications/Notes.app true",
                                   "open /Users/me/Applications/Mine.app false"}));
}

// An application that the OS leaves behind when asked to activate it: saying nothing would
// report a success that did not happen.
TEST(OpenApp, SaysSoWhenAnActivatedApplicationStaysBehind) {
  const char* desktop = R"({"apps": [
    {"pid": 21, "id": "com.example.tool", "name": "Tool", "bundleURL": null, "staysBehind": true}]})";
  const std::vector<std::pair<std::string, std::string>> given = {{"", "tool"},
                                                                  {"com.example.tool", ""}};
  for (const auto& [id, name] : given) {
    testing::SimFixture sim(desktop);
    Platform os = sim.os();
    app::prepare(os);
    EXPECT_EQ(apps::openApp(os, id, name, false),
              "没能把应用切到前台：" + (name.empty() ? id : name));
    EXPECT_EQ(effects(sim), Strings{"activate 21 1"});
  }
}

// A workspace that, like the OS's C interfaces, reads a path only up to its first NUL.
class CStringPaths : public platform::Workspace {
 public:
  explicit CStringPaths(platform::Workspace& base) : base_(base) {}
  std::optional<platform::RunningApp> frontmost() override { return base_.frontmost(); }
  std::vector<platform::RunningApp> running() override { return base_.running(); }
  std::optional<platform::RunningApp> byPid(Pid pid) override { return base_.byPid(pid); }
  std::optional<std::string> urlForBundleIdentifier(std::string_view id) override {
    return base_.urlForBundleIdentifier(id);
  }
  std::optional<Strings> listFolder(std::string_view path) override {
    return base_.listFolder(cut(path));
  }
  std::optional<platform::BundleInfo> bundle(std::string_view path) override {
    return base_.bundle(cut(path));
  }
  std::string homeFolder() override { return base_.homeFolder(); }
  bool fileExists(std::string_view path) override { return base_.fileExists(cut(path)); }
  bool openApplication(std::string_view url, bool activates, OpenCompletion done) override {
    return base_.openApplication(cut(url), activates, std::move(done));
  }
  bool activate(Pid pid, unsigned options) override { return base_.activate(pid, options); }

 private:
  static std::string_view cut(std::string_view path) { return path.substr(0, path.find('\0')); }
  platform::Workspace& base_;
};

TEST(OpenApp, ANameWithNulNeverReachesAnotherFile) {
  testing::SimFixture sim(
      R"({"files": {"/Applications": ["Games"], "/Applications/Games": ["notes.txt"]}})");
  Platform sim_os = sim.os();
  CStringPaths workspace(sim_os.workspace);
  Platform os{sim_os.ax,     sim_os.events, workspace,    sim_os.pasteboard, sim_os.windows,
              sim_os.screen, sim_os.owner,  sim_os.clock, sim_os.mainLoop,   sim_os.changes};
  const std::string name("Games\0x", 7);
  EXPECT_EQ(apps::openApp(os, "", name, false), "找不到应用：" + name);
  EXPECT_EQ(effects(sim), Strings{});
}

struct OpenErrorCase {
  std::string request;
  std::string stderrText;
};

class OpenErrorTest : public ::testing::TestWithParam<OpenErrorCase> {};

// The launch is not waited for: the reply is {"ok": true}, and a failure is told on stderr only.
TEST_P(OpenErrorTest, ToldOnStandardErrorOnly) {
  const std::string desktop = R"({
    "apps": [{"pid": 5, "id": "com.example.stuck", "name": "Stuck",
              "bundleURL": "/Applications/Stuck.app", "openError": "Stuck is damaged."}],
    "files": {"/Applications": [
      {"entry": "Broken.app", "info": {"CFBundleIdentifier": "com.example.broken"},
       "openError": "The application “Broken” can’t be opened."},
      {"entry": "Fine.app", "info": {"CFBundleIdentifier": "com.example.fine"}}]}})";
  testing::ChildProcess agent(DESKHAND_SIM_BINARY, {testing::writeTempFile("desktop.json", desktop),
                                                    testing::tempPath("journal.jsonl")});
  agent.write(GetParam().request + "\n");
  const auto reply = agent.readLine();
  ASSERT_TRUE(reply);
  const Json request = Json::parse(GetParam().request);
  EXPECT_EQ(Json::parse(*reply), Json({{"ok", true}, {"id", request.value("id", Json(0))}}));
  agent.closeStdin();
  EXPECT_EQ(agent.wait(), 0);
  EXPECT_EQ(agent.errorText(), GetParam().stderrText);
}

INSTANTIATE_TEST_SUITE_P(
    Completion, OpenErrorTest,
    ::testing::Values(OpenErrorCase{R"({"cmd":"open","name":"Broken"})",
                                    "open Broken: The application “Broken” can’t be opened.\n"},
                      OpenErrorCase{R"({"cmd":"open","name":"stuck"})",
                                    "open stuck: Stuck is damaged.\n"},
                      OpenErrorCase{R"({"cmd":"open","id":"com.example.broken","background":true})",
                                    "open : The application “Broken” can’t be opened.\n"},
                      OpenErrorCase{R"({"cmd":"open","name":"Fine"})", ""}));

// The bytes of address space the process holds now.
std::size_t addressSpaceInUse() {
  std::size_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Opens once address space is too tight for a thread's stack; 0 when both requests got the
// error reply and nothing was opened.
int openWithoutRoomForAThread() {
  testing::SimFixture sim(kDesktop);
  Platform os = sim.os();
  const Json open = {{"cmd", "open"}, {"name", "Notes"}};
  const rlimit tight{addressSpaceInUse() + (4u << 20), RLIM_INFINITY};
  ::setrlimit(RLIMIT_AS, &tight);
  const Json reply = protocol::handle(os, open);
  const Json again = protocol::handle(os, open);
  const bool opened = !sim.journalOps("open").empty();
  std::fprintf(stderr, "%s %s opened:%d\n", reply.dump().c_str(), again.dump().c_str(), opened);
  const Json refused = {{"ok", false}, {"error", "现在打不开应用：Notes"}};
  return reply == refused && again == refused && !opened ? 0 : 1;
}

// Opening hands its completion to another thread. When no thread can be started for it, the
// request gets an error reply and nothing is opened, where the agent used to abort and lose
// every later request.
TEST(OpenAppDeathTest, NoThreadForTheCompletionIsAnErrorReply) {
  EXPECT_EXIT(std::_Exit(openWithoutRoomForAThread()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace deskhand
